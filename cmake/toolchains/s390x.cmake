# Debian s390x: 64-bit IBM Z, big-endian (g++-s390x-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CROSS_DEBIAN_ARCH s390x)
set(CROSS_TRIPLET s390x-linux-gnu)
set(CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
