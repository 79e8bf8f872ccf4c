# SPDX-License-Identifier: LGPL-2.1-or-later
# Static checks: clang-tidy (configuration in .clang-tidy) and cppcheck
# (.cppcheck-suppressions) with the compile database of a native
# configuration. They cover the library (src/), the module emulator (sim/:
# interposed calls, threads, fork handlers), the tool (tools/: threads,
# signals) and the Python module (python/: the GIL, the C library's stdout).
# Any finding fails the stage.
#
# OVELIN_STATIC_AREAS names the folders to check, separated by spaces
# (OVELIN_STATIC_AREAS=sim checks the emulator alone); the default is
# default_areas below.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages clang-tidy-14 cppcheck python3

default_areas="src sim tools python"
read -r -a areas <<<"${OVELIN_STATIC_AREAS:-$default_areas}"

dir="$OVELIN_ROOT/build/ci-static"
# Only the compile database is needed; nothing is built.
cmake -S "$OVELIN_ROOT" -B "$dir" -DOVELIN_BUILD_TESTS=OFF >/dev/null

sources=()
for area in "${areas[@]}"; do
  [ -d "$OVELIN_ROOT/$area" ] || die "no folder $area/"
  mapfile -t found < <(find "$OVELIN_ROOT/$area" -name '*.cpp' | sort)
  [ ${#found[@]} -gt 0 ] || die "no sources under $area/"
  sources+=("${found[@]}")
done

say "clang-tidy on ${#sources[@]} files in ${areas[*]}"
log="$dir/clang-tidy.log"
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$OVELIN_JOBS" -n 1 clang-tidy-14 -p "$dir" --quiet >"$log" 2>&1; then
  grep -v ' warnings\? generated\.$' "$log" || true
  die "clang-tidy found problems"
fi

# cppcheck loads every entry of the database it is given, generated sources
# (the emulator's embedded blob) too: it gets the checked files' entries only.
checked="$dir/checked_commands.json"
python3 - "$dir/compile_commands.json" "$checked" "${sources[@]}" <<'PY'
import json
import sys

database, output, *sources = sys.argv[1:]
wanted = set(sources)
with open(database) as file:
    entries = [entry for entry in json.load(file) if entry["file"] in wanted]
with open(output, "w") as file:
    json.dump(entries, file, indent=1)
PY

say "cppcheck on ${areas[*]}"
cppcheck --project="$checked" \
  --std=c++17 --library=boost --enable=warning,style,performance,portability \
  --inline-suppr --suppressions-list="$OVELIN_ROOT/.cppcheck-suppressions" \
  --error-exitcode=1 --quiet -j "$OVELIN_JOBS" \
  --template='{file}:{line}: {severity} ({id}): {message}'
