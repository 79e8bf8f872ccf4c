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

# Raspberry Pi OS's armhf userland also runs on ARMv6 boards (Pi 1, Zero),
# while Debian's armhf compiler defaults to ARMv7 Thumb-2: every object of
# this build, the library, the checking library, the tool, the emulator and
# the Python extension alike, is compiled for ARMv6 in ARM state with
# hard-float VFPv2. OVELIN_ARMV6 makes the test suite check that
# (tests/platform).
set(CMAKE_C_FLAGS_INIT "-marm -march=armv6 -mfpu=vfp -mfloat-abi=hard")
# -Wno-psabi: GCC notes at each std::map or std::vector argument that GCC 7.1
# changed how armhf passes it, which concerns code built by older compilers.
set(CMAKE_CXX_FLAGS_INIT "-marm -march=armv6 -mfpu=vfp -mfloat-abi=hard -Wno-psabi")
set(OVELIN_ARMV6 ON CACHE BOOL "The build targets ARMv6 with VFPv2: check every shipped object for it")
