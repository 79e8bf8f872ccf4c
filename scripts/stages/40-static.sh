# Static checks of the library's own code: clang-tidy (configuration in
# .clang-tidy) and cppcheck (.cppcheck-suppressions), both on src/ with the
# compile database of a native configuration. Any finding fails the stage.
set -euo pipefail
source "$(dirname "$0")/../lib/common.sh"
ensure_packages clang-tidy-14 cppcheck

dir="$OVELIN_ROOT/build/ci-static"
# Only the compile database is needed; nothing is built.
cmake -S "$OVELIN_ROOT" -B "$dir" -DOVELIN_BUILD_TESTS=OFF -DOVELIN_BUILD_TOOLS=OFF \
  -DOVELIN_BUILD_SIM=OFF >/dev/null

mapfile -t sources < <(find "$OVELIN_ROOT/src" -name '*.cpp' | sort)
[ ${#sources[@]} -gt 0 ] || die "no sources under src/"

say "clang-tidy on ${#sources[@]} files"
log="$dir/clang-tidy.log"
if ! printf '%s\n' "${sources[@]}" |
    xargs -P "$OVELIN_JOBS" -n 1 clang-tidy-14 -p "$dir" --quiet >"$log" 2>&1; then
  grep -v ' warnings\? generated\.$' "$log" || true
  die "clang-tidy found problems"
fi

say "cppcheck"
cppcheck --project="$dir/compile_commands.json" --file-filter="$OVELIN_ROOT/src/*" \
  --std=c++17 --library=boost --enable=warning,style,performance,portability \
  --inline-suppr --suppressions-list="$OVELIN_ROOT/.cppcheck-suppressions" \
  --error-exitcode=1 --quiet -j "$OVELIN_JOBS" \
  --template='{file}:{line}: {severity} ({id}): {message}'
