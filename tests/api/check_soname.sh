#!/usr/bin/env bash
# The library's file name, its SONAME and the development link beside it.
set -euo pipefail
lib="$1"
dir=$(dirname "$lib")
[ "$(basename "$lib")" = libovelin_tessaly.so.1.0.6 ] || { echo "file name: $(basename "$lib")"; exit 1; }
soname=$("${READELF:-readelf}" -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libovelin_tessaly.so.1 ] || { echo "SONAME: $soname"; exit 1; }
[ "$(readlink "$dir/libovelin_tessaly.so.1")" = libovelin_tessaly.so.1.0.6 ] || { echo "bad .so.1 link"; exit 1; }
[ "$(readlink "$dir/libovelin_tessaly.so")" = libovelin_tessaly.so.1 ] || { echo "bad .so link"; exit 1; }
