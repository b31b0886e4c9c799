# Linux on 64-bit RISC-V (Debian riscv64).
set(MATRIX_MAX_DEBIAN_ARCH riscv64)
set(LINUX_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(QEMU_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
