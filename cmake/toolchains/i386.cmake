# Debian i386: 32-bit x86, little-endian (g++-i686-linux-gnu, not the multilib
# packages, which conflict with the other cross compilers).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CROSS_DEBIAN_ARCH i386)
set(CROSS_TRIPLET i686-linux-gnu)
set(CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
