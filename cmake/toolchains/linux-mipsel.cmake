# Linux on 32-bit little-endian MIPS (Debian mipsel).
set(MATRIX_MAX_DEBIAN_ARCH mipsel)
set(LINUX_TRIPLE mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(QEMU_ARCH mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
