#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# libcamera reads the typed text of every real file of tests/data, and of
# each of its conversions, as it reads the library's text: the checking
# library's reading of both, in the form of libcamera's dump, is the same,
# and its digest is the one that libcamera's own loader gave
# (tests/data/typed/dumps.txt, from scripts/typed-dumps).
#
# TESSALY runs the tool, TREE_DUMP the tree printer, OVELIN_TEST_DATA is
# tests/data.
set -uo pipefail
: "${TESSALY:?}" "${TREE_DUMP:?}" "${OVELIN_TEST_DATA:?}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
rows=0
failed_rows=0

fail() { echo "FAIL $*"; failures=$((failures + 1)); }

# The digest of the tree read from a file, or "refused".
digest() {
  if $TREE_DUMP "$1" >"$work/dump"; then
    sha256sum <"$work/dump" | cut -d' ' -f1
  else
    echo refused
  fi
}

# What check says of a file, its line numbers aside.
verdict() {
  $TESSALY check --json "$1" 2>/dev/null | grep -o '"loads": [a-z]*, "json": [a-z]*, "errors": [0-9]*, "warnings": [0-9]*, "notes": [0-9]*' | head -n 1
}

while read -r name text expected; do
  case $name in '#'* | '') continue ;; esac
  rows=$((rows + 1))
  before=$failures
  file="$OVELIN_TEST_DATA/$name"
  if [ "$text" = stored ]; then
    cp "$file" "$work/library.json"
    $TREE_DUMP --typed "$file" >"$work/typed.json" || { fail "$name: no typed text"; failed_rows=$((failed_rows + 1)); continue; }
  else
    $TESSALY convert --force --library-text --to "$text" "$file" -o "$work/library.json" 2>/dev/null ||
      { fail "$name: convert --library-text --to $text failed"; failed_rows=$((failed_rows + 1)); continue; }
    $TESSALY convert --force --to "$text" "$file" -o "$work/typed.json" 2>/dev/null ||
      { fail "$name: convert --to $text failed"; failed_rows=$((failed_rows + 1)); continue; }
  fi
  library=$(digest "$work/library.json")
  typed=$(digest "$work/typed.json")
  [ "$library" = "$expected" ] || fail "$name ($text): the library's text reads as $library, libcamera's as $expected"
  [ "$typed" = "$expected" ] || fail "$name ($text): the typed text reads as $typed, libcamera's as $expected"
  # The typed text is strict JSON, for the library and for write, and check
  # gives it the verdict and the counts of the library's.
  if [ "$typed" != refused ]; then
    said=$(verdict "$work/typed.json")
    [ "$said" = "$(verdict "$work/library.json")" ] ||
      fail "$name ($text): check says $said of the typed text, $(verdict "$work/library.json") of the library's"
    [[ $said == *'"json": true'* ]] || fail "$name ($text): the typed text is no strict JSON"
  fi
  [ "$failures" -eq "$before" ] || failed_rows=$((failed_rows + 1))
done <"$OVELIN_TEST_DATA/typed/dumps.txt"

[ "$rows" -gt 0 ] || fail "no row in $OVELIN_TEST_DATA/typed/dumps.txt"
echo "$((rows - failed_rows)) passed, $failed_rows failed"
[ "$failures" -eq 0 ]
