# Linux on 64-bit ARM (Debian arm64).
set(MATRIX_MAX_DEBIAN_ARCH arm64)
set(LINUX_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QEMU_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
