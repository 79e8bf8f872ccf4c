# Cross build for 32-bit ARM Linux with hard-float (armhf), as Raspberry Pi OS
# runs it. Uses Debian's g++-arm-linux-gnueabihf, and zlib, Boost and
# GoogleTest from Debian's armhf packages installed through multiarch.
# Test programs run under qemu-user, so that ctest works on the build host.
#
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(OVELIN_ARMHF_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${OVELIN_ARMHF_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${OVELIN_ARMHF_TRIPLE}-g++)

# Multiarch keeps the armhf libraries beside the host's under /usr, so the
# search root is the host's own; only the host's library directory must stay
# out of sight, or a host zlib or GoogleTest could be picked up.
set(CMAKE_IGNORE_PATH
  /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
  /usr/lib/x86_64-linux-gnu/cmake /usr/lib/x86_64-linux-gnu/cmake/GTest)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# Debian packages made from this build (cpack -G DEB) are for armhf, not for
# the build host's architecture that CPack would take by default.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)

# The library's own code targets ARMv6 with VFPv2 (Pi 1 and Zero run the same
# armhf userland); see src/CMakeLists.txt.
set(OVELIN_ARMV6 ON CACHE BOOL "Compile the library's own code for ARMv6 with VFPv2")

# qemu-arm runs them with the armhf loader and libraries of the multiarch
# packages (see the wrapper). A Cortex-A7 runs ARMv7 test programs and the
# ARMv6 library alike. The wrapper hands LD_PRELOAD to the emulated program
# rather than to qemu itself, and preloads the exec shim that the tests build
# (tests/platform), so that emulated programs can start ARM programs too.
get_filename_component(_ovelin_qemu "${CMAKE_CURRENT_LIST_DIR}/qemu-armhf.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${_ovelin_qemu};--exec-shim;${CMAKE_BINARY_DIR}/tests/platform/libovelin_qemu_exec.so")
