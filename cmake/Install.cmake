# What `cmake --install` puts where, relative to the prefix, so that the
# same rules serve an install into any prefix and the packages.
#
#   bin/trovel
#   share/man/man1/trovel.1.gz      (trovel.1 when gzip is missing)
#   share/doc/trovel/README.md, LICENSE
#
# and for Windows trovel.exe, README.md and LICENSE at the top.
#
# The tests are never installed.
include(GNUInstallDirs)

# Directories made by the install get at most 0755 (the umask may take
# more away; the packages set 0755 on their own).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# Windows (the zip): the program, its README and its licence side by side.
if(WIN32)
  install(TARGETS trovel RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(TARGETS trovel RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
  install(FILES README.md LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}")
endif()

# A file of the source tree compressed with gzip -9n into the build tree,
# made by the default build. Sets out_var to the compressed file.
function(trovel_gzip_file source target_name out_var)
  get_filename_component(name "${source}" NAME)
  set(compressed "${PROJECT_BINARY_DIR}/compressed/${name}.gz")
  add_custom_command(
    OUTPUT "${compressed}"
    COMMAND "${CMAKE_COMMAND}" -DGZIP=${TROVEL_GZIP}
            -DINPUT=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${compressed}
            -P "${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake"
    DEPENDS "${PROJECT_SOURCE_DIR}/${source}"
            "${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake"
    COMMENT "Compressing ${source}"
    VERBATIM)
  add_custom_target(${target_name} ALL DEPENDS "${compressed}")
  set(${out_var} "${compressed}" PARENT_SCOPE)
endfunction()

find_program(TROVEL_GZIP gzip)
# The manual page; on Windows the README is the documentation.
if(NOT WIN32)
  if(TROVEL_GZIP)
    trovel_gzip_file(man/trovel.1 trovel_manual manual)
  else()
    message(STATUS "gzip not found: the manual page is installed uncompressed")
    set(manual "${PROJECT_SOURCE_DIR}/man/trovel.1")
  endif()
  install(FILES "${manual}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endif()
