# Cross build for armhf (32-bit ARM, hard-float) with the library's own code
# for ARMv6; the whole test suite runs under qemu-user through ctest. Then the
# armhf Debian packages: a consumer built against them, and the packaged tool,
# run under qemu-user too.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"

if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  say "adding the armhf architecture"
  if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture armhf; else sudo dpkg --add-architecture armhf; fi
fi
ensure_packages g++-arm-linux-gnueabihf qemu-user dpkg-dev file \
  zlib1g-dev:armhf libboost-dev:armhf libgtest-dev:armhf

dir="$OVELIN_ROOT/build/ci-armhf"
configure_and_build "$dir" \
  -DCMAKE_TOOLCHAIN_FILE="$OVELIN_ROOT/cmake/toolchain-armhf.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DOVELIN_WERROR=ON
ctest --test-dir "$dir" --output-on-failure -j "$OVELIN_JOBS"

say "armhf Debian packages"
"$OVELIN_ROOT/tests/platform/check_armhf_packages.sh" "$dir"
