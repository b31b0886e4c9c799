# Linux on IBM Z (Debian s390x), the one big-endian target.
set(MATRIX_MAX_DEBIAN_ARCH s390x)
set(LINUX_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QEMU_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
