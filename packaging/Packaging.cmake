# Packages made with CPack from the install rules (cmake/Install.cmake):
# the Debian package (DEB), the Windows zip (ZIP), the static Linux
# tarball (TGZ) and an RPM. Everything cpack
# reads is in this folder.
#
# The Debian package adds what Debian wants beside the install: the
# copyright file in machine-readable form, and the changelog and README.md
# compressed with gzip -9n, all in share/doc/trovel. They belong to the
# install component "debian", which a plain `cmake --install` and other
# generators leave out; in its place the package leaves out the plain
# README.md (component "readme"). packaging/CPackProjectConfig.cmake picks
# the components for DEB.
#
# Packages are reproducible: cpack stamps every archive member with
# SOURCE_DATE_EPOCH, taken from the environment when cpack runs or else
# from the same moment as the banner's build date, and file owners are
# root; the manual page and the changelog carry no gzip time stamp.

set(CPACK_PACKAGE_NAME "trovel")
set(CPACK_PACKAGE_VENDOR "the TROVEL developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "The TROVEL developers <trovel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "re-encode text files between code pages 866 and 1251")
# One paragraph, in lines that fit a terminal of 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "TROVEL converts a text file from the Cyrillic DOS code page 866 to the"
  "Windows code page 1251 (Dos2Win), or back with the switch /BACK"
  "(Win2Dos). The output has exactly the length of the input: bytes below"
  "0x80 pass unchanged, the Cyrillic letters map exactly, and the other rows"
  "of 16 bytes move as whole blocks. One command converts one file, and its"
  "exit code tells a script what happened. The input is never changed.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
# The package's directories are 0755 whatever the umask of the build.
set(CPACK_PRE_BUILD_SCRIPTS
    "${PROJECT_SOURCE_DIR}/packaging/CPackStagedModes.cmake")
# No source package: a source tarball is `git archive` of a commit, which
# holds exactly what is committed. CPack's source packaging
# (`cpack --config CPackSourceConfig.cmake`, the package_source target)
# stops at packaging/CPackProjectConfig.cmake and names it, rather than
# pack a source tree together with its build directories.
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_TROVEL_NO_SOURCE_PACKAGE ON)

trovel_source_date_epoch(CPACK_TROVEL_SOURCE_DATE_EPOCH)
set(CPACK_PROJECT_CONFIG_FILE
    "${PROJECT_SOURCE_DIR}/packaging/CPackProjectConfig.cmake")

if(WIN32)
  # The zip: trovel-<version>-win64.zip, one folder of that name inside.
  include(CPack)
  return()
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
# A tool with no library interface serves every architecture of a
# multiarch system: Multi-Arch: foreign. CPack has no variable for that
# field, so it rides on the line of the one written before it, Priority.
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional\nMulti-Arch: foreign")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xz output depends on the content alone (one thread, no time stamp).
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
# The package's Debian architecture: TROVEL_DEBIAN_ARCH (set by the
# toolchain files in cmake/toolchains/, or given with -D), else for a cross
# build what dpkg-architecture names for the compiler's triplet, else that
# of this machine, which CPack asks dpkg for. A processor name alone cannot
# tell armhf from armel. Without one, configure goes on and only the .deb
# is refused, with the reason (packaging/CPackProjectConfig.cmake).
set(TROVEL_DEBIAN_ARCH "" CACHE STRING
    "Debian architecture of the package (empty: found from the compiler)")
function(trovel_debian_architecture out_arch out_reason)
  set(${out_reason} "" PARENT_SCOPE)
  if(TROVEL_DEBIAN_ARCH OR NOT CMAKE_CROSSCOMPILING)
    set(${out_arch} "${TROVEL_DEBIAN_ARCH}" PARENT_SCOPE)
    return()
  endif()
  set(${out_arch} "" PARENT_SCOPE)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -dumpmachine
                  OUTPUT_VARIABLE triplet OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  find_program(TROVEL_DPKG_ARCHITECTURE dpkg-architecture)
  mark_as_advanced(TROVEL_DPKG_ARCHITECTURE)
  if(failed OR triplet STREQUAL "")
    set(${out_reason} "the compiler does not name its target triplet"
        PARENT_SCOPE)
  elseif(NOT TROVEL_DPKG_ARCHITECTURE)
    set(${out_reason} "no dpkg-architecture to name the architecture of \
${triplet} (apt-get install dpkg-dev)" PARENT_SCOPE)
  else()
    execute_process(
      COMMAND "${TROVEL_DPKG_ARCHITECTURE}" -t "${triplet}" -qDEB_HOST_ARCH
      OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR arch STREQUAL "")
      set(${out_reason} "dpkg-architecture knows no Debian architecture \
for ${triplet}" PARENT_SCOPE)
    else()
      set(${out_arch} "${arch}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

trovel_debian_architecture(debian_arch no_deb_reason)
if(no_deb_reason)
  string(CONCAT no_deb_reason "${no_deb_reason}: give it with "
                "-DTROVEL_DEBIAN_ARCH=<architecture>")
  message(STATUS "No Debian package for this ${CMAKE_SYSTEM_PROCESSOR} "
                 "build: ${no_deb_reason}")
  set(CPACK_TROVEL_NO_DEB_REASON "${no_deb_reason}")
elseif(debian_arch)
  message(STATUS "Debian architecture of the package: ${debian_arch}")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${debian_arch}")
endif()
# A cross build's dependencies are found among Debian's cross libraries of
# the target when cpack runs (packaging/CPackCrossDepends.cmake):
# dpkg-shlibdeps on its own looks only at the libraries of this machine's
# architecture.
if(CMAKE_CROSSCOMPILING AND debian_arch)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(target_root "${TROVEL_TARGET_ROOT}")  # from cmake/toolchains/
  if(NOT target_root)
    set(target_root "${CMAKE_SYSROOT}")
  endif()
  if(target_root)
    set(CPACK_TROVEL_CROSS_LIBRARY_DIR "${target_root}/lib")
  else()
    message(WARNING "No CMAKE_SYSROOT for this cross build: its Debian "
                    "package will name no dependencies")
  endif()
  set(CPACK_TROVEL_BINARY "${PROJECT_BINARY_DIR}/trovel")
  set(CPACK_TROVEL_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  set(CPACK_TROVEL_BINARY_DIR "${PROJECT_BINARY_DIR}")
endif()

# The Linux tarball (TGZ, the static preset): the install tree in one
# folder, trovel-<version>-linux-<processor>.tar.gz.
string(TOLOWER "${CMAKE_SYSTEM_NAME}" system_name)
set(CPACK_TROVEL_TARBALL_NAME
    "trovel-${PROJECT_VERSION}-${system_name}-${CMAKE_SYSTEM_PROCESSOR}")

# The RPM (cpack -G RPM, from the package preset's build): named as RPM
# names it, its licence marked as one, and no directory of the system
# claimed as its own.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE "MIT")
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_PACKAGE_SUMMARY
    "Convert Cyrillic text between DOS (866) and Windows (1251) code pages")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    "/usr/share/man" "/usr/share/man/man1")
set(CPACK_RPM_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_RPM_USER_FILELIST
    "%license /usr/${CMAKE_INSTALL_DOCDIR}/LICENSE"
    "%doc /usr/${CMAKE_INSTALL_DOCDIR}/README.md")
# Its changelog is the Debian one (packaging/RpmChangelog.cmake); each
# version is packaged once, as release 1.
set(CPACK_RPM_PACKAGE_RELEASE 1)
include("${PROJECT_SOURCE_DIR}/packaging/RpmChangelog.cmake")
trovel_rpm_changelog("${PROJECT_SOURCE_DIR}/packaging/debian/changelog"
                     "${CPACK_RPM_PACKAGE_RELEASE}"
                     "${PROJECT_BINARY_DIR}/rpm/changelog")
set(CPACK_RPM_CHANGELOG_FILE "${PROJECT_BINARY_DIR}/rpm/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/debian/changelog")

# The Debian documents: copyright from LICENSE, the changelog compressed.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
string(FIND "${licence}" "Permission is hereby granted" terms_start)
if(terms_start LESS 0)
  message(FATAL_ERROR "LICENSE no longer holds the MIT terms: "
                      "update packaging/debian/copyright.in")
endif()
string(SUBSTRING "${licence}" ${terms_start} -1 terms)
string(STRIP "${terms}" terms)
# Continuation lines of a field start with a space; an empty one is " .".
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
set(TROVEL_LICENSE_TERMS " ${terms}")
configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in"
               "${PROJECT_BINARY_DIR}/debian/copyright" @ONLY)

file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/debian/changelog" latest
     LIMIT_COUNT 1)
if(NOT latest MATCHES "^trovel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with '${latest}': "
                      "add an entry for version ${PROJECT_VERSION}")
endif()
trovel_gzip_file(packaging/debian/changelog trovel_debian_changelog
                 changelog)
# Debian's documents over 4 KB are compressed.
trovel_gzip_file(README.md trovel_debian_readme readme)

install(FILES "${PROJECT_BINARY_DIR}/debian/copyright" "${changelog}"
              "${readme}"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}"
        COMPONENT debian EXCLUDE_FROM_ALL)

include(CPack)
