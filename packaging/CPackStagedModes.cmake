# Run by cpack on the staged files before it archives them
# (CPACK_PRE_BUILD_SCRIPTS). Directories that the install made implicitly
# take their mode from the umask of the build; a package wants 0755 for
# every directory, and the same package whatever the umask was.
file(GLOB_RECURSE staged LIST_DIRECTORIES true
     "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS staged)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE
         WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
