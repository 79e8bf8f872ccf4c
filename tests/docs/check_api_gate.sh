#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The API reference's gate holds for every header: doxygen, with warnings as
# errors, passes on the headers as they are, and fails on each header with
# the comment of its last commented declaration taken away, naming it as not
# documented.
#   check_api_gate.sh DOXYGEN DOXYFILE MAINPAGE HEADER...
set -euo pipefail
doxygen=${1:?usage: check_api_gate.sh DOXYGEN DOXYFILE MAINPAGE HEADER...}
doxyfile=$2 mainpage=$3
shift 3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# run_doxygen HEADER...: doxygen on the main page and the headers, with
# warnings as errors, its output in $scratch/log.
run_doxygen() {
  local input="\"$mainpage\"" header
  for header in "$@"; do input+=" \"$header\""; done
  { cat "$doxyfile"
    printf 'INPUT = %s\nOUTPUT_DIRECTORY = %s\nWARN_AS_ERROR = FAIL_ON_WARNINGS\nQUIET = YES\n' "$input" "$scratch/out"
  } >"$scratch/Doxyfile"
  rm -rf "$scratch/out"
  "$doxygen" "$scratch/Doxyfile" >"$scratch/log" 2>&1
}

run_doxygen "$@" || { cat "$scratch/log"; fail "doxygen fails on the headers as they are"; }
echo "the headers as they are: no warning"

for header in "$@"; do
  name=$(basename "$header")
  mkdir -p "$scratch/stripped"
  # The last block of /// lines that stands right before a declaration.
  awk '{ lines[NR] = $0 } END {
         for (n = NR; n > 1; n--) {
           if (lines[n - 1] ~ /^[ \t]*\/\/\/[^<]/ && lines[n] !~ /^[ \t]*(\/\/|#|}|$)/) break
         }
         last = n - 1; first = last
         while (first > 1 && lines[first - 1] ~ /^[ \t]*\/\/\/[^<]/) first--
         for (i = 1; i <= NR; i++) if (i < first || i > last) print lines[i]
         print lines[n] > "/dev/stderr"
       }' "$header" >"$scratch/stripped/$name" 2>"$scratch/declaration"
  others=()
  for other in "$@"; do [ "$other" = "$header" ] || others+=("$other"); done
  if run_doxygen "$scratch/stripped/$name" "${others[@]}"; then
    fail "doxygen passes $name without the comment of: $(cat "$scratch/declaration")"
  fi
  grep -q "is not documented" "$scratch/log" || { cat "$scratch/log"; fail "doxygen fails $name for another reason"; }
  echo "$name without the comment of '$(sed 's/^ *//' "$scratch/declaration")': $(grep -m1 'is not documented' "$scratch/log" | sed 's/.*warning: //')"
done
