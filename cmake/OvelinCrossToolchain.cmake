# SPDX-License-Identifier: LGPL-2.1-or-later
# The part that the cross toolchain files share. Before including it, a
# toolchain file sets
#   OVELIN_CROSS_TRIPLET    the multiarch triplet, also the compilers' prefix
#   OVELIN_CROSS_DEB_ARCH   the Debian architecture (armhf, arm64)
#   CMAKE_SYSTEM_PROCESSOR
# Builds with Debian's cross compiler against zlib, Boost and GoogleTest from
# the target architecture's multiarch packages, and runs test programs under
# qemu-user (cmake/qemu-user.sh), so that ctest works on the build host.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_LIBRARY_ARCHITECTURE ${OVELIN_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${OVELIN_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${OVELIN_CROSS_TRIPLET}-g++)

# Multiarch keeps the target's libraries beside the build host's under /usr,
# so the search root is the host's own; only the host's library directories
# must stay out of sight, or a host zlib or GoogleTest could be picked up.
# They are the build host's multiarch directories, whatever the host is.
execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
  OUTPUT_VARIABLE _ovelin_build_triplet OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _ovelin_status ERROR_QUIET)
if(NOT _ovelin_status EQUAL 0 OR _ovelin_build_triplet STREQUAL "")
  message(FATAL_ERROR "dpkg-architecture (Debian's dpkg-dev) is needed to name the build host's library directories")
endif()
if(NOT _ovelin_build_triplet STREQUAL OVELIN_CROSS_TRIPLET)
  set(CMAKE_IGNORE_PATH "")
  foreach(_ovelin_dir IN ITEMS /usr/lib /lib)
    list(APPEND CMAKE_IGNORE_PATH
      ${_ovelin_dir}/${_ovelin_build_triplet}
      ${_ovelin_dir}/${_ovelin_build_triplet}/cmake
      ${_ovelin_dir}/${_ovelin_build_triplet}/cmake/GTest)
  endforeach()
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Installed with the prefix /usr, the libraries go to the multiarch folder,
# as GNUInstallDirs chooses for native builds only.
if(CMAKE_INSTALL_PREFIX MATCHES "^/usr/?$" AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR "lib/${OVELIN_CROSS_TRIPLET}" CACHE PATH "Object code libraries")
endif()

# Debian packages made from this build (cpack -G DEB) are for the target,
# not for the build host's architecture that CPack would take by default.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${OVELIN_CROSS_DEB_ARCH})

# The wrapper runs the program with the loader and libraries of the
# multiarch packages, hands LD_PRELOAD to the emulated program rather than to
# qemu itself, and preloads the exec shim that the tests build
# (tests/platform), so that emulated programs can start programs of the
# target too.
get_filename_component(_ovelin_qemu "${CMAKE_CURRENT_LIST_DIR}/qemu-user.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${_ovelin_qemu};${OVELIN_CROSS_DEB_ARCH};--exec-shim;${CMAKE_BINARY_DIR}/tests/platform/libovelin_qemu_exec.so")
