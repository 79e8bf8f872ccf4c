# SPDX-License-Identifier: LGPL-2.1-or-later
# Cross builds for an ARM target (armhf, arm64). Source it; do not run it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# ensure_cross_deps ARCH: the cross compiler, qemu-user and ARCH's libraries
# through multiarch, adding ARCH to the machine's dpkg architectures first
# if it is not there yet. The Python module is built against
# libpython3-dev:ARCH, the development files alone: python3-dev:ARCH would
# bring ARCH's interpreter, which replaces the machine's own.
ensure_cross_deps() {
  local arch=$1
  ensure_packages dpkg-dev
  ensure_architecture "$arch"
  ensure_packages $(cross_deps "$arch")
}

# cross_deps ARCH: those packages, one a line. libstdc++6:ARCH is for qemu to
# run the test programs with the multiarch C++ library rather than the cross
# compiler's (cmake/qemu-user.sh).
cross_deps() {
  local arch=$1
  printf '%s\n' "g++-$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)" qemu-user \
    "${packaging_deps[@]}" "libc6:$arch" "libstdc++6:$arch" "zlib1g-dev:$arch" "libyaml-dev:$arch" \
    "libboost-dev:$arch" "libgtest-dev:$arch" pybind11-dev "libpython3-dev:$arch"
}

# cross_build ARCH DIR [CMAKE_ARGS...]: the cross build for the Debian
# architecture ARCH with cmake/toolchain-ARCH.cmake into DIR, configured for
# the prefix /usr as its Debian packages need. Its test suite builds too:
# the packages' check runs the packaged tool under qemu-user with its exec
# shim (tests/platform).
cross_build() {
  local arch=$1 dir=$2
  shift 2
  configure_and_build "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$OVELIN_ROOT/cmake/toolchain-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr "$@"
}

# cross_stage ARCH: the cross build, the whole test suite under qemu-user
# through ctest, then the ARCH Debian packages (scripts/check-packages).
cross_stage() {
  local arch=$1 dir="$OVELIN_ROOT/build/ci-$1"
  ensure_cross_deps "$arch"
  cross_build "$arch" "$dir" -DOVELIN_WERROR=ON
  # The page of `tessaly show` is rendered by a browser in the native stage
  # only (the cross build registers no show_browser test); here its structure
  # is held by show_page_test under qemu.
  ctest --test-dir "$dir" --output-on-failure -j "$OVELIN_JOBS"

  say "$arch Debian packages"
  "$OVELIN_ROOT/scripts/check-packages" "$dir"
}
