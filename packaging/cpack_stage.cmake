# Runs after CPack has installed a package's files into its staging directory, before it packs
# them (CPACK_PRE_BUILD_SCRIPTS): every file and directory gets the sources' date and a fixed
# mode, whatever the umask and the clock of the build were. Archives list them in name order
# and as owned by root (CPack's own rule), so the package is the same from build to build.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  elseif(entry MATCHES "/bin/[^/]+$|\\.exe$")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
         GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
find_program(TOUCH_PROGRAM touch)
if(TOUCH_PROGRAM AND entries)
  execute_process(COMMAND ${TOUCH_PROGRAM} -h -d "@${CPACK_SOURCE_DATE_EPOCH}" ${entries}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
