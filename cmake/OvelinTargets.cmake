# SPDX-License-Identifier: LGPL-2.1-or-later
# ovelin_targets_below(DIR VAR): sets VAR to the targets defined in the
# source folder DIR and every folder below it, so that a check over a part of
# the tree holds for a target added there too.
function(ovelin_targets_below dir var)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    ovelin_targets_below("${subdir}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${var} ${targets} PARENT_SCOPE)
endfunction()
