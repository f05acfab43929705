# Debian ppc64el: 64-bit POWER, little-endian (g++-powerpc64le-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(CROSS_DEBIAN_ARCH ppc64el)
set(CROSS_TRIPLET powerpc64le-linux-gnu)
set(CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
