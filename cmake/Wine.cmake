# A launcher that runs Windows programs under Wine, for tests on a Linux
# machine: `trovel_wine_launcher(<variable>)` writes it into the build tree,
# with a Wine prefix of its own there (TROVEL_WINEPREFIX), and sets
# <variable> to its path.
function(trovel_wine_launcher out_var)
  # Debian's wine64 package keeps the loader out of PATH.
  find_program(TROVEL_WINE NAMES wine64 wine PATHS /usr/lib/wine
               NO_CMAKE_FIND_ROOT_PATH)
  if(NOT TROVEL_WINE)
    message(FATAL_ERROR "Wine is needed to run the Windows tests: install "
                        "it (apt-get install wine64) or configure with "
                        "-DBUILD_TESTING=OFF to build trovel.exe alone")
  endif()
  # One prefix for a build and the end-to-end build inside it.
  set(TROVEL_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix" CACHE PATH
      "The Wine prefix of the tests, made on first use")
  set(launcher "${CMAKE_BINARY_DIR}/wine-launcher")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/wine-launcher.sh.in"
                 "${launcher}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                  GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(${out_var} "${launcher}" PARENT_SCOPE)
endfunction()
