# SPDX-License-Identifier: LGPL-2.1-or-later
# Run by cpack once it has made the Debian packages (CPACK_POST_BUILD_SCRIPTS):
# adds to each package what CPack's Debian generator cannot express.
# - Multi-Arch: same for the packages in CPACK_OVELIN_MULTIARCH_SAME, so that
#   the armhf and arm64 (and amd64) ones install side by side.
# - CPack calls ldconfig from postinst and postrm when a package has a shared
#   library in /usr/lib; a package with a triggers file (the library's, which
#   activates the ldconfig trigger) gets no such scripts.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(name "${deb}" NAME)
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)

  if(EXISTS "${tree}/DEBIAN/triggers")
    foreach(script IN ITEMS postinst postrm)
      if(EXISTS "${tree}/DEBIAN/${script}")
        file(STRINGS "${tree}/DEBIAN/${script}" commands REGEX "^[^#]")
        if(NOT commands MATCHES "ldconfig")
          message(FATAL_ERROR "${name}: ${script} does more than call ldconfig")
        endif()
        file(REMOVE "${tree}/DEBIAN/${script}")
      endif()
    endforeach()
  endif()

  # The fields, each after a newline, so that the first one matches as well.
  file(READ "${tree}/DEBIAN/control" control)
  string(PREPEND control "\n")
  string(REGEX MATCH "\nPackage: ([^\n]*)" _ "${control}")
  if(CMAKE_MATCH_1 IN_LIST CPACK_OVELIN_MULTIARCH_SAME AND NOT control MATCHES "\nMulti-Arch:")
    string(REGEX REPLACE "(\nArchitecture: [^\n]*\n)" "\\1Multi-Arch: same\n" control "${control}")
    string(SUBSTRING "${control}" 1 -1 control)
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()

  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
