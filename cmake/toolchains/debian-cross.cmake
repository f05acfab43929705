# Shared by the architecture files beside it, each of which sets
# CROSS_DEBIAN_ARCH (Debian's name of the architecture, which the package
# and the static build made from the build carry), CROSS_TRIPLET (Debian's
# GNU triplet: the compilers are CROSS_TRIPLET-gcc and CROSS_TRIPLET-g++,
# from the packages gcc-CROSS_TRIPLET and g++-CROSS_TRIPLET) and CROSS_QEMU
# (the qemu-user program that runs the target's binaries, from the package
# qemu-user).
#
# The target's C library and headers are under /usr/CROSS_TRIPLET, where
# the compilers look by themselves and qemu is told to (-L) for the dynamic
# linker and the libraries. Programs the build runs (gzip) are the host's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# LD_LIBRARY_PATH puts the cross compiler's libraries before any of the same
# architecture that dpkg installed beside the machine's own, which the
# machine's ld.so.cache names: the C library of another build than the
# dynamic linker of /usr/CROSS_TRIPLET makes a program abort (on s390x).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_QEMU} -L /usr/${CROSS_TRIPLET} -E LD_LIBRARY_PATH=/usr/${CROSS_TRIPLET}/lib)
