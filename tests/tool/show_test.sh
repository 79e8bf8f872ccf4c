#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# tessaly show as a user runs it: where the page goes, what it reads from,
# and what it refuses. The page itself is held to its tables in
# tests/show/.
#
#   show_test.sh GROUP    GROUP: show
source "$(dirname "$0")/tool_lib.sh"

cd "$work" || exit 1

is_page() { head -c 15 "$1" | grep -qx -- '<!DOCTYPE html>' || fail "$1 is no HTML page"; }

group_show() {
  case_begin "a page into a file, nothing on stdout"
  run -- show "$stored" -o "$work/page.html"
  status_is 0; out_empty; err_empty; is_page "$work/page.html"; no_temp_in "$work"
  grep -qF '<svg class="heatmap"' "$work/page.html" || fail "the page has no heat map"

  case_begin "the same page on stdout, from a file and from standard input"
  run -- show "$stored"
  status_is 0
  cmp -s "$work/page.html" "$work/out" || fail "stdout differs from the page written with -o"
  run_with_input "$stored" -- show -
  status_is 0; grep -qF '<h1>&lt;stdin&gt;</h1>' "$work/out" || fail "standard input is not named <stdin>"
  sed 's|&lt;stdin&gt;|'"$stored"'|g' "$work/out" | cmp -s - "$work/page.html" || fail "the page of standard input differs"

  case_begin "a FIFO as input"
  mkfifo "$work/in.fifo"
  cat "$stored" >"$work/in.fifo" &
  run -- show "$work/in.fifo" -o "$work/fifo.html"
  wait
  status_is 0; is_page "$work/fifo.html"

  case_begin "a file that loads with errors is drawn, its findings on the page"
  printf '{ "version": 2.0, "algorithms": [ { "rpi.alsc": { "luminance_lut": [ 1, 2 ] } } ] }' >"$work/faulty.json"
  run -- show "$work/faulty.json" -o "$work/faulty.html"
  status_is 0; err_empty
  grep -qF 'does not load on bcm2835' "$work/faulty.html" || fail "the page lacks the verdict"
  grep -qF '2 values, where a table of this target has 16 x 12 = 192' "$work/faulty.html" || fail "the page lacks the table's fault"

  case_begin "--target sizes the tables by the grid of the target"
  run -- show --target pisp "$stored" -o "$work/pisp.html"
  status_is 0; grep -qF 'does not load on pisp' "$work/pisp.html" || fail "the page is not checked for pisp"

  case_begin "a text that does not read: its line on stderr, the old output kept"
  echo old >"$work/kept.html"
  printf '{ "a": [ 1,\n' >"$work/broken.json"
  run -- show "$work/broken.json" -o "$work/kept.html"
  status_is 1; out_empty
  err_has "tessaly: $work/broken.json:2: error: "
  err_has "cannot be read as libcamera reads a tuning file; no page was written"
  [ "$(cat "$work/kept.html")" = old ] || fail "the old output was replaced"; no_temp_in "$work"

  case_begin "a missing file, and a folder, are named"
  run -- show "$work/missing.json" -o "$work/missing.html"
  status_is 1; err_has "$work/missing.json"; no_file "$work/missing.html"
  run -- show "$work" -o "$work/folder.html"
  status_is 1; err_has "$work"; no_file "$work/folder.html"

  case_begin "a symbolic link as output: the file it leads to is replaced, the link stays"
  mkdir -p "$work/real"; echo old >"$work/real/page.html"; ln -sfn real/page.html "$work/link.html"
  run -- show "$stored" -o "$work/link.html"
  status_is 0; [ -L "$work/link.html" ] || fail "the link was replaced"; is_page "$work/real/page.html"
  ln -sfn nowhere/page.html "$work/dangling.html"
  run -- show "$stored" -o "$work/dangling.html"
  status_is 1; err_has "it is a symbolic link to 'nowhere/page.html', which does not exist"

  case_begin "a file of 16 MiB and more is refused before it is read"
  truncate -s 17M "$work/huge.json"
  run -- show "$work/huge.json" -o "$work/huge.html"
  status_is 1; err_has "$work/huge.json"; no_file "$work/huge.html"

  case_begin "a repeated key is a finding on the page of one file"
  run -- show "$OVELIN_TEST_DATA/legacy/imx219.json" -o "$work/repeated.html"
  status_is 0; grep -qF 'the key &quot;rpi.dpc&quot; appears again' "$work/repeated.html" || fail "the page lacks the repeated key"

  case_begin "--vs: two files side by side, with what diff finds"
  run -- show "$stored" --vs "$vc4" -o "$work/pair.html"
  status_is 0; out_empty; is_page "$work/pair.html"
  "$TESSALY" diff "$stored" "$vc4" >"$work/diff.txt"
  local summary; summary=$(tail -n 1 "$work/diff.txt" | sed 's/.*: //')
  grep -qF "for libcamera: $summary" "$work/pair.html" || fail "the page lacks diff's summary: $summary"
  grep -qF '<section class="pair changed"' "$work/pair.html" || fail "no block is marked changed"
  run_with_input "$vc4" -- show "$stored" --vs -
  status_is 0; grep -qF '&lt;stdin&gt;' "$work/out" || fail "standard input is not named <stdin>"

  case_begin "--vs refuses a file that diff refuses, naming its line"
  echo old >"$work/kept.html"
  run -- show "$stored" --vs "$OVELIN_TEST_DATA/legacy/imx219.json" -o "$work/kept.html"
  status_is 1; err_has "legacy/imx219.json:408: error: "
  [ "$(cat "$work/kept.html")" = old ] || fail "the old output was replaced"

  for args in "" "a.json b.json" "--target pi5 $stored" "-o" "- --vs -" "$stored --vs"; do
    case_begin "usage: show $args"
    # shellcheck disable=SC2086
    run -- show $args
    status_is 2; out_empty; err_has "(try 'tessaly show --help')"
  done

  case_begin "--help names every option"
  run -- show --help
  status_is 0; out_has "Usage: tessaly show"; out_has "-o, --output FILE"; out_has "-t, --target TARGET"; out_has "--vs FILE"
}

run_group
