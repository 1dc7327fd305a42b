# What `cmake --install` puts where, relative to the prefix, so that the
# same rules serve an install into any prefix and the packages.
#
#   bin/trovel
#   share/man/man1/trovel.1.gz
#   share/doc/trovel/README.md, LICENSE
#
# and for Windows trovel.exe, README.txt (packaging/windows/README.txt, not
# README.md), LICENSE.txt, trovel.html and trovel-drop.cmd (for dragging
# files onto it in Explorer) at the top, the texts with Windows line ends
# (packaging/windows/TextFile.cmake).
#
# The tests are never installed.
include(GNUInstallDirs)

# Directories made by the install get at most 0755 (the umask may take
# more away; the packages set 0755 on their own).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# A file of the source tree made into a file of the build tree by a cmake
# script, in the default build: `trovel_build_file(<source> <output>
# <target> <script> [<-Dname=value>...])` runs the script with
# -DINPUT=<source> -DOUTPUT=<output> and the extra definitions.
function(trovel_build_file source output target_name script)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" ${ARGN}
            "-DINPUT=${PROJECT_SOURCE_DIR}/${source}" "-DOUTPUT=${output}"
            -P "${script}"
    DEPENDS "${PROJECT_SOURCE_DIR}/${source}" "${script}"
    COMMENT "Making ${output} from ${source}"
    VERBATIM)
  add_custom_target(${target_name} ALL DEPENDS "${output}")
endfunction()

# Windows (the zip): the program, a README of its own for Windows and the
# licence side by side, as texts that Notepad shows, and the manual page as
# HTML, rendered by mandoc.
if(WIN32)
  find_program(TROVEL_MANDOC mandoc)
  if(NOT TROVEL_MANDOC)
    message(FATAL_ERROR "mandoc is needed to render the manual page as "
                        "trovel.html for the zip: install it (apt-get install "
                        "mandoc) or set TROVEL_MANDOC to it")
  endif()
  file(READ "${PROJECT_SOURCE_DIR}/packaging/windows/README.txt" readme)
  string(FIND "${readme}" "trovel-${PROJECT_VERSION}-win64" readme_version)
  if(readme_version LESS 0)
    message(FATAL_ERROR "packaging/windows/README.txt does not name "
                        "trovel-${PROJECT_VERSION}-win64: update it")
  endif()
  set(text_script "${PROJECT_SOURCE_DIR}/packaging/windows/TextFile.cmake")
  trovel_build_file(packaging/windows/README.txt
                    "${PROJECT_BINARY_DIR}/windows/README.txt"
                    trovel_readme_txt "${text_script}" -DBOM=ON)
  trovel_build_file(LICENSE "${PROJECT_BINARY_DIR}/windows/LICENSE.txt"
                    trovel_license_txt "${text_script}" -DBOM=OFF)
  trovel_build_file(packaging/windows/trovel-drop.cmd
                    "${PROJECT_BINARY_DIR}/windows/trovel-drop.cmd"
                    trovel_drop_cmd "${text_script}" -DBOM=OFF)
  trovel_build_file(man/trovel.1 "${PROJECT_BINARY_DIR}/windows/trovel.html"
                    trovel_manual_html
                    "${PROJECT_SOURCE_DIR}/packaging/windows/HtmlManual.cmake"
                    "-DMANDOC=${TROVEL_MANDOC}")
  install(TARGETS trovel RUNTIME DESTINATION .)
  install(FILES "${PROJECT_BINARY_DIR}/windows/README.txt"
                "${PROJECT_BINARY_DIR}/windows/LICENSE.txt"
                "${PROJECT_BINARY_DIR}/windows/trovel.html"
                "${PROJECT_BINARY_DIR}/windows/trovel-drop.cmd"
          DESTINATION .)
  return()
endif()

install(TARGETS trovel RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES LICENSE DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# README.md as it is; the Debian package ships it compressed instead
# (packaging/Packaging.cmake), so it is a component of its own.
install(FILES README.md DESTINATION "${CMAKE_INSTALL_DOCDIR}"
        COMPONENT readme)

find_program(TROVEL_GZIP gzip)
if(NOT TROVEL_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual page: install "
                      "it (apt-get install gzip) or set TROVEL_GZIP to it")
endif()

# A file of the source tree compressed with gzip -9n into the build tree.
# Sets out_var to the compressed file.
function(trovel_gzip_file source target_name out_var)
  get_filename_component(name "${source}" NAME)
  set(compressed "${PROJECT_BINARY_DIR}/compressed/${name}.gz")
  trovel_build_file("${source}" "${compressed}" ${target_name}
                    "${PROJECT_SOURCE_DIR}/cmake/GzipFile.cmake"
                    "-DGZIP=${TROVEL_GZIP}")
  set(${out_var} "${compressed}" PARENT_SCOPE)
endfunction()

trovel_gzip_file(man/trovel.1 trovel_manual manual)
install(FILES "${manual}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
