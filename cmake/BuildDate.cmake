# The moment a build stands for, and the build date printed in the banner.
#
# Taken from SOURCE_DATE_EPOCH when it is set, otherwise from the date of
# the last commit, so that two builds of one commit are byte-identical. A
# source tree without git history falls back to the date of writing.

# The epoch in seconds, or the empty text when neither SOURCE_DATE_EPOCH
# nor the git history gives one.
function(trovel_source_date_epoch out_var)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(
        COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE epoch
        OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
      execute_process(
        COMMAND "${GIT_EXECUTABLE}" rev-parse --absolute-git-dir
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE git_dir
        OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
      # logs/HEAD grows with every commit and checkout: configure again then,
      # so the date follows the commit being built.
      if(EXISTS "${git_dir}/logs/HEAD")
        set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND
                     PROPERTY CMAKE_CONFIGURE_DEPENDS "${git_dir}/logs/HEAD")
      endif()
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    set(epoch "")
  endif()
  set(${out_var} "${epoch}" PARENT_SCOPE)
endfunction()

# The build date as YYYY-MM-DD in UTC.
function(trovel_build_date out_var)
  trovel_source_date_epoch(epoch)
  if(epoch STREQUAL "")
    set(${out_var} "2026-12-22" PARENT_SCOPE)
    return()
  endif()
  # string(TIMESTAMP) reads SOURCE_DATE_EPOCH itself; hand it the epoch.
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP date "%Y-%m-%d" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out_var} "${date}" PARENT_SCOPE)
endfunction()
