# Installation and packaging: installs into a scratch prefix, builds and runs
# a small consumer program against the installed files, once through
# pkg-config and once through find_package(OvelinTessaly), runs the installed
# tool on its emulated module, and builds the Debian packages.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
# CPack's Debian generator finds the programs with file and takes their
# dependencies from dpkg-shlibdeps.
ensure_packages dpkg-dev file

dir="$OVELIN_ROOT/build/ci-native"
configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVELIN_WERROR=ON

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$dir/CMakeCache.txt")

say "install into a scratch prefix"
cmake --install "$dir" --prefix "$prefix" >/dev/null
lib="$prefix/$libdir"
[ -f "$lib/libovelin_tessaly.so.1.0.6" ] || die "the library is not installed"
[ "$(readlink "$lib/libovelin_tessaly.so.1")" = libovelin_tessaly.so.1.0.6 ] || die "bad SONAME link"
[ "$(readlink "$lib/libovelin_tessaly.so")" = libovelin_tessaly.so.1 ] || die "bad development link"
for file in include/ovelin_tessaly.hpp bin/tessaly "$libdir/tessaly/libovelin_i2c_sim.so" \
    "$libdir/pkgconfig/ovelin-tessaly.pc" "$libdir/cmake/OvelinTessaly/OvelinTessalyConfig.cmake" \
    "$libdir/cmake/OvelinTessaly/OvelinTessalyConfigVersion.cmake"; do
  [ -f "$prefix/$file" ] || die "not installed: $file"
done

say "consumer through pkg-config"
export PKG_CONFIG_PATH="$lib/pkgconfig"
[ "$(pkg-config --variable=prefix ovelin-tessaly)" = "$prefix" ] || die "the pkg-config file names another prefix"
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Werror "$OVELIN_ROOT/tests/consumer/consumer.cpp" -o "$scratch/consumer-pkg-config" \
  $(pkg-config --cflags --libs ovelin-tessaly) -Wl,-rpath,"$(pkg-config --variable=libdir ovelin-tessaly)"
"$scratch/consumer-pkg-config"

say "consumer through find_package(OvelinTessaly)"
cmake -S "$OVELIN_ROOT/tests/consumer" -B "$scratch/consumer-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/consumer-build" >/dev/null
"$scratch/consumer-build/consumer"

say "the installed tool, on its emulated module"
"$prefix/bin/tessaly" --version
"$prefix/bin/tessaly" probe --sim-fast --sim-state "$scratch/module.state"
"$prefix/bin/tessaly" read --sim-fast --sim-state "$scratch/module.state" -o "$scratch/stored.json"
cmp "$scratch/stored.json" "$OVELIN_ROOT/tests/data/vc4-v2/imx477.json" || die "the installed tool read something else"

say "Debian packages"
(cd "$dir" && cpack -G DEB -B "$scratch/packages" >/dev/null)
contents() { dpkg-deb -c "$scratch/packages/$1"_*.deb | awk '{print $6}'; }
contents libovelin-tessaly1 | grep -q '/libovelin_tessaly\.so\.1\.0\.6$' || die "library package lacks the library"
contents libovelin-tessaly1 | grep -q '/libovelin_tessaly\.so\.1$' || die "library package lacks the SONAME link"
for file in '/libovelin_tessaly\.so$' '/include/ovelin_tessaly\.hpp$' '/pkgconfig/ovelin-tessaly\.pc$' \
    '/cmake/OvelinTessaly/OvelinTessalyConfig\.cmake$'; do
  contents libovelin-tessaly-dev | grep -q "$file" || die "development package lacks $file"
done
contents tessaly | grep -q '/usr/bin/tessaly$' || die "tool package lacks the tool"
contents tessaly | grep -q '/tessaly/libovelin_i2c_sim\.so$' || die "tool package lacks the emulator"
dpkg-deb -f "$scratch/packages"/tessaly_*.deb Depends | grep -q 'libovelin-tessaly1 (= 1.0.6' ||
  die "the tool package does not depend on the library package"
dpkg-deb --fsys-tarfile "$scratch/packages"/libovelin-tessaly-dev_*.deb |
  tar -xO --wildcards '*/ovelin-tessaly.pc' | grep -qx 'prefix=/usr' || die "the packaged pkg-config file names another prefix"
ls "$scratch/packages"/*.deb | xargs -n1 basename
