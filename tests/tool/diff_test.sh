#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# tessaly diff, on files and on the emulated module, and the summary that
# write shows before it asks.
#
#   diff_test.sh GROUP
source "$(dirname "$0")/tool_lib.sh"

cd "$work" || exit 1
pisp477="$OVELIN_TEST_DATA/pisp/imx477.json"
scientific="$OVELIN_TEST_DATA/pisp/imx477_scientific.json"

out_lacks() { ! grep -qF -- "$1" "$work/out" || fail "stdout has: $1"; }
out_lines_at_most() { [ "$(wc -l <"$work/out")" -le "$1" ] || fail "stdout has $(wc -l <"$work/out") lines, more than $1"; }

# with_text FILE OLD NEW COPY: FILE with its first OLD replaced by NEW.
with_text() { sed "0,/$2/s//$3/" "$1" >"$4"; }

group_diff() {
  case_begin "usage errors"
  for args in "diff" "diff $stored" "diff $stored $stored $stored" "diff - -" "diff --tolerance -1 $stored $stored" \
              "diff --tolerance x% $stored $stored" "diff --bus 1 $stored $stored" "diff --module $stored $stored"; do
    run -- $args
    status_is 2; out_empty; err_has "(try 'tessaly diff --help')"
  done

  case_begin "help names every option, the JSON and the exit statuses"
  run -- diff --help
  status_is 0
  for option in --module --tolerance --json --bus --simulate --sim-fast --sim-state --force; do out_has "$option"; done
  out_has '"changes": [{"kind": "added"|"removed"|"changed"|'; out_has "Exit status: 0 when libcamera reads both alike"
  run -- --help
  out_has "diff"

  # A file against itself, whatever its layout, also through a link, a FIFO
  # and standard input.
  for file in "$OVELIN_TEST_DATA"/vc4-v2/*.json "$OVELIN_TEST_DATA"/pisp/*.json "$legacy"; do
    case_begin "$(basename "$(dirname "$file")")/$(basename "$file") is the same as itself"
    ln -sfn "$file" "$work/link.json"
    run -- diff "$file" "$work/link.json"
    status_is 0; err_empty; out_has "$file -> $work/link.json: the same for libcamera"
    run_with_input "$file" -- diff - "$file"
    status_is 0; out_has "<stdin> -> $file: the same for libcamera"
  done
  case_begin "a FIFO"
  rm -f "$work/fifo"; mkfifo "$work/fifo"
  cat "$vc4" >"$work/fifo" &
  run -- diff "$work/fifo" "$vc4"
  wait
  status_is 0; out_has "the same for libcamera"

  case_begin "the same for libcamera, written otherwise"
  sed -e 's/"black_level": 4096/"black_level": "4096"/' -e 's/: 1\.0,/: 1,/' "$vc4" >"$work/other.json"
  cmp -s "$work/other.json" "$vc4" && fail "the copy was not changed"
  run -- diff "$vc4" "$work/other.json"
  status_is 0; out_has "the same for libcamera"

  case_begin "a value, and the tolerance"
  with_text "$stored" '"reference_shutter_speed": 27242' '"reference_shutter_speed": 27250' "$work/speed.json"
  run -- diff "$stored" "$work/speed.json"
  status_is 1; out_has "rpi.lux reference_shutter_speed: 27242 -> 27250"; out_has ": 1 change"
  for tolerance in 0.001 0.1%; do
    run -- diff --tolerance "$tolerance" "$stored" "$work/speed.json"
    status_is 0; out_has "the same for libcamera"
  done
  run -- diff --tolerance=0.0001 "$stored" "$work/speed.json"
  status_is 1

  case_begin "a vc4 file against its pisp conversion"
  "$TESSALY" convert --to pisp "$stored" -o "$work/pisp.json" 2>/dev/null || fail "convert failed"
  run -- diff "$stored" "$work/pisp.json"
  status_is 1; err_empty
  out_has 'target: "bcm2835" -> "pisp"'; out_has "rpi.sdn: removed"; out_has "rpi.denoise: added"
  out_has "note: rpi.alsc: the 16 x 12 tables of the first file were resampled to 32 x 32"
  out_lacks "rpi.alsc "
  run -- diff "$work/pisp.json" "$stored"
  status_is 1; out_has "the 16 x 12 tables of the second file were resampled"

  case_begin "libcamera's imx477 against its scientific tuning, in a screenful"
  run -- diff "$pisp477" "$scientific"
  status_is 1; out_lines_at_most 60
  out_has "rpi.contrast gamma_curve: 102 values, 49 changed, largest change -6.77e+03 at value 54"
  out_has "rpi.hdr: removed"; out_has "$pisp477 -> $scientific: 56 changes"

  case_begin "--json"
  run -- diff --json "$pisp477" "$scientific"
  status_is 1
  python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
assert d["same"] is False and d["count"] == 56 and d["omitted"] == 0, d["count"]
assert len(d["changes"]) == 56
gamma = [c for c in d["changes"] if c["member"] == "gamma_curve"][0]
assert gamma["kind"] == "table" and gamma["table"]["values"] == 102 and gamma["table"]["index"] == 53, gamma
assert gamma["line_before"] > 0 and gamma["line_after"] > 0
' "$work/out" || fail "the JSON is not as expected"
  run -- diff --json "$vc4" "$vc4"
  status_is 0
  python3 -c 'import json, sys; d = json.load(open(sys.argv[1])); assert d["same"] and d["changes"] == []' "$work/out" ||
    fail "the JSON of a file against itself is not as expected"

  case_begin "a huge number of changes is bounded"
  python3 -c '
import sys
def f(v): return "{\"version\": 2, \"algorithms\": [{\"rpi.sharpen\": {\"a\": [%s], \"b\": [%s]}}]}" % (",".join([v] * 1999), ",".join([v] * 1999))
open(sys.argv[1], "w").write(f("\"x\"")); open(sys.argv[2], "w").write(f("\"y\""))
' "$work/many1.json" "$work/many2.json"
  run -- diff "$work/many1.json" "$work/many2.json"
  status_is 1; out_lines_at_most 102; out_has "... and 3,898 more changes"; out_has ": 3,998 changes"
}

group_diff_faults() {
  case_begin "a file that does not read is refused with its line"
  printf '{ "version": 2,\n  "algorithms": [ }\n' >"$work/broken.json"
  run -- diff "$vc4" "$work/broken.json"
  status_is 2; out_empty; err_has "tessaly: $work/broken.json:2:"; err_has "does not read as a tuning file"
  run -- check "$work/broken.json"
  local line; line=$(head -n 1 "$work/out")
  run -- diff "$work/broken.json" "$vc4"
  status_is 2; err_has "$line"

  case_begin "a repeated key is refused as check refuses it"
  run -- diff "$OVELIN_TEST_DATA/legacy/imx219.json" "$legacy"
  status_is 2; err_has "error:"; err_has "(first at line"

  case_begin "missing, a folder, unreadable, too large"
  run -- diff "$vc4" "$work/missing.json"
  status_is 2; out_empty; err_has "missing.json"
  run -- diff "$work" "$vc4"
  status_is 2; out_empty
  truncate -s 17M "$work/huge.json"
  run -- diff "$work/huge.json" "$vc4"
  status_is 2; out_empty; err_has "huge.json"
  : >"$work/empty.json"
  run -- diff "$work/empty.json" "$vc4"
  status_is 2; out_empty; err_has "empty.json"
}

group_diff_module() {
  need_emulator
  case_begin "the module's file against the same file"
  run -- diff --module "${sim[@]}" "$stored"
  status_is 0; out_has "<module> -> $stored: the same for libcamera"

  case_begin "the module's file against another"
  run -- diff -m "${sim[@]}" "$pisp477"
  status_is 1; out_has 'target: "bcm2835" -> "pisp"'; out_has "<module> -> $pisp477:"

  case_begin "a module that stores nothing is trouble"
  run OVELIN_SIM_SIZE=0xFFFFFFFF -- diff --module "${sim[@]}" "$stored"
  status_is 2; out_empty; err_has "tessaly: the module stores no tuning file"

  case_begin "a module that stores what libcamera cannot read"
  printf '{ "version": 2,\n' >"$work/partial.json"
  "$TESSALY" write "${sim[@]}" --yes --raw --no-backup --no-verify "$work/partial.json" >/dev/null 2>&1 ||
    fail "storing the text failed"
  run -- diff --module "${sim[@]}" "$stored"
  status_is 2; err_has "tessaly: <module>:2: error: libcamera cannot read the text"
}

group_write_summary() {
  need_emulator
  case_begin "write shows what it changes before it asks"
  with_text "$stored" '"reference_shutter_speed": 27242' '"reference_shutter_speed": 20000' "$work/speed.json"
  run -- write "${sim[@]}" "$work/speed.json"
  status_is 1; err_has "changes against the tuning file that the module stores:"
  err_has "rpi.lux reference_shutter_speed: 27242 -> 20000"; err_has "1 change"; err_has "Continue? [y/N]"
  # The summary comes before the question.
  [ "$(grep -n 'speed: 27242 -> 20000' "$work/err" | cut -d: -f1)" -lt "$(grep -n 'Continue?' "$work/err" | cut -d: -f1)" ] ||
    fail "the summary is not before the question"
  stored_is "$stored"

  case_begin "the same tuning, byte for byte, is not written again"
  rm -rf "$XDG_STATE_HOME"
  run -- write "${sim[@]}" --yes "$stored"
  status_is 0; err_has "the module already stores this tuning, byte for byte; nothing was written"
  err_lacks "storing:"; no_file "$XDG_STATE_HOME/tessaly/backups"

  case_begin "the same tuning written otherwise is stored when confirmed"
  sed 's/"black_level": 4096/"black_level": "4096"/' "$stored" >"$work/quoted.json"
  run -- write "${sim[@]}" --yes "$work/quoted.json"
  status_is 0; err_has "the module already stores this tuning (the texts differ only where libcamera reads them alike)"
  stored_is "$work/quoted.json"

  case_begin "a raw text that libcamera cannot read has no summary of changes, and says why"
  printf 'not a tuning file: [\n' >"$work/raw.txt"
  run -- write "${sim[@]}" --raw "$work/raw.txt"
  status_is 1; err_has "changes: not known, since libcamera cannot read the new tuning file (line "
  err_has "Continue? [y/N]"; stored_is "$stored"

  case_begin "--no-backup reads nothing before the question, and says so"
  run -- write "${sim[@]}" --yes --no-backup "$vc4"
  status_is 0; err_has "changes:    not compared with the module's tuning file (--no-backup)"
  stored_is "$vc4"
}

run_group
