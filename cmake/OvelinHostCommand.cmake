# SPDX-License-Identifier: LGPL-2.1-or-later
# ovelin_host_command(VAR TARGET): sets VAR to a file that runs the program
# TARGET on the build host, for tests that start it from a script rather than
# through add_test. That is the program itself, or, in a cross build, a
# launcher that runs it through CMAKE_CROSSCOMPILING_EMULATOR.
function(ovelin_host_command var target)
  if(NOT CMAKE_CROSSCOMPILING)
    set(${var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    return()
  endif()
  set(words "")
  foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
    string(APPEND words "'${word}' ")
  endforeach()
  set(launcher "${CMAKE_CURRENT_BINARY_DIR}/${target}-on-host")
  file(GENERATE OUTPUT "${launcher}"
    CONTENT "#!/bin/sh\n# Runs ${target} under the cross build's emulator.\nexec ${words}'$<TARGET_FILE:${target}>' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(${var} "${launcher}" PARENT_SCOPE)
endfunction()
