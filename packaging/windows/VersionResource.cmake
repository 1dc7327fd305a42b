# The version resource of a Windows program (packaging/windows/trovel.rc.in),
# compiled by the resource compiler of the toolchain (windres for MinGW):
# FILEVERSION and PRODUCTVERSION 1,2,0,0 for project version 1.02, the
# strings FileVersion and ProductVersion "1.02", the product's name, and
# the project's description as FileDescription. Beside the .rc it writes
# <target>-version.txt, those values as windres prints them back, which
# CheckVersionResource.cmake looks for in the built program.
function(trovel_version_resource target)
  set(numbers "")
  foreach(part IN ITEMS MAJOR MINOR PATCH TWEAK)
    set(value "${PROJECT_VERSION_${part}}")
    if(value STREQUAL "")
      set(value 0)
    endif()
    math(EXPR value "${value}")  # 02 is 2
    list(APPEND numbers "${value}")
  endforeach()
  list(JOIN numbers "," TROVEL_RC_VERSION)
  set(TROVEL_RC_PRODUCT_NAME TROVEL)
  file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" TROVEL_RC_COPYRIGHT
       REGEX "^Copyright " LIMIT_COUNT 1)
  set(rc "${PROJECT_BINARY_DIR}/windows/${target}.rc")
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/trovel.rc.in"
                 "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")

  list(JOIN numbers ", " shown)
  file(WRITE "${PROJECT_BINARY_DIR}/windows/${target}-version.txt"
    "FILEVERSION ${shown}\n"
    "PRODUCTVERSION ${shown}\n"
    "VALUE \"FileVersion\", \"${PROJECT_VERSION}\"\n"
    "VALUE \"ProductVersion\", \"${PROJECT_VERSION}\"\n"
    "VALUE \"ProductName\", \"${TROVEL_RC_PRODUCT_NAME}\"\n"
    "VALUE \"FileDescription\", \"${PROJECT_DESCRIPTION}\"\n")
endfunction()
