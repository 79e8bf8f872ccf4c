#!/usr/bin/env bash
# The Debian packages of an armhf cross build: CPack makes them for armhf, a
# consumer program builds with the cross compiler against the files that they
# unpack to, and the consumer and the packaged tool run under qemu-user.
#   check_armhf_packages.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build directory}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
run_arm=("$source_dir/cmake/qemu-armhf.sh" --exec-shim "$build/tests/platform/libovelin_qemu_exec.so")
fail() { echo "armhf packages: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"

(cd "$build" && cpack -G DEB -B "$scratch/packages" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack failed"; }
packages=("$scratch"/packages/*.deb)
[ ${#packages[@]} -eq 3 ] || fail "expected 3 packages, got ${#packages[@]}"
for deb in "${packages[@]}"; do
  arch=$(dpkg-deb -f "$deb" Architecture)
  [ "$arch" = armhf ] || fail "$(basename "$deb") is for $arch"
  dpkg-deb -x "$deb" "$root"
done

lib=$(find "$root" -name libovelin_tessaly.so.1.0.6)
[ -n "$lib" ] || fail "no library in the packages"
"${READELF:-arm-linux-gnueabihf-readelf}" -h "$lib" | grep -q 'Machine: *ARM$' || fail "the packaged library is not ARM"

echo "consumer through find_package(OvelinTessaly), against the unpacked files"
cmake -S "$source_dir/tests/consumer" -B "$scratch/consumer" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-armhf.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$scratch/consumer" >/dev/null
grep -q "$root/usr" "$scratch/consumer/CMakeCache.txt" || fail "the consumer did not find the unpacked package"
"${run_arm[@]}" "$scratch/consumer/consumer"

echo "the packaged tool, on its emulated module"
tool="$root/usr/bin/tessaly"
"${run_arm[@]}" "$tool" --version
"${run_arm[@]}" "$tool" probe --sim-fast --sim-state "$scratch/module.state"
"${run_arm[@]}" "$tool" read --sim-fast --sim-state "$scratch/module.state" -o "$scratch/stored.json"
cmp -s "$scratch/stored.json" "$source_dir/tests/data/vc4-v2/imx477.json" || fail "the packaged tool read something else"
echo "armhf packages: $(cd "$scratch/packages" && echo *.deb)"
