# A cross build for the Debian architecture CROSS_DEBIAN_ARCH, with
# Debian's cross compilers, TRIPLET-gcc and -g++ (the GNU triplet that
# dpkg-architecture gives), whose programs run under the qemu-user program
# CROSS_QEMU (both given with -D, as the cross-shims preset does). The
# package and the static build made from the build carry the
# architecture's name.
#
# The target's C library and headers are under /usr/TRIPLET, where the
# compilers look by themselves and qemu is told to (-L) for the dynamic
# linker and the libraries. Programs the build runs (gzip) are the host's.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROSS_DEBIAN_ARCH CROSS_QEMU)
if(NOT CROSS_DEBIAN_ARCH OR NOT CROSS_QEMU)
  message(FATAL_ERROR "CROSS_DEBIAN_ARCH (\"${CROSS_DEBIAN_ARCH}\") and CROSS_QEMU (\"${CROSS_QEMU}\") are needed")
endif()
# The names as target (-A) are those as host (-a), without a warning that
# the machine's compiler is not the architecture's. (CMake calls ppc64el's
# processor ppc64le, Debian powerpc64le: nothing here depends on the name.)
execute_process(COMMAND dpkg-architecture -A${CROSS_DEBIAN_ARCH} -qDEB_TARGET_GNU_TYPE
  OUTPUT_VARIABLE CROSS_TRIPLET OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-architecture -A${CROSS_DEBIAN_ARCH} -qDEB_TARGET_GNU_CPU
  OUTPUT_VARIABLE CMAKE_SYSTEM_PROCESSOR OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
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
# dynamic linker of /usr/TRIPLET makes a program abort (on s390x).
# The cache keeps it for a native build of the suite, which runs this
# build's programs through it (tests/CMakeLists.txt).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CROSS_QEMU} -L /usr/${CROSS_TRIPLET}
  -E LD_LIBRARY_PATH=/usr/${CROSS_TRIPLET}/lib)
set(CROSS_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}" CACHE INTERNAL
  "The command that runs the programs of this build")
