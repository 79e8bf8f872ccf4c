# SPDX-License-Identifier: LGPL-2.1-or-later
# Read by cpack before it makes packages (CPACK_PROJECT_CONFIG_FILE): Debian
# packages need the library in the multiarch directory, which GNUInstallDirs
# chooses only when the build was configured for the prefix /usr.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_OVELIN_LIBRARY_ARCHITECTURE
    AND NOT CPACK_OVELIN_LIBDIR STREQUAL "lib/${CPACK_OVELIN_LIBRARY_ARCHITECTURE}")
  message(FATAL_ERROR "Debian packages need the library in lib/${CPACK_OVELIN_LIBRARY_ARCHITECTURE}, "
    "not ${CPACK_OVELIN_LIBDIR}: configure the build with -DCMAKE_INSTALL_PREFIX=/usr")
endif()
