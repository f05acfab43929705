# Debian armhf: 32-bit ARM, hard float, little-endian (g++-arm-linux-
# gnueabihf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CROSS_DEBIAN_ARCH armhf)
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
