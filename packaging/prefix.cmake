# Read by cpack: the package installs under /usr, and the manual pages name
# the examples under the prefix the build was configured with. A package
# whose pages would point elsewhere is not made.
if(NOT CPACK_CONFIGURED_PREFIX STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  message(FATAL_ERROR "the build was configured for ${CPACK_CONFIGURED_PREFIX}, the package installs under "
    "${CPACK_PACKAGING_INSTALL_PREFIX}: configure with -DCMAKE_INSTALL_PREFIX=${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()
