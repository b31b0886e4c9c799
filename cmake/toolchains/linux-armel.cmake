# Linux on 32-bit ARM, soft-float EABI (Debian armel).
set(MATRIX_MAX_DEBIAN_ARCH armel)
set(LINUX_TRIPLE arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
