# Read by cpack before each generator runs (CPACK_PROJECT_CONFIG_FILE).

# There is no source package (see Packaging.cmake); CPack's source
# configuration alone sets CPACK_INSTALLED_DIRECTORIES.
if(CPACK_TROVEL_NO_SOURCE_PACKAGE AND CPACK_INSTALLED_DIRECTORIES)
  message(FATAL_ERROR
    "TROVEL makes no source package with CPack. A source tarball of a "
    "commit: git archive --format=tar.gz "
    "--prefix=trovel-${CPACK_PACKAGE_VERSION}/ "
    "-o trovel-${CPACK_PACKAGE_VERSION}.tar.gz HEAD")
endif()

# A build whose Debian architecture is unknown makes no .deb (see
# Packaging.cmake): CPack would stamp it with this machine's.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TROVEL_NO_DEB_REASON)
  message(FATAL_ERROR "No Debian package: ${CPACK_TROVEL_NO_DEB_REASON}")
endif()

# The Debian package installs the default component and "debian" (the
# copyright, and the changelog and README.md compressed), not "readme".
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 build_dir)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${build_dir}" "trovel" "Unspecified" "/"
      "${build_dir}" "trovel" "debian" "/")
endif()

if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_TROVEL_TARBALL_NAME}")
endif()

# Archive members are stamped with SOURCE_DATE_EPOCH; without it in the
# environment, with the moment the build stands for.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "" AND
   NOT CPACK_TROVEL_SOURCE_DATE_EPOCH STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_TROVEL_SOURCE_DATE_EPOCH}")
endif()

# A cross-built Debian package: its dependencies, from the target's
# libraries (see Packaging.cmake).
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TROVEL_CROSS_LIBRARY_DIR)
  include("${CPACK_TROVEL_SOURCE_DIR}/packaging/CPackCrossDepends.cmake")
endif()
