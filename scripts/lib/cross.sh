# SPDX-License-Identifier: LGPL-2.1-or-later
# The stage of one ARM target (armhf, arm64). Source it; do not run it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# cross_stage ARCH: the cross build for the Debian architecture ARCH with
# cmake/toolchain-ARCH.cmake, the whole test suite under qemu-user through
# ctest, then the ARCH Debian packages (scripts/check-packages). Installs the
# cross compiler, qemu-user and ARCH's libraries through multiarch, adding
# ARCH to the machine's dpkg architectures first if it is not there yet.
# The Python module is built against libpython3-dev:ARCH, the development
# files alone: python3-dev:ARCH would bring ARCH's interpreter, which
# replaces the machine's own.
cross_stage() {
  local arch=$1
  ensure_packages dpkg-dev
  local triplet
  triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  ensure_architecture "$arch"
  # libstdc++6:ARCH for qemu to run the test programs with the multiarch
  # C++ library rather than the cross compiler's (cmake/qemu-user.sh).
  ensure_packages "g++-$triplet" qemu-user file lintian \
    "libc6:$arch" "libstdc++6:$arch" "zlib1g-dev:$arch" "libyaml-dev:$arch" "libboost-dev:$arch" "libgtest-dev:$arch" \
    pybind11-dev "libpython3-dev:$arch"

  local dir="$OVELIN_ROOT/build/ci-$arch"
  configure_and_build "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$OVELIN_ROOT/cmake/toolchain-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DOVELIN_WERROR=ON -DCMAKE_INSTALL_PREFIX=/usr
  # The page of `tessaly show` is rendered by a browser in the native stage
  # only (the cross build registers no show_browser test); here its structure
  # is held by show_page_test under qemu.
  ctest --test-dir "$dir" --output-on-failure -j "$OVELIN_JOBS"

  say "$arch Debian packages"
  "$OVELIN_ROOT/scripts/check-packages" "$dir"
}
