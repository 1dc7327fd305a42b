# Read by cpack for a cross-built Debian package: sets its Depends field
# from the libraries that the binary needs. dpkg-shlibdeps finds them among
# Debian's cross libraries of the target (CPACK_TROVEL_CROSS_LIBRARY_DIR),
# whose packages are named for this machine (libc6:arm64,
# libgcc-s1-arm64-cross); on the target they are libc6 and libgcc-s1.
set(arch "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
set(work "${CPACK_TROVEL_BINARY_DIR}/cross-depends")
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control"
     "Source: trovel\n\nPackage: trovel\nArchitecture: ${arch}\n")
execute_process(
  COMMAND dpkg-shlibdeps -O "-l${CPACK_TROVEL_CROSS_LIBRARY_DIR}"
          "${CPACK_TROVEL_BINARY}"
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE substitution
  ERROR_VARIABLE diagnostics
  RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT substitution MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps failed for ${CPACK_TROVEL_BINARY}:\n"
                      "${diagnostics}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" depends "${substitution}")
string(STRIP "${depends}" depends)
string(REPLACE ":${arch}" "" depends "${depends}")
string(REPLACE "-${arch}-cross" "" depends "${depends}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
message(STATUS "Depends: ${depends}")
