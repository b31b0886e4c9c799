# Linux on 64-bit little-endian MIPS, n64 ABI (Debian mips64el). Its loader is in lib64.
set(MATRIX_MAX_DEBIAN_ARCH mips64el)
set(LINUX_TRIPLE mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(QEMU_ARCH mips64el)
set(LINUX_LIBRARY_DIRS lib lib64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
