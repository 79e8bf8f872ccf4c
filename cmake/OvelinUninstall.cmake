# SPDX-License-Identifier: LGPL-2.1-or-later
# Removes what the last `cmake --install` of a build installed, as that
# install listed it in the build's install_manifest.txt; the `uninstall`
# target runs it:
#   cmake -P OvelinUninstall.cmake -DOVELIN_MANIFEST=BUILD/install_manifest.txt
# Folders are left in place, as other files may live in them. DESTDIR is
# honoured as by the install.
if(NOT EXISTS "${OVELIN_MANIFEST}")
  message(FATAL_ERROR "no ${OVELIN_MANIFEST}: nothing was installed from this build "
    "(cmake --install writes it), so there is nothing to remove")
endif()
file(STRINGS "${OVELIN_MANIFEST}" _ovelin_files)
set(_ovelin_removed 0)
foreach(_ovelin_file IN LISTS _ovelin_files)
  set(_ovelin_path "$ENV{DESTDIR}${_ovelin_file}")
  if(EXISTS "${_ovelin_path}" OR IS_SYMLINK "${_ovelin_path}")
    message(STATUS "Removing ${_ovelin_path}")
    file(REMOVE "${_ovelin_path}")
    if(EXISTS "${_ovelin_path}" OR IS_SYMLINK "${_ovelin_path}")
      message(FATAL_ERROR "cannot remove ${_ovelin_path}: run the uninstall as the user who installed "
        "(sudo cmake --build BUILD --target uninstall for an install into /usr)")
    endif()
    math(EXPR _ovelin_removed "${_ovelin_removed} + 1")
  else()
    message(STATUS "Already gone: ${_ovelin_path}")
  endif()
endforeach()
message(STATUS "Removed ${_ovelin_removed} files that ${OVELIN_MANIFEST} lists")
