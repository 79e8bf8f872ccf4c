#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs a build into a scratch prefix (cmake --install --prefix), checks
# the installed files, builds the consumer program against them once through
# pkg-config and once through find_package(OvelinTessaly), runs both and
# the installed tool on its emulated module, and removes it all again with
# the build's uninstall target.
#   check_install.sh BUILD_DIR [EMULATOR...]
# EMULATOR runs programs of a cross build (CMAKE_CROSSCOMPILING_EMULATOR).
# OVELIN_CXX is the build's C++ compiler; OVELIN_MULTIARCH the target's multiarch
# triplet, for its pkg-config files; READELF the build's readelf (readelf by
# default).
set -euo pipefail
build=$(cd "${1:?usage: check_install.sh BUILD_DIR [EMULATOR...]}" && pwd)
shift
run=("$@")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
fail() { echo "install: $*" >&2; exit 1; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache CMAKE_PROJECT_VERSION)
libdir=$(cache CMAKE_INSTALL_LIBDIR)
toolchain=$(cache CMAKE_TOOLCHAIN_FILE)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; fail "cmake --install failed"; }
lib="$prefix/$libdir"
[ -f "$lib/libovelin_tessaly.so.$version" ] || fail "the library is not installed in $libdir"
[ "$(readlink "$lib/libovelin_tessaly.so.${version%%.*}")" = "libovelin_tessaly.so.$version" ] || fail "bad SONAME link"
[ "$(readlink "$lib/libovelin_tessaly.so")" = "libovelin_tessaly.so.${version%%.*}" ] || fail "bad development link"
for file in include/ovelin_tessaly.hpp bin/tessaly "$libdir/tessaly/libovelin_i2c_sim.so" \
    "$libdir/pkgconfig/ovelin-tessaly.pc" "$libdir/cmake/OvelinTessaly/OvelinTessalyConfig.cmake" \
    "$libdir/cmake/OvelinTessaly/OvelinTessalyConfigVersion.cmake"; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done

echo "consumer through pkg-config"
export PKG_CONFIG_LIBDIR="$lib/pkgconfig:/usr/lib/${OVELIN_MULTIARCH:?}/pkgconfig:/usr/share/pkgconfig"
[ "$(pkg-config --variable=prefix ovelin-tessaly)" = "$prefix" ] || fail "the pkg-config file names another prefix"
flags=$(pkg-config --cflags --libs ovelin-tessaly) || fail "pkg-config does not resolve ovelin-tessaly"
# shellcheck disable=SC2086 # the flags are words
"${OVELIN_CXX:?}" -std=c++17 -Wall -Werror "$here/consumer.cpp" -o "$scratch/consumer-pkg-config" \
  $flags -Wl,-rpath,"$(pkg-config --variable=libdir ovelin-tessaly)"
"${run[@]}" "$scratch/consumer-pkg-config"

echo "consumer through find_package(OvelinTessaly)"
cmake -S "$here" -B "$scratch/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >/dev/null
cmake --build "$scratch/consumer-build" >/dev/null
"${run[@]}" "$scratch/consumer-build/consumer"

echo "the installed tool, on its emulated module"
# It finds the installed library relative to itself, also in a build
# configured for the prefix /usr: only an install into /usr leaves it
# without a search path.
"${READELF:-readelf}" -d "$prefix/bin/tessaly" | grep -q 'RUNPATH.*\[\$ORIGIN/' || fail "the installed tool has no \$ORIGIN search path"
tool=("${run[@]}" "$prefix/bin/tessaly")
"${tool[@]}" --version | grep -qx "tessaly $version" || fail "the installed tool has another version"
"${tool[@]}" probe --sim-fast --sim-state "$scratch/module.state"
"${tool[@]}" read --sim-fast --sim-state "$scratch/module.state" -o "$scratch/stored.json"
cmp "$scratch/stored.json" "$source_dir/tests/data/vc4-v2/imx477.json" || fail "the installed tool read something else"

echo "the uninstall target removes every installed file"
cmake --build "$build" --target uninstall >"$scratch/uninstall.log" || { cat "$scratch/uninstall.log"; fail "the uninstall target failed"; }
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "the uninstall target left: $left"
