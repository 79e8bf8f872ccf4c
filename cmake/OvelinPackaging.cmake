# SPDX-License-Identifier: LGPL-2.1-or-later
# Installation rules and Debian packages.
#
# Components, one Debian package each:
#   library      the shared library with its SONAME link
#   development  the header, the development link, pkg-config and CMake files
#   tool         the tessaly program and the module emulator that --simulate loads
#   python       the Python module (python/), when the build has it
include(CMakePackageConfigHelpers)

set(OVELIN_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/OvelinTessaly")

# GNUInstallDirs chooses the multiarch folder when the build is configured
# for the prefix /usr; a build configured for another prefix and installed
# with --prefix /usr would put the library beside it, in /usr/lib.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib/${CMAKE_LIBRARY_ARCHITECTURE}")
  install(CODE "
    if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/?$\")
      message(WARNING \"installing into /usr/${CMAKE_INSTALL_LIBDIR}, not the multiarch folder \"
        \"/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}: configure the build with -DCMAKE_INSTALL_PREFIX=/usr\")
    endif()
    ")
endif()

install(TARGETS ovelin_tessaly EXPORT OvelinTessalyTargets
  LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
    COMPONENT library
    NAMELINK_COMPONENT development)
install(FILES "${PROJECT_SOURCE_DIR}/include/ovelin_tessaly.hpp"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development)

# The CMake package.
install(EXPORT OvelinTessalyTargets
  NAMESPACE OvelinTessaly::
  DESTINATION "${OVELIN_CMAKE_PACKAGE_DIR}" COMPONENT development)
configure_package_config_file("${CMAKE_CURRENT_LIST_DIR}/OvelinTessalyConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/OvelinTessalyConfig.cmake"
  INSTALL_DESTINATION "${OVELIN_CMAKE_PACKAGE_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/OvelinTessalyConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}" COMPATIBILITY SameMajorVersion)
install(FILES
    "${PROJECT_BINARY_DIR}/OvelinTessalyConfig.cmake"
    "${PROJECT_BINARY_DIR}/OvelinTessalyConfigVersion.cmake"
  DESTINATION "${OVELIN_CMAKE_PACKAGE_DIR}" COMPONENT development)

# The pkg-config file names its prefix, which is known for sure only when the
# files are installed (cmake --install --prefix, CPack): everything else is
# filled in now, the prefix at install time.
set(OVELIN_PC_PREFIX "@OVELIN_PC_PREFIX@")
configure_file("${CMAKE_CURRENT_LIST_DIR}/ovelin-tessaly.pc.in"
  "${PROJECT_BINARY_DIR}/ovelin-tessaly.pc.in" @ONLY)
install(CODE "
  set(OVELIN_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/ovelin-tessaly.pc.in\"
    \"${PROJECT_BINARY_DIR}/ovelin-tessaly.pc\" @ONLY)
  " COMPONENT development)
install(FILES "${PROJECT_BINARY_DIR}/ovelin-tessaly.pc"
  DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig" COMPONENT development)

if(TARGET tessaly)
  install(TARGETS tessaly RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tool)
  # The installed program finds the library relative to itself (its
  # $ORIGIN search path, tools/CMakeLists.txt), under whatever prefix it is
  # installed. In /usr the loader finds the library by itself, and a search
  # path there is one that Debian forbids: the prefix given at install time
  # (cmake --install --prefix, CPack) decides.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/*$\")
      file(RPATH_REMOVE FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tessaly\")
    endif()
    " COMPONENT tool)
endif()
if(TARGET ovelin_i2c_sim)
  # Where tools/CMakeLists.txt tells the program to look for it.
  install(TARGETS ovelin_i2c_sim
    LIBRARY DESTINATION "${TESSALY_SIM_INSTALL_SUBDIR}" COMPONENT tool NAMELINK_SKIP)
endif()

# Debian packages: configure with -DCMAKE_INSTALL_PREFIX=/usr (so that the
# library goes to /usr/lib/<multiarch>), then cpack -G DEB in the build
# directory. Each component is one package; its name is the one fact that
# names it everywhere below.
set(OVELIN_PACKAGE_MAINTAINER "libovelin_tessaly maintainers <maintainers@ovelin-tessaly.org>"
  CACHE STRING "The Maintainer field of the Debian packages, also the changelog's signature")
set(OVELIN_DEB_RELEASE 1)
set(OVELIN_DEB_VERSION "${PROJECT_VERSION}-${OVELIN_DEB_RELEASE}")
set(OVELIN_PACKAGE_library "libovelin-tessaly${PROJECT_VERSION_MAJOR}")
set(OVELIN_PACKAGE_development libovelin-tessaly-dev)
set(OVELIN_PACKAGE_tool tessaly)
set(OVELIN_PACKAGE_python python3-tessaly)
set(OVELIN_PACKAGE_COMPONENTS library development tool)
if(TARGET _tessaly)
  list(APPEND OVELIN_PACKAGE_COMPONENTS python)
endif()
set(OVELIN_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

# The copyright file and the Debian changelog in every package. The
# changelog is compressed as Debian wants it: gzip -9, without a name or a
# time stamp, so that it is the same file on every architecture.
configure_file("${OVELIN_PACKAGING_DIR}/changelog.Debian.in"
  "${PROJECT_BINARY_DIR}/packaging/changelog.Debian" @ONLY)
execute_process(COMMAND gzip -9nc
  INPUT_FILE "${PROJECT_BINARY_DIR}/packaging/changelog.Debian"
  OUTPUT_FILE "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz"
  RESULT_VARIABLE _ovelin_status)
if(NOT _ovelin_status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the Debian changelog")
endif()
# Each package also has the lintian overrides that every one of them needs,
# each with its reason (packaging/lintian/).
set(OVELIN_LINTIAN_OVERRIDES_DIR "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides")
foreach(component IN LISTS OVELIN_PACKAGE_COMPONENTS)
  install(FILES "${OVELIN_PACKAGING_DIR}/copyright" "${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/${OVELIN_PACKAGE_${component}}" COMPONENT ${component})
  install(FILES "${OVELIN_PACKAGING_DIR}/lintian/every-package" DESTINATION "${OVELIN_LINTIAN_OVERRIDES_DIR}"
    RENAME "${OVELIN_PACKAGE_${component}}" COMPONENT ${component})
endforeach()

# The tool's manual page, when tools/ installs one (into the tool component):
# compressed as Debian wants it. Without one, the package's overrides say why
# lintian's no-manual-page does not apply.
if(TARGET tessaly)
  install(CODE "
    set(page \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/tessaly.1\")
    if(EXISTS \"\${page}\")
      execute_process(COMMAND gzip -9nf \"\${page}\" RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR \"gzip could not compress \${page}\")
      endif()
    elseif(NOT EXISTS \"\${page}.gz\")
      file(READ \"${OVELIN_PACKAGING_DIR}/lintian/tool-without-manual-page\" overrides)
      file(APPEND \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${OVELIN_LINTIAN_OVERRIDES_DIR}/${OVELIN_PACKAGE_tool}\"
        \"\${overrides}\")
    endif()
    " COMPONENT tool)
endif()

# The runtime package's shlibs file: programs linked against the library
# depend on this version of the package or a later one.
file(WRITE "${PROJECT_BINARY_DIR}/packaging/shlibs"
  "libovelin_tessaly ${PROJECT_VERSION_MAJOR} ${OVELIN_PACKAGE_library} (>= ${PROJECT_VERSION})\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovelin-tessaly)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${OVELIN_PACKAGE_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${OVELIN_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE ovelin-tessaly)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OVELIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/src")

# Each description: a synopsis of its own, then what all three share, then
# what the package holds.
set(_ovelin_about "\
libovelin_tessaly reads and stores the camera tuning file that the\n\
controller of a Raspberry Pi camera module keeps as zlib-compressed JSON,\n\
over I2C, and converts tuning files between the legacy, vc4 and pisp layouts.\n")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "\
camera module tuning files over I2C - shared library\n${_ovelin_about}\n\
This package holds the shared library.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "\
camera module tuning files over I2C - development files\n${_ovelin_about}\n\
This package holds the C++ header, the development link, and the pkg-config\n\
and CMake package files.")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "\
command-line tool for camera module tuning files\n${_ovelin_about}\n\
This package holds the tessaly program: it probes the module, reads and\n\
stores its tuning file and converts tuning files, with an emulated module\n\
for use without the hardware.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME "${OVELIN_PACKAGE_library}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
  "${PROJECT_BINARY_DIR}/packaging/shlibs" "${OVELIN_PACKAGING_DIR}/triggers")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME "${OVELIN_PACKAGE_development}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# The header includes Boost's; the pkg-config file requires zlib's.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${OVELIN_PACKAGE_library} (= ${OVELIN_DEB_VERSION}), libboost-dev (>= 1.65), zlib1g-dev")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME "${OVELIN_PACKAGE_tool}")
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${OVELIN_PACKAGE_library} (= ${OVELIN_DEB_VERSION})")
if(TARGET _tessaly)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "\
camera module tuning files over I2C - Python 3 module\n${_ovelin_about}\n\
This package holds the Python 3 module tessaly: the module's tuning file\n\
for Picamera2 in one call (tessaly.export()), its reading and storing, and\n\
the conversions and the check of tuning files.")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME "${OVELIN_PACKAGE_python}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # As Debian's Python policy has an extension depend on the interpreter
  # that it was built for; dpkg-shlibdeps adds the libraries.
  string(REPLACE "." ";" _ovelin_python_version "${OVELIN_PYTHON_VERSION}")
  list(GET _ovelin_python_version 0 _ovelin_python_major)
  list(GET _ovelin_python_version 1 _ovelin_python_minor)
  math(EXPR _ovelin_python_next "${_ovelin_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${OVELIN_PACKAGE_library} (= ${OVELIN_DEB_VERSION}), \
python3 (<< ${_ovelin_python_major}.${_ovelin_python_next}), python3 (>= ${OVELIN_PYTHON_VERSION}~), python3:any")
endif()

# What CPack's Debian generator cannot say is added when the packages are
# made (OvelinDebianFinish.cmake); the library must be in the multiarch
# directory for them (OvelinDebianCheck.cmake).
set(CPACK_OVELIN_MULTIARCH_SAME "${OVELIN_PACKAGE_library};${OVELIN_PACKAGE_development}")
set(CPACK_OVELIN_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
set(CPACK_OVELIN_LIBRARY_ARCHITECTURE "${CMAKE_LIBRARY_ARCHITECTURE}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/OvelinDebianCheck.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/OvelinDebianFinish.cmake")

include(CPack)

# `cmake --build BUILD --target uninstall` removes what the last install of
# this build put in place (BUILD/install_manifest.txt).
if(NOT TARGET uninstall)
  add_custom_target(uninstall
    COMMAND "${CMAKE_COMMAND}" -DOVELIN_MANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
      -P "${PROJECT_SOURCE_DIR}/cmake/OvelinUninstall.cmake"
    COMMENT "Removing the files that the last install of this build put in place"
    VERBATIM)
endif()
