# SPDX-License-Identifier: LGPL-2.1-or-later
# Warning flags for the project's own targets. OVELIN_WERROR turns them into
# errors, as CI builds do.
function(ovelin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual)
  if(OVELIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
