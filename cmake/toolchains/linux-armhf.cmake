# Linux on 32-bit ARMv7 with hardware floating point (Debian armhf).
set(MATRIX_MAX_DEBIAN_ARCH armhf)
set(LINUX_TRIPLE arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QEMU_ARCH arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
