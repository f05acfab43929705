# A cross build for the Debian architecture CROSS_DEBIAN_ARCH (given with
# -D), with Debian's cross compilers: CROSS_TRIPLET-gcc and -g++, whose
# triplet, processor and emulator come from cmake/architectures.txt. The
# package and the static build made from the build carry the architecture's
# name.
#
# The target's C library and headers are under /usr/CROSS_TRIPLET, where
# the compilers look by themselves and qemu is told to (-L) for the dynamic
# linker and the libraries. Programs the build runs (gzip) are the host's.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROSS_DEBIAN_ARCH)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../architectures.txt row
  REGEX "^${CROSS_DEBIAN_ARCH}[ \t]")
if(NOT CROSS_DEBIAN_ARCH OR NOT row)
  message(FATAL_ERROR "CROSS_DEBIAN_ARCH is \"${CROSS_DEBIAN_ARCH}\", "
    "none of the architectures of cmake/architectures.txt")
endif()
string(REGEX REPLACE "[ \t]+" ";" row "${row}")
list(GET row 1 CROSS_TRIPLET)
list(GET row 2 CMAKE_SYSTEM_PROCESSOR)
list(GET row 3 CROSS_QEMU)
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
# The cache keeps it for a native build of the suite, which runs this
# build's programs through it (tests/CMakeLists.txt).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_QEMU} -L /usr/${CROSS_TRIPLET}
  -E LD_LIBRARY_PATH=/usr/${CROSS_TRIPLET}/lib)
set(CROSS_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}" CACHE INTERNAL
  "The command that runs the programs of this build")
