# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross build for 32-bit ARM Linux with hard-float (armhf), as 32-bit
# Raspberry Pi OS runs it, with Debian's g++-arm-linux-gnueabihf:
#
#   cmake -S . -B build/armhf -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake
#
# Test programs run under qemu-arm; see OvelinCrossToolchain.cmake.

set(CMAKE_SYSTEM_PROCESSOR arm)
set(OVELIN_CROSS_TRIPLET arm-linux-gnueabihf)
set(OVELIN_CROSS_DEB_ARCH armhf)
include("${CMAKE_CURRENT_LIST_DIR}/OvelinCrossToolchain.cmake")

# The library's own code targets ARMv6 with VFPv2 (Pi 1 and Zero run the same
# armhf userland); see src/CMakeLists.txt.
set(OVELIN_ARMV6 ON CACHE BOOL "Compile the library's own code for ARMv6 with VFPv2")
