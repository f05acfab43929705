# Debian riscv64: 64-bit RISC-V, little-endian (g++-riscv64-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CROSS_DEBIAN_ARCH riscv64)
set(CROSS_TRIPLET riscv64-linux-gnu)
set(CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
