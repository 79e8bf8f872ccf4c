# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross build for 64-bit ARM Linux (arm64), as 64-bit Raspberry Pi OS runs
# it, with Debian's g++-aarch64-linux-gnu:
#
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-arm64.cmake
#
# Test programs run under qemu-aarch64; see OvelinCrossToolchain.cmake.

set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(OVELIN_CROSS_TRIPLET aarch64-linux-gnu)
set(OVELIN_CROSS_DEB_ARCH arm64)
include("${CMAKE_CURRENT_LIST_DIR}/OvelinCrossToolchain.cmake")
