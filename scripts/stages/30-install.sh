# SPDX-License-Identifier: LGPL-2.1-or-later
# Installation and packaging for the build machine's architecture:
# configured for the prefix /usr, cmake --install puts the library in the
# multiarch folder; then the Debian packages (scripts/check-packages). The
# install into a scratch prefix with consumer programs is a test of the
# suite (platform_install_consumers).
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
# CPack's Debian generator finds the programs with file and takes their
# dependencies from dpkg-shlibdeps; lintian judges the packages.
ensure_packages dpkg-dev file lintian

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

say "Debian packages"
"$OVELIN_ROOT/scripts/check-packages" "$dir"
