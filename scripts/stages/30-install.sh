# SPDX-License-Identifier: LGPL-2.1-or-later
# Installation and packaging for the build machine's architecture:
# configured for the prefix /usr, cmake --install puts the library in the
# multiarch folder and leaves the tool without a search path, while the same
# build installed into a scratch prefix runs its tool and the consumer
# programs (tests/consumer/check_install.sh, which the suite also runs for
# its own build as platform_install_consumers) and its Python module imports
# from ~/.local and another prefix (tests/python/check_install.sh, in the
# suite as python_install); then the Debian packages
# (scripts/check-packages).
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packaging_deps

dir="$OVELIN_ROOT/build/ci-packages"
configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVELIN_WERROR=ON \
  -DCMAKE_INSTALL_PREFIX=/usr -DOVELIN_BUILD_TESTS=OFF

say "cmake --install with the prefix /usr, into a staging folder"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$dir" >/dev/null
lib="$scratch/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libovelin_tessaly.so.$(project_version "$dir")"
[ -f "$lib" ] || die "the library is not in the multiarch folder: $(cd "$scratch" && find . -name 'libovelin_tessaly.so.*')"
echo "${lib#"$scratch"}"
# In /usr the loader finds the library by itself: the tool carries no search path.
if readelf -d "$scratch/usr/bin/tessaly" | grep -q 'R\(UN\)\?PATH'; then
  die "installed into /usr, the tool has a search path: $(readelf -d "$scratch/usr/bin/tessaly" | grep 'PATH')"
fi

say "the same build installed with --prefix elsewhere: the tool finds its library relative to itself"
OVELIN_CXX=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt") \
  OVELIN_MULTIARCH=$(dpkg-architecture -qDEB_HOST_MULTIARCH) \
  "$OVELIN_ROOT/tests/consumer/check_install.sh" "$dir"

say "the same build's Python module installed into ~/.local and elsewhere, and imported there"
"$OVELIN_ROOT/tests/python/check_install.sh" "$dir"

say "Debian packages"
"$OVELIN_ROOT/scripts/check-packages" "$dir"
