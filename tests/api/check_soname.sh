#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The library's file name, its SONAME and the development link beside it.
#   check_soname.sh LIBRARY VERSION
# VERSION is the project's (PROJECT_VERSION); its first number is the SONAME's.
set -euo pipefail
lib="$1"
version="$2"
major=${version%%.*}
dir=$(dirname "$lib")
[ "$(basename "$lib")" = "libovelin_tessaly.so.$version" ] || { echo "file name: $(basename "$lib")"; exit 1; }
soname=$("${READELF:-readelf}" -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libovelin_tessaly.so.$major" ] || { echo "SONAME: $soname"; exit 1; }
[ "$(readlink "$dir/libovelin_tessaly.so.$major")" = "libovelin_tessaly.so.$version" ] || { echo "bad .so.$major link"; exit 1; }
[ "$(readlink "$dir/libovelin_tessaly.so")" = "libovelin_tessaly.so.$major" ] || { echo "bad .so link"; exit 1; }
