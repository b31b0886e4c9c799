# Linux on 64-bit little-endian POWER (Debian ppc64el).
set(MATRIX_MAX_DEBIAN_ARCH ppc64el)
set(LINUX_TRIPLE powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(QEMU_ARCH ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
