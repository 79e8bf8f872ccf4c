#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# tessaly check, and what convert and write do with its findings.
#
#   check_test.sh GROUP
source "$(dirname "$0")/tool_lib.sh"

rules="$OVELIN_TEST_DATA/check"
cd "$work" || exit 1

# The line of stdout that starts with the given text, or a failure.
out_line_starts() { grep -qF -- "$1" <(cut -c1-${#1} "$work/out") || fail "no stdout line starts with: $1"; }

group_check() {
  case_begin "usage errors"
  for args in "check" "check --target PiSP $vc4" "check --target vc5 $vc4" "check --bogus $vc4" "check - -"; do
    run -- $args
    status_is 2; out_empty; err_has "(try 'tessaly check --help')"
  done

  case_begin "help names the JSON schema and the exit codes"
  run -- check --help
  status_is 0; out_has '"findings": [{"file", "line" (0: the whole'; out_has "Exit status: 0 when every FILE loads"

  # Each real file loads for its own target and not for the other.
  for file in "$OVELIN_TEST_DATA"/vc4-v2/*.json "$OVELIN_TEST_DATA"/legacy/imx477.json \
              "$OVELIN_TEST_DATA"/legacy/ov5647.json; do
    case_begin "$(basename "$(dirname "$file")")/$(basename "$file") loads on bcm2835"
    run -- check "$file"
    status_is 0; err_empty; out_has "$file: loads on bcm2835"; out_lacks_errors
    run -- check --target bcm2835 "$file"
    status_is 0; out_has "$file: loads on bcm2835"

    case_begin "$(basename "$(dirname "$file")")/$(basename "$file") does not load on pisp"
    run -- check --target pisp "$file"
    status_is 1; out_has "$file: does not load on pisp ("
    out_has ': the file is for bcm2835'

    case_begin "$(basename "$file") converted to pisp loads there, not on bcm2835"
    "$TESSALY" convert --pretty "$file" -o "$work/pisp.json" 2>/dev/null
    run -- check "$work/pisp.json"
    status_is 0; out_has "$work/pisp.json: loads on pisp"; out_lacks_errors
    run -- check --target bcm2835 "$work/pisp.json"
    status_is 1; out_has "$work/pisp.json:3: error: target: the file is for pisp, not for bcm2835"
    out_has '.weights: 225 weights, where bcm2835 needs 15'
  done

  case_begin "legacy imx219 repeats \"rpi.dpc\" and loads nowhere"
  run -- check "$OVELIN_TEST_DATA/legacy/imx219.json"
  status_is 1
  out_has "$OVELIN_TEST_DATA/legacy/imx219.json:408: error: \"rpi.dpc\": the key \"rpi.dpc\" appears again (first at line 6)"
  out_has "$OVELIN_TEST_DATA/legacy/imx219.json: does not load on bcm2835 (1 error, 1 warning)"

  case_begin "several files: one summary each, exit 1 when one does not load"
  run -- check "$vc4" "$rules/two_dpc.json" "$rules/no_target.json"
  status_is 1
  [ "$(grep -c ': loads on \|: does not load' "$work/out")" -eq 3 ] || fail "not one summary per file"
  out_has "$rules/two_dpc.json: does not load on bcm2835 (1 error)"
  out_has "$rules/no_target.json: loads on bcm2835 (1 warning)"

  case_begin "standard input"
  run_with_input "$rules/sdn_pisp.json" -- check -
  status_is 0; out_has "<stdin>:6: warning: algorithms[1].\"rpi.sdn\": \"rpi.sdn\" without \"rpi.denoise\""

  case_begin "a file that cannot be read is named, the others checked"
  mkdir "$work/folder"
  run -- check "$work/missing.json" "$work/folder" "$vc4"
  status_is 1; err_has "missing.json"; err_has "folder"; out_has "$vc4: loads on bcm2835"

  case_begin "through a symbolic link and a named pipe"
  ln -s "$rules/two_dpc.json" "$work/link.json"
  mkfifo "$work/pipe.json"
  cat "$vc4" >"$work/pipe.json" &
  run -- check "$work/link.json" "$work/pipe.json"
  wait
  status_is 1; out_has "$work/link.json:7: error: algorithms[2]"; out_has "$work/pipe.json: loads on bcm2835"

  case_begin "standard output that cannot be written"
  "$TESSALY" check "$vc4" >/dev/full 2>"$work/err"
  status=$?
  status_is 1; err_has "writing to standard output failed"

  case_begin "the JSON array, read back"
  run -- check --json --target pisp "$vc4" "$rules/trailing_commas.json" "$rules/not_json.json"
  status_is 1
  if command -v jq >/dev/null; then
    [ "$(jq -r 'length' "$work/out")" = 3 ] || fail "not one object per file"
    [ "$(jq -r '.[0] | "\(.file) \(.target) \(.loads) \(.errors)"' "$work/out")" = "$vc4 pisp false 17" ] ||
      fail "wrong summary of the first file"
    [ "$(jq -r '.[0].findings[] | select(.severity == "error") | .file' "$work/out" | sort -u)" = "$vc4" ] ||
      fail "findings without their file"
    jq -e '.[0].findings[] | select(.line == 3 and .path == "target" and (.message | startswith("the file is for bcm2835")))' \
      "$work/out" >/dev/null || fail "the target finding is missing"
    [ "$(jq -r '.[1] | [.findings[] | select(.severity == "note")] | "\(length) \(.[3].line) \(.[3].path)"' "$work/out")" = "4 9 " ] ||
      fail "wrong trailing-comma findings"
    [ "$(jq -r '.[2].findings[0] | "\(.line) \(.severity)"' "$work/out")" = "4 error" ] || fail "wrong syntax finding"
  else
    # Without jq (scripts/test installs it), the tool's own reader must
    # find a well-formed array.
    cp "$work/out" "$work/findings.json"
    run -- check "$work/findings.json"
    out_has "findings.json:1: error: the top level is not a JSON object"
  fi
  run -- check --json "$vc4"
  status_is 0; out_has '"loads": true, "json": true, "errors": 0, "warnings": 0, "notes": 0, "omitted": 0, "findings": []}'

  case_begin "nesting: libcamera reads deeper than the library, far beyond it does not crash"
  for depth in 512 513 2000 2001 200000; do
    { printf '{"a":'; head -c $((depth - 1)) </dev/zero | tr '\0' '['; head -c $((depth - 1)) </dev/zero | tr '\0' ']'; printf '}'; } >"$work/deep.json"
    run -- check "$work/deep.json"
    case $depth in
      512) status_is 0; out_lacks_notes ;;
      513|2000) status_is 0
        out_has "deep.json:1: note: nested deeper than 512 arrays and objects; libcamera reads it, the tool's library refuses it" ;;
      *) status_is 1
        out_has "deep.json:1: error: nested deeper than 2000 lists and objects; check reads no deeper; libcamera's reader takes stack for every level" ;;
    esac
  done

  case_begin "a huge flat list: libcamera's limit of entries"
  { printf '{"version": 2.0, "target": "bcm2835", "description": ['; seq -s, 1 2000000; printf ']}'; } >"$work/huge.json"
  run -- check "$work/huge.json"
  status_is 1; out_has "huge.json:1: error: libcamera cannot read the text: more than 1999 entries in one list"

  case_begin "what the file holds is printed safely: control characters escaped, JSON in UTF-8"
  # A key with an escape character (written as JSON's \u001b), a Latin-1
  # file name, and a value with a NUL.
  name=$(printf 'caf\xe9.json')
  printf '{ "version": 2.0, "target": "bcm2835", "algorithms": [ { "rpi.dpc": { "strength": "1\\u00003" } } ],\n "x\\u001b[31m": 1, "x\\u001b[31m": 2 }\n' >"$work/$name"
  run -- check "$work/$name"
  status_is 1
  ! grep -q $'\x1b' "$work/out" || fail "a raw escape character on stdout"
  out_has 'x\x1B[31m'
  run -- check --json "$work/$name"
  status_is 1
  /usr/bin/python3 -c 'import json, sys; json.loads(open(sys.argv[1], "rb").read().decode("utf-8"))' "$work/out" ||
    fail "check --json is not UTF-8 JSON"

  case_begin "at most 100 findings per file, and a count of the rest"
  { printf '{ "version": 2.0, "target": "bcm2835", "algorithms": [ ], "x": { "a": 0'
    for i in $(seq 150); do printf ', "a": %d' "$i"; done
    printf ' } }\n'; } >"$work/many.json"
  run -- check "$work/many.json"
  status_is 1
  [ "$(grep -c ': error: ' "$work/out")" -eq 100 ] || fail "not 100 finding lines"
  out_has "$work/many.json: ... and 50 more findings"
  out_has "$work/many.json: does not load on bcm2835 (150 errors)"

  case_begin "standard input named twice"
  run -- check - -
  status_is 2; err_has "standard input"

  case_begin "empty and binary files"
  : >"$work/empty.json"
  head -c 4096 /dev/urandom >"$work/noise.json"
  run -- check "$work/empty.json" "$work/noise.json"
  status_is 1; out_has "empty.json:1: error: libcamera cannot read the text: the text holds no value"; out_has "noise.json: does not load (1 error)"
}

# No note on stdout.
out_lacks_notes() { ! grep -q ': note: ' "$work/out" || fail "stdout has a note: $(grep -m1 ': note: ' "$work/out")"; }

# No finding of the error kind on stdout.
out_lacks_errors() { ! grep -q ': error: ' "$work/out" || fail "stdout has an error: $(grep -m1 ': error: ' "$work/out")"; }

# One rule per row: file | --target or empty | exit status | the start of the
# expected finding line, after "FILE:" | the summary after "FILE: ".
group_check_rules() {
  while IFS='|' read -r file target expected_status finding summary; do
    [ -n "$file" ] || continue
    case_begin "$file ${target:+for $target }: $finding"
    run -- check ${target:+--target "$target"} "$rules/$file"
    status_is "$expected_status"
    out_line_starts "$rules/$file:$finding"
    out_has "$rules/$file: $summary"
  done <<'TABLE'
duplicate_key.json||1|9: error: algorithms[0]."rpi.agc".metering_modes.spot: the key "spot" appears again (first at line 7); libcamera refuses the whole file ("Duplicated k|does not load on bcm2835 (1 error, 1 warning)
version3.json||1|2: error: version: 3.0 is no version that libcamera knows; it refuses the file ("Unrecognised version"); use version 2|does not load on bcm2835 (1 error)
target_miscased.json||1|3: error: target: unknown target "PiSP"; libcamera aborts the camera process; use "bcm2835" or "pisp", in lower case|does not load (unknown target "PiSP"; 1 error)
target_miscased.json|pisp|1|3: error: target: unknown target "PiSP"; libcamera aborts the camera process; use "bcm2835" or "pisp", in lower case|does not load on pisp (1 error)
no_target.json||0||loads on bcm2835 (1 warning)
no_target.json|pisp|1||does not load on pisp (1 error, 1 warning)
legacy_named_v2.json||0|3: warning: "target" and "algorithms" but no "version": libcamera reads the legacy layout and takes them for algorithm names, so nothing at all will b|loads on bcm2835 (1 warning)
legacy_named_v2.json|pisp|1|2: error: target: the file is for bcm2835, not for pisp; the pisp pipeline refuses a file for another target; check it for its own target, or use a fi|does not load on pisp (1 error, 1 warning)
weights_block.json||1|5: error: algorithms[0]."rpi.agc".metering_modes.matrix.weights: 14 weights, where bcm2835 needs 15; libcamera refuses the file ("AgcMeteringMode: Inc|does not load on bcm2835 (1 error, 1 warning)
weights_pisp.json||1|8: error: algorithms[1]."rpi.agc".channels[0].metering_modes.spot.weights: 3 weights, where pisp needs 225; libcamera refuses the file ("AgcMeteringMo|does not load on pisp (2 errors, 2 warnings)
alsc_sizes.json||1|6: error: algorithms[0]."rpi.alsc".luminance_lut: 3 values, where bcm2835 needs 192; libcamera refuses the file ("Invalid number of entries in LSC tab|does not load on bcm2835 (4 errors, 1 warning)
cac_luts.json||1|5: error: algorithms[0]."rpi.cac".lut_rx: 2 values, where bcm2835 needs 1; libcamera refuses the file ("Bad CAC lut_rx table"); the bcm2835 hardware h|does not load on bcm2835 (1 error)
cac_some_luts.json||0||loads on bcm2835
two_dpc.json||1|7: error: algorithms[2]."rpi.dpc": a second block of the algorithm type "dpc" (the first is at line 5); libcamera refuses the file ("Algorithm type 'd|does not load on bcm2835 (1 error)
hdr_faults.json||1|6: error: algorithms[0]."rpi.hdr".Unmerged: the mode has no cadence; libcamera aborts the camera program ("No cadence for HDR mode"); give the mode a |does not load on bcm2835 (4 errors)
not_integer.json||1|8: error: algorithms[3]."rpi.hdr".Mode.cadence[1]: "2e0" is not an integer from 0 to 4294967295; libcamera aborts the camera program; give a list of A|does not load on bcm2835 (2 errors, 9 warnings)
not_boolean.json||0|5: warning: algorithms[0]."rpi.sdn".enabled: "True" is not a boolean; libcamera ignores it and runs the block; write true or false|loads on bcm2835 (1 warning)
unknown_block.json||0|7: warning: algorithms[1]."rpi.focus": no algorithm is called "rpi.focus"; libcamera skips the block ("No algorithm found"); remove it or correct its |loads on bcm2835 (1 warning)
sdn_pisp.json||0|6: warning: algorithms[1]."rpi.sdn": "rpi.sdn" without "rpi.denoise"; pisp takes its denoise tuning from "rpi.denoise" only, so the camera runs withou|loads on pisp (1 warning)
trailing_commas.json||0|6: note: algorithms[0]."rpi.black_level": a trailing comma, which libcamera accepts; the tool's library does not: convert and write need --repair to r|loads on bcm2835
not_json.json||1|4: error: libcamera cannot read the text: did not find expected ',' or '}' while parsing a flow mapping; it refuses the file; correct the text here|does not load (1 error)
not_json.json|pisp|1|4: error: libcamera cannot read the text: did not find expected ',' or '}' while parsing a flow mapping; it refuses the file; correct the text here|does not load on pisp (1 error)
not_object.json||0|1: warning: the top level is not an object; libcamera loads it and tunes nothing; a tuning file is an object with "version", "target" and "algorithms"|loads on bcm2835 (2 warnings)
TABLE

  # Altered copies of a real file.
  while IFS='|' read -r name script finding summary; do
    case_begin "imx477, $name"
    sed "$script" "$OVELIN_TEST_DATA/vc4-v2/imx477.json" >"$work/$name.json"
    run -- check "$work/$name.json"
    out_line_starts "$work/$name.json:$finding"
    out_has "$work/$name.json: $summary"
  done <<'TABLE'
target PiSP|3s/"bcm2835"/"PiSP"/|3: error: target: unknown target "PiSP"; libcamera aborts the camera process; use "bcm2835" or "pisp", in lower case|does not load (unknown target "PiSP"; 1 error)
version 3|2s/2.0/3/|2: error: version: 3 is no version that libcamera knows; it refuses the file ("Unrecognised version"); use version 2|does not load on bcm2835 (1 error)
version "abc"|2s/2.0/"abc"/|2: warning: version: "abc" is not a number, so libcamera reads the legacy layout and takes "target" and "algorithms" for|loads on bcm2835 (1 warning)
version 1e999999|2s/2.0/1e999999/|2: warning: version: "1e999999" is not a number, so libcamera reads the legacy layout and takes "target" and "algorithms|loads on bcm2835 (1 warning)
version [2]|2s/2.0/[ 2 ]/|2: warning: version: a list is not a number, so libcamera reads the legacy layout and takes "target" and "algorithms" fo|loads on bcm2835 (1 warning)
version -5|2s/2.0/-5/|2: warning: version: "target" and "algorithms" but version -5, below 2: libcamera reads the legacy layout and takes them|loads on bcm2835 (1 warning)
a second "rpi.sdn"|40a\        { "rpi.sdn": { } },|41: error: algorithms[6]."rpi.sdn": a second block of the algorithm type "sdn" (the first is at line 39); libcamera refu|does not load on bcm2835 (1 error)
nn.awb enabled|140s/false/true/|138: warning: algorithms[7]."rpi.nn.awb": "rpi.nn.awb" is known only to a libcamera built with TensorFlow Lite; others s|loads on bcm2835 (1 warning)
a weight less|212s/ 1,//|210: error: algorithms[8]."rpi.agc".channels[0].metering_modes."centre-weighted".weights: 14 weights, where bcm2835 need|does not load on bcm2835 (1 error)
TABLE
}

group_repair() {
  trailing="$rules/trailing_commas.json"

  case_begin "check --repair names the lines and leaves no note"
  run -- check --repair "$trailing"
  status_is 0
  out_has "$trailing: note: --repair removed the trailing commas on lines 6, 7, 8 and 9"
  [ "$(grep -c ': note: ' "$work/out")" -eq 1 ] || fail "notes besides the repair"
  out_has "$trailing: loads on bcm2835"
  # The note is counted with the findings: none is left out.
  [ "$(wc -l <"$work/out")" -eq 2 ] || fail "lines besides the note and the summary"
  run -- check --repair --json "$trailing"
  status_is 0; out_has '"errors": 0, "warnings": 0, "notes": 1, "omitted": 0'

  case_begin "several trailing commas on one line: each line is named once"
  printf '{\n  "a": [ [ 1, ], ],\n  "b": 2,\n}\n' >"$work/commas.json"
  run -- check --repair "$work/commas.json"
  status_is 0; out_has "$work/commas.json: note: --repair removed the trailing commas on lines 2 and 3"
  run -- convert --to vc4 "$work/commas.json"
  status_is 1; err_has "--repair removes the trailing commas (lines 2 and 3)"

  case_begin "convert without --repair names the line and suggests it"
  run -- convert --to vc4 "$trailing" -o "$work/out.json"
  status_is 1; no_file "$work/out.json"
  err_has "tessaly: $trailing:6: a trailing comma, which libcamera accepts and the tool's library refuses"
  err_has "--repair removes the trailing commas (lines 6, 7, 8 and 9)"

  case_begin "convert --repair removes only the trailing commas"
  run -- convert --repair --library-text --to vc4 "$trailing"
  status_is 0; err_has "tessaly: $trailing: --repair removed the trailing commas on lines 6, 7, 8 and 9"
  out_is_file <(sed -e '6s/4096, }/4096 }/' -e '7s/3,$/3/' -e '8s/} },$/} }/' -e '9s/],$/]/' "$trailing")
  grep -qF '"a comma, then ] or } in a string,]"' "$work/out" || fail "the string changed"

  case_begin "convert --repair on a file without trailing commas says nothing of it"
  run -- convert --repair --to vc4 "$vc4"
  status_is 0; err_lacks "--repair"

  case_begin "write without --repair refuses before the module is asked"
  run -- write --simulate --sim-fast --sim-state "$state" --yes "$trailing"
  status_is 1; err_has "$trailing:6: a trailing comma"; err_lacks "about to store"

  need_emulator
  case_begin "write --repair stores the repaired text"
  run -- write "${sim[@]}" --yes --repair "$trailing"
  status_is 0; err_has "--repair removed the trailing commas on lines 6, 7, 8 and 9"
  "$TESSALY" convert --repair --library-text --to vc4 "$trailing" >"$work/repaired.json" 2>/dev/null
  stored_is "$work/repaired.json"
}

group_convert_check() {
  case_begin "to pisp: the default metering mode of imx290 changes"
  run -- convert --pretty "$OVELIN_TEST_DATA/vc4-v2/imx290.json" -o "$work/imx290.json"
  status_is 0
  err_has "warning: algorithms[5].\"rpi.agc\".metering_modes: the default metering mode changes from \"matrix\" to \"centre-weighted\"; every program that sets no metering mode gets a different picture"
  err_lines_are 1
  line=$(grep -n '"centre-weighted"' "$work/imx290.json" | head -n1 | cut -d: -f1)
  err_has "tessaly: $work/imx290.json:$line: warning:"

  case_begin "a file whose first metering mode is spot"
  sed -e 's/"matrix"/"first"/; s/"spot"/"matrix"/; s/"first"/"spot"/' \
    "$OVELIN_TEST_DATA/vc4-v2/imx290.json" >"$work/spot.json"
  run -- convert "$work/spot.json"
  status_is 0; out_has '"target": "pisp"'
  err_has 'the default metering mode changes from "spot" to "centre-weighted"'; err_lines_are 1

  case_begin "a file whose first metering mode is centre-weighted keeps it: no warning"
  sed -e 's/"matrix"/"first"/; s/"centre-weighted"/"matrix"/; s/"first"/"centre-weighted"/' \
    "$OVELIN_TEST_DATA/vc4-v2/imx290.json" >"$work/centre.json"
  run -- convert "$work/centre.json"
  status_is 0; out_has '"target": "pisp"'; err_empty

  case_begin "to pisp: imx477 keeps its defaults, and the result loads"
  run -- convert "$OVELIN_TEST_DATA/vc4-v2/imx477.json"
  status_is 0; err_empty

  case_begin "legacy imx219 with two \"rpi.dpc\" is refused without --force"
  run -- convert --to vc4 "$OVELIN_TEST_DATA/legacy/imx219.json" -o "$work/imx219.json"
  status_is 1; no_file "$work/imx219.json"
  err_has "repeated keys, which libcamera cannot use"
  err_has "$OVELIN_TEST_DATA/legacy/imx219.json:408: error: \"rpi.dpc\": the key \"rpi.dpc\" appears again (first at line 6)"
  err_has "--force goes on"

  case_begin "with --force it is converted, and the result's fault is shown"
  run -- convert --force --to vc4 "$OVELIN_TEST_DATA/legacy/imx219.json" -o "$work/imx219.json"
  status_is 0
  err_has "a second block of the algorithm type \"dpc\""
  err_has "warning: $work/imx219.json: does not load on bcm2835 (1 error); it is written as the library converted it"
  [ -s "$work/imx219.json" ] || fail "nothing written"

  case_begin "a nested repeated key is refused too, naming both lines"
  run -- convert "$rules/duplicate_key.json"
  status_is 1; out_empty; err_has "duplicate_key.json:9: error: algorithms[0].\"rpi.agc\".metering_modes.spot: the key \"spot\" appears again (first at line 7)"
}

group_write_check() {
  need_emulator
  case_begin "a file that would not load is refused before the question"
  run -- write "${sim[@]}" "$rules/two_dpc.json"
  status_is 1; err_has "two_dpc.json:7: error: algorithms[2].\"rpi.dpc\": a second block"
  err_has "tessaly: $rules/two_dpc.json: does not load on bcm2835 (1 error)"
  err_has "--force stores it all the same"; err_lacks "Continue?"; stored_is "$stored"

  case_begin "with --force it is stored"
  run -- write "${sim[@]}" --yes --force "$rules/two_dpc.json"
  status_is 0; err_has "libcamera:  $rules/two_dpc.json: does not load on bcm2835 (1 error)"
  stored_is "$rules/two_dpc.json"

  case_begin "warnings are shown in the summary"
  run -- write "${sim[@]}" "$rules/not_boolean.json"
  status_is 1; err_has "not_boolean.json:5: warning: algorithms[0].\"rpi.sdn\".enabled: \"True\" is not a boolean"
  err_has "  libcamera:  $rules/not_boolean.json: loads on bcm2835 (1 warning)"; err_has "Continue? [y/N]"
  stored_is "$stored"

  case_begin "checked for the target the file names"
  "$TESSALY" convert "$vc4" -o "$work/pisp.json" 2>/dev/null
  run -- write "${sim[@]}" --yes "$work/pisp.json"
  status_is 0; err_has "libcamera:  $work/pisp.json: loads on pisp"

  case_begin "repeated keys are refused unless --force"
  run -- write "${sim[@]}" --yes "$rules/duplicate_key.json"
  status_is 1; err_has "duplicate_key.json:9: error:"; err_has "(first at line 7)"; stored_is "$stored"
  run -- write "${sim[@]}" --yes --force "$rules/duplicate_key.json"
  status_is 0; stored_is "$rules/duplicate_key.json"

  case_begin "--raw stores without a check"
  run -- write "${sim[@]}" --yes --raw "$rules/two_dpc.json"
  status_is 0; err_has "libcamera:  not checked"; stored_is "$rules/two_dpc.json"
}

run_group
