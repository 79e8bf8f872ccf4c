# SPDX-License-Identifier: LGPL-2.1-or-later
# The runtime and development packages of amd64, armhf and arm64, as the
# stages 30-install, 50-armhf and 55-arm64 left them, install side by side
# (Multi-Arch: same) into a scratch dpkg database, not the machine's.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"

debs=()
arches=()
for dir in ci-packages ci-armhf ci-arm64; do
  found=("$OVELIN_ROOT/build/$dir/debian-packages"/libovelin-tessaly*.deb)
  [ -f "${found[0]}" ] || die "no packages in build/$dir/debian-packages: run the stage that makes them first"
  debs+=("${found[@]}")
  arches+=("$(dpkg-deb -f "${found[0]}" Architecture)")
done
version=$(project_version "$OVELIN_ROOT/build/ci-packages")

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
for arch in "${arches[@]}"; do
  [ "$arch" = "$(dpkg --print-architecture)" ] || dpkg --root="$root" --add-architecture "$arch"
done

say "installing ${#debs[@]} packages for ${arches[*]} side by side"
# Their own dependencies (the C library, Boost, zlib) are not in the scratch
# database; what is checked is that the packages do not conflict.
dpkg --root="$root" --force-depends --install "${debs[@]}" >"$root/dpkg.log" 2>&1 ||
  { cat "$root/dpkg.log"; die "the packages do not install side by side"; }
installed=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev} ${binary:Package}\n' | grep -c '^ii ')
[ "$installed" -eq ${#debs[@]} ] || die "$installed of ${#debs[@]} packages installed"
for arch in "${arches[@]}"; do
  lib="usr/lib/$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)/libovelin_tessaly.so.$version"
  [ -f "$root/$lib" ] || die "no /$lib"
  echo "/$lib"
done
