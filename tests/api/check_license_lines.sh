#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Every source, script and build file of the project names its license in an
# SPDX line near its top.
#   check_license_lines.sh SOURCE_DIR
set -euo pipefail
root=${1:?source directory}
tag='SPDX-License-Identifier: LGPL-2.1-or-later'

missing=0
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  if ! head -n 3 "$file" | grep -qF "$tag"; then
    echo "no license line: ${file#"$root"/}"
    missing=$((missing + 1))
  fi
done < <(find "$root" \( -path "$root/build" -o -path "$root/build-*" -o -path "$root/.git" -o -path "$root/tests/data" \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.cpp.in' -o -name 'CMakeLists.txt' \
  -o -name '*.cmake' -o -name '*.cmake.in' -o -name '*.pc.in' -o -name '*.sh' -o -name '*.map' \
  -o -name '*.py' -o -name 'Doxyfile*' \
  -o -path "$root/scripts/*" -o -path "$root/.ci/*" \) -print0)

if [ "$checked" -eq 0 ]; then
  echo "no files found under $root"
  exit 1
fi
if [ "$missing" -gt 0 ]; then
  echo "$missing of $checked files lack the line '$tag'"
  exit 1
fi
echo "all $checked files carry the license line"
