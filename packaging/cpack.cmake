# Read by cpack for each generator it runs (CPACK_GENERATOR is that one).
#
# DEB: the package installs under /usr, and the manual pages name the
# examples under the prefix the build was configured with, so a package
# whose pages would point elsewhere is not made. Its Depends comes from the
# programs themselves: dpkg-shlibdeps reads the libraries they need and the
# symbols of those libraries that they use, and names the packages that hold
# the libraries on a Debian system of the programs' architecture, each with
# the lowest version that has every symbol used. It runs here rather than
# through CPack's own call, which can be told neither that architecture nor
# where its libraries are.
if(CPACK_GENERATOR STREQUAL "DEB")
  if(CPACK_STATIC_PROGRAMS)
    message(FATAL_ERROR "the Debian package is made from a build without STATIC_PROGRAMS")
  endif()
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  if(NOT CPACK_CONFIGURED_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    message(FATAL_ERROR "the build was configured for ${CPACK_CONFIGURED_PREFIX}, the package installs under "
      "${CPACK_PACKAGING_INSTALL_PREFIX}: configure with -DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX}")
  endif()

  find_program(SHLIBDEPS dpkg-shlibdeps)
  if(NOT SHLIBDEPS)
    message(FATAL_ERROR "the package's dependencies need dpkg-shlibdeps (Debian package dpkg-dev)")
  endif()
  # dpkg-shlibdeps searches the libraries of the architecture named in
  # DEB_HOST_ARCH: for another architecture than the build machine's, those
  # of its packages libc6, libstdc++6 and libgcc-s1 installed beside the
  # machine's own (dpkg --add-architecture), whose symbols files give the
  # lowest versions. Where the machine's Debian release does not carry the
  # architecture at all (riscv64 on bookworm), tools/dist configures with
  # DEPENDS_FROM_CROSS, and the cross compiler's copies of the same
  # libraries serve, whose packages carry the architecture in their names
  # (libc6-riscv64-cross, libgcc-s1-riscv64-cross) and give fewer versions:
  # their names on the target are those without it.
  set(arch ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE})
  set(ENV{DEB_HOST_ARCH} ${arch})
  set(private)
  if(CPACK_DEPENDS_FROM_CROSS)
    set(private -l/usr/${CPACK_CROSS_TRIPLET}/lib)
  endif()
  # dpkg-shlibdeps wants a debian/control in the directory it runs in.
  set(dir ${CPACK_PACKAGE_DIRECTORY}/shlibdeps)
  file(MAKE_DIRECTORY ${dir}/debian)
  file(WRITE ${dir}/debian/control "")
  set(programs)
  foreach(program ${CPACK_PROGRAMS})
    list(APPEND programs -e ${program})
  endforeach()
  execute_process(COMMAND ${SHLIBDEPS} -O ${private} ${programs} WORKING_DIRECTORY ${dir}
    RESULT_VARIABLE status OUTPUT_VARIABLE depends ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR NOT depends MATCHES "^shlibs:Depends=")
    message(FATAL_ERROR "dpkg-shlibdeps for ${arch} failed (install libc6:${arch}, libstdc++6:${arch} and "
      "libgcc-s1:${arch} after dpkg --add-architecture ${arch}):\n${errors}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=([^\n]*)\n?$" "\\1" depends "${depends}")
  if(private)
    string(REPLACE ":${arch}" "" depends "${depends}")
    string(REPLACE "-${arch}-cross" "" depends "${depends}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
endif()
