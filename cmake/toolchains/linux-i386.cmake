# Linux on 32-bit x86 (Debian i386).
set(MATRIX_MAX_DEBIAN_ARCH i386)
set(LINUX_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QEMU_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
