# Installation rules and Debian packages.
#
# Components, one Debian package each:
#   library      the shared library with its SONAME link
#   development  the header, the development link, pkg-config and CMake files
#   tool         the tessaly program and the module emulator that --simulate loads
include(CMakePackageConfigHelpers)

set(OVELIN_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/OvelinTessaly")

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
endif()
if(TARGET ovelin_i2c_sim)
  # Where tools/CMakeLists.txt tells the program to look for it.
  install(TARGETS ovelin_i2c_sim
    LIBRARY DESTINATION "${TESSALY_SIM_INSTALL_SUBDIR}" COMPONENT tool NAMELINK_SKIP)
endif()

# Debian packages: cpack -G DEB in the build directory.
set(OVELIN_PACKAGE_MAINTAINER "libovelin_tessaly maintainers <root@localhost>" CACHE STRING
  "The Maintainer field of the Debian packages")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovelin-tessaly)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Reads, stores and converts the camera tuning file that a camera module's controller keeps")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL library development tool)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OVELIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${PROJECT_BINARY_DIR}/src")

set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
  "Reads, stores and converts the camera tuning file that a camera module's controller keeps.\n\
The module keeps a tuning file for the Raspberry Pi image pipeline as zlib-compressed\n\
JSON text. The library reads and stores it over I2C and converts tuning files\n\
between the legacy, vc4 and pisp layouts.")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Development files for libovelin_tessaly: the header, pkg-config and CMake package files.")
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS library)
set(CPACK_COMPONENT_TOOL_DESCRIPTION
  "The tessaly command-line tool: probe, read and write the module's tuning file and\n\
convert tuning files, with an emulated module for use without the hardware.")
set(CPACK_COMPONENT_TOOL_DEPENDS library)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME "libovelin-tessaly${PROJECT_VERSION_MAJOR}")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libovelin-tessaly-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libboost-dev (>= 1.65)")
set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tessaly)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)

include(CPack)
