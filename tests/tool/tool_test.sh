#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The tessaly tool as a user runs it: the binary itself, with the module
# emulator that --simulate preloads, its output, messages and exit codes.
#
#   tool_test.sh GROUP    GROUP: usage, probe, read, write, convert, template, simulate
source "$(dirname "${BASH_SOURCE[0]}")/tool_lib.sh"

printf 'not json {\n' >"$work/broken.json"
printf '{\n  "a": 1,\n  "b": [1, 2,, 3]\n}\n' >"$work/broken-line3.json"

group_usage() {
  for words in --help -h help; do
    case_begin "overview help: $words"
    run -- $words
    status_is 0; out_has "Usage: tessaly COMMAND"; out_has "Exit status:"; out_has "2    the command line is wrong"; err_empty
  done

  # Every command the overview lists; no placeholder of a help text is left
  # unexpanded (they stand for the option lists and the protocol's figures).
  run -- --help
  ! grep -q '%[A-Z_]*%' "$work/out" || fail "the overview holds a placeholder: $(grep -o '%[A-Z_]*%' "$work/out")"
  local commands
  commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z]*\) .*/\1/p' "$work/out")
  [ -n "$commands" ] || fail "the overview lists no command"
  for command in $commands; do
    case_begin "$command --help"
    run -- "$command" --help
    status_is 0; out_has "Usage: tessaly $command"; err_empty
    ! grep -q '%[A-Z_]*%' "$work/out" || fail "placeholder left: $(grep -o '%[A-Z_]*%' "$work/out" | head -1)"
    case_begin "help $command"
    run -- help "$command"
    status_is 0; out_has "Usage: tessaly $command"
  done

  case_begin "module command help names the emulator options and exit codes"
  run -- read --help
  out_has "--simulate"; out_has "--sim-fast"; out_has "--sim-state FILE"; out_has "Exit status:"

  case_begin "version"
  run -- --version
  status_is 0; grep -qE '^tessaly [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "version line: $(cat "$work/out")"

  # A wrong command line: exit 2 and one line on standard error that names
  # the problem and the help to read.
  while IFS='|' read -r args message hint; do
    case_begin "usage error: $args"
    # shellcheck disable=SC2086
    run -- $args
    status_is 2; out_empty; err_lines_are 1; err_has "tessaly: $message"; err_has "(try '$hint')"
  done <<'TABLE'
|no command given|tessaly --help
frobnicate|unknown command 'frobnicate'|tessaly --help
--frobnicate|unknown option '--frobnicate'|tessaly --help
read --bogus|unknown option '--bogus'|tessaly read --help
read -x|unknown option '-x'|tessaly read --help
read --bus|option '--bus' needs a value|tessaly read --help
read --bus x1|invalid bus 'x1' for --bus: give N, i2c-N or /dev/i2c-N|tessaly read --help
read --bus 99999999999|number '99999999999' for --bus is too large|tessaly read --help
read --pretty=yes --bus 1|option '--pretty' takes no value|tessaly read --help
read --bus 1 stray|unexpected argument 'stray'|tessaly read --help
read --sim-state=|option '--sim-state' needs a file name|tessaly read --help
probe --bus 1 --info|option '--info' needs a value|tessaly probe --help
probe --bus 1 --info 3,,4|invalid number '' for --info|tessaly probe --help
probe --bus 1 --info 3,|--info needs a list of indexes|tessaly probe --help
write --bus 1|no file given|tessaly write --help
write --bus 1 a.json b.json|unexpected argument 'b.json'|tessaly write --help
write --bus 1 -|a file from standard input needs --yes|tessaly write --help
convert|no input file given|tessaly convert --help
convert --to vc5 in.json|unknown layout 'vc5' for --to: vc4 or pisp (bcm2835 names vc4)|tessaly convert --help
template extra|unexpected argument 'extra'|tessaly template --help
TABLE

  for command in probe read "write some.json"; do
    case_begin "$command without a bus"
    # shellcheck disable=SC2086
    run -- $command
    status_is 2; err_has "tessaly: no bus given: name the module's bus with --bus N"
  done
}

group_probe() {
  need_emulator
  case_begin "module present"
  run -- probe "${sim[@]}"
  status_is 0; out_has "module: present on /dev/i2c-1 (emulated)"; out_has "version: 0x00010006"; err_empty

  case_begin "version and info words"
  run OVELIN_SIM_VERSION=0x00020001 OVELIN_SIM_INFO=3=0x20,7=9 -- probe "${sim[@]}" --info 3,0x7
  status_is 0; out_has "version: 0x00020001"; out_has "info 3: 0x00000020 (32)"; out_has "info 7: 0x00000009 (9)"

  case_begin "another bus"
  run -- probe "${sim[@]}" --bus 4
  status_is 0; out_has "module: present on /dev/i2c-4 (emulated)"

  case_begin "a module that answers with another identity"
  run OVELIN_SIM_ID=0x31 -- probe "${sim[@]}"
  status_is 1; out_empty; err_has "tessaly: a device answers at 0x0c on i2c-1 but it is not the module (identity 0x31)"
  err_has "to see where it answers: tessaly detect --simulate --sim-fast --sim-state $state"
  current="$current: the command printed"
  paste_into_bash "$(sed -n 's/^.*to see where it answers: //p' "$work/err")" y
  status_is 0; grep -qE '^/dev/i2c-1\* +emulated bus +module, version 0x00010006$' "$work/out" || fail "the bus row: $(cat "$work/out")"

  # A failed identity read is said to be one, with its cause, by every
  # module command: no other device answered, and nothing was changed.
  while IFS='|' read -r env cause; do
    for command in probe "probe --json" read "write --yes $vc4" "export --target pisp -o $work/exported.json"; do
      case_begin "a failed identity read ($env): $command"
      # shellcheck disable=SC2086
      run "$env" -- $command "${sim[@]}"
      local message="reading the module's identity at 0x0c on /dev/i2c-1 (emulated) failed: $cause"
      status_is 1; err_has "tessaly: $message"; err_has "try the same command again"
      err_lacks "not the module"; err_lacks "identity 0x30"; err_lacks "[set_tuning_data]"
      if [ "$command" = "probe --json" ]; then
        [ "$(cat "$work/out")" = "{\"bus\": 1, \"node\": \"/dev/i2c-1\", \"emulated\": true, \"present\": false, \"error\": \"$message\"}" ] ||
          fail "JSON: $(cat "$work/out")"
      else
        out_empty
      fi
      no_file "$work/exported.json"; stored_is "$stored"
    done
  done <<'TABLE'
OVELIN_SIM_FAIL=rdwr=1|Input/output error
OVELIN_SIM_FAIL=select=1|Input/output error
OVELIN_SIM_FAIL=partial=1|the transfer did not complete
TABLE

  case_begin "a failed info read: what was read is shown, the library's lines go to stderr"
  # Combined transfers: the tool's presence check, the gate and the version
  # read, the gate of readInfo, then the info value read as the fifth.
  run OVELIN_SIM_FAIL=rdwr=5 -- probe "${sim[@]}" --info 3
  status_is 1; out_has "version: 0x00010006"; err_has "[get_info] Read failed"
  err_has "tessaly: reading info word 3 failed"
  ! grep -q '^\[' "$work/out" || fail "a library line reached stdout"

  case_begin "a failed version read"
  run OVELIN_SIM_FAIL=select=3 -- probe "${sim[@]}"
  status_is 1; err_has "[read32] Failed to set I2C address"; err_has "[get_version] Read failed"
  err_has "tessaly: reading the version word failed"
  ! grep -q '^\[' "$work/out" || fail "a library line reached stdout"
}

# A missing bus, a forbidden one and one without a module, for each module
# command.
bus_problems() {
  local command=$1; shift
  case_begin "$command: missing bus node"
  run OVELIN_SIM_BUSES=1,5 -- "$command" "${sim[@]}" --bus 2 "$@"
  status_is 1; out_empty; err_has "tessaly: /dev/i2c-2 does not exist"
  err_has "I2C bus nodes you may use: /dev/i2c-1, /dev/i2c-5"

  case_begin "$command: forbidden bus node"
  run OVELIN_SIM_BUSES=1 OVELIN_SIM_FORBIDDEN_BUSES=3 -- "$command" "${sim[@]}" --bus 3 "$@"
  status_is 1; out_empty; err_has "tessaly: no permission to open /dev/i2c-3"
  err_has "I2C bus nodes you may not open: /dev/i2c-3"; err_has "run as root"

  case_begin "$command: no module on the bus"
  run OVELIN_SIM_BUSES=1 OVELIN_SIM_EMPTY_BUSES=2 -- "$command" "${sim[@]}" --bus 2 "$@"
  status_is 1; out_empty; err_has "tessaly: no module answers at address 0x0c on /dev/i2c-2"
}

group_read() {
  need_emulator
  case_begin "to a pipe"
  run -- read "${sim[@]}"
  status_is 0; out_is_file "$stored"; err_empty

  case_begin "into a file, replacing it"
  echo old >"$work/read.json"
  run -- read "${sim[@]}" -o "$work/read.json"
  status_is 0; out_empty; err_empty; same_file "$work/read.json" "$stored"; no_temp_in "$work"

  case_begin "indented"
  run -- read "${sim[@]}" --pretty -o "$work/pretty.json"
  status_is 0; same_tokens "$work/pretty.json" "$stored"; same_tree "$work/pretty.json" "$stored"
  [ "$(tail -c 1 "$work/pretty.json" | od -An -c | tr -d ' ')" = '\n' ] || fail "no line feed at the end"

  case_begin "nothing stored"
  echo old >"$work/keep.json"
  run OVELIN_SIM_SIZE=0xFFFFFFFF -- read "${sim[@]}" -o "$work/keep.json"
  status_is 1; out_empty; err_has "[get_tuning_data] Failed to get data: empty."
  err_has "tessaly: the module stores no tuning file"
  [ "$(cat "$work/keep.json")" = old ] || fail "the output file was changed"; no_temp_in "$work"

  # Transfers 1 and 2 check the module, 3 is the identity before the
  # download, 4 its size read, 5 on its blocks.
  case_begin "a transfer that fails mid-way leaves no output file, and says which block failed and why"
  rm -f "$state"; "$TESSALY" probe "${sim[@]}" >/dev/null 2>&1 </dev/null   # what a fresh module stores
  local blocks=$(( ($(wc -c <"$state") + 63) / 64 ))
  run OVELIN_SIM_FAIL=rdwr=10 -- read "${sim[@]}" -o "$work/partial.json"
  status_is 1; err_has "[get_tuning_data] Read failed, Length: 320"
  err_has "tessaly: reading the tuning file from /dev/i2c-1 (emulated) failed: reading block 6 of $blocks failed: Input/output error"
  err_has "  the module keeps what it stores; a failed transfer can be passing: try the same command again"
  no_file "$work/partial.json"; no_temp_in "$work"

  case_begin "a stored text that inflates to nothing is said to be that"
  printf '\x78\x9c\x03\x00\x00\x00\x00\x01' >"$state"
  run -- read "${sim[@]}"
  status_is 1; out_empty
  err_has "tessaly: the data that the module stores inflates to an empty text, which is no tuning file"

  case_begin "data that does not inflate"
  run OVELIN_SIM_SIZE=100 -- read "${sim[@]}" -o "$work/cut.json"
  status_is 1; out_empty
  err_has "tessaly: the data that the module stores does not inflate: Exception during zlib decompression: (-5)"
  no_file "$work/cut.json"

  case_begin "an unwritable output file fails before the module is read"
  run OVELIN_SIM_TRANSCRIPT="$work/transcript" -- read "${sim[@]}" -o "$work/no/such/dir/x.json"
  status_is 1; err_lines_are 1; err_has "tessaly: cannot write '$work/no/such/dir/x.json': No such file or directory"
  ! grep -q . "$work/transcript" 2>/dev/null || fail "the module was talked to"

  case_begin "stored text that is no JSON is read as it is, also with --pretty"
  printf 'plain text' >"$work/plain.txt"
  "$TESSALY" write "${sim[@]}" --raw --yes "$work/plain.txt" >/dev/null 2>&1 </dev/null
  run -- read "${sim[@]}" --pretty
  status_is 0; out_is_file "$work/plain.txt"; err_has "tessaly: warning: the stored text:1: not JSON: "

  bus_problems read
}

group_write() {
  need_emulator
  "$TESSALY" convert "$stored" -o "$work/pisp.json" || { echo "FAIL [$group] the pisp fixture: convert failed"; exit 1; }

  case_begin "stored after --yes"
  run -- write "${sim[@]}" --yes "$work/pisp.json"
  status_is 0; out_empty
  err_has "tessaly: about to store '$work/pisp.json' on the module at 0x0c on /dev/i2c-1 (emulated)"
  err_has "compressed: "; err_has "duration:   about "
  err_has "[set_tuning_data] Write update flag."; err_has "[set_tuning_data] Firmware update successful."
  err_has "tessaly: the module stored '$work/pisp.json'"
  err_lacks "Continue?"; err_lacks "stored: "   # no progress without a terminal
  stored_is "$work/pisp.json"

  case_begin "the sizes shown are those of the text and of its compressed form"
  run -- write "${sim[@]}" --yes "$vc4"
  err_has "text:       $(wc -c <"$vc4") bytes, JSON, layout vc4"

  case_begin "confirmed with y"
  printf 'y\n' >"$work/yes"
  run_with_input "$work/yes" -- write "${sim[@]}" "$vc4"
  status_is 0; err_has "Continue? [y/N]"; stored_is "$vc4"

  for answer in "" "n" "no" "yess"; do
    case_begin "declined with '$answer'"
    printf '%s\n' "$answer" >"$work/answer"
    run_with_input "$work/answer" -- write "${sim[@]}" "$vc4"
    status_is 1; err_has "Continue? [y/N]"; err_has "tessaly: not confirmed; nothing was written"
    err_lacks "[set_tuning_data]"; stored_is "$stored"
  done

  case_begin "the end of the input is a no"
  run -- write "${sim[@]}" "$vc4"
  status_is 1; err_has "tessaly: not confirmed; nothing was written"; stored_is "$stored"

  case_begin "from standard input"
  run_with_input "$vc4" -- write "${sim[@]}" --yes -
  status_is 0; err_has "about to store standard input"; stored_is "$vc4"

  case_begin "no JSON: refused with the parser's line"
  run -- write "${sim[@]}" --yes "$work/broken-line3.json"
  status_is 1; err_has "tessaly: $work/broken-line3.json:3: not JSON: "; err_lacks "--raw"
  err_lacks "[set_tuning_data]"; stored_is "$stored"

  case_begin "no JSON, stored with --raw"
  run -- write "${sim[@]}" --yes --raw "$work/broken.json"
  status_is 0; err_has "raw text, not checked"; stored_is "$work/broken.json"

  # A text that the module could not give back as a tuning file is refused
  # before anything is sent, with or without --raw.
  printf '' >"$work/empty.txt"; printf ' \n\t\r\n' >"$work/blank.txt"
  for file in empty blank; do
    for raw in "" --raw; do
      case_begin "refused before anything is sent: the $file text ${raw:-checked}"
      rm -f "$work/transcript"
      # shellcheck disable=SC2086
      run OVELIN_SIM_TRANSCRIPT="$work/transcript" -- write "${sim[@]}" --yes $raw "$work/$file.txt"
      status_is 1; out_empty
      err_has "tessaly: '$work/$file.txt' $([ $file = empty ] && echo "is empty" || echo "holds only blanks"), which the module could not give back as a tuning file"
      err_has "  nothing was written to the module"
      ! grep -qE '^(select|rdwr|write) ' "$work/transcript" 2>/dev/null || fail "the module was talked to"
      stored_is "$stored"
    done
  done
  case_begin "refused before anything is sent: an empty standard input"
  run -- write "${sim[@]}" --yes --raw -
  status_is 1; err_has "tessaly: standard input is empty, which the module could not give back as a tuning file"

  case_begin "a file that cannot be read"
  run -- write "${sim[@]}" --yes "$work/missing.json"
  status_is 1; err_lines_are 1; err_has "tessaly: cannot open '$work/missing.json': No such file or directory"

  # A failed update: the library's line, the tool's verdict naming the step,
  # exit 1, and the module keeps what it stored. No backup, so that the
  # fault counts fall on the update's exchanges.
  while IFS='|' read -r env libline verdict; do
    case_begin "failed update: $env"
    # shellcheck disable=SC2086
    run $env -- write "${sim[@]}" --yes --no-backup "$vc4"
    status_is 1; out_empty; err_has "$libline"; err_has "tessaly: storing '$vc4' failed: $verdict"
    err_has "  the module may still hold its previous tuning file; to see what it stores: tessaly read --simulate --sim-fast --sim-state $state"
    stored_is "$stored"
  done <<'TABLE'
OVELIN_SIM_STATUS=2 OVELIN_SIM_DETAIL=7|[set_tuning_data] Firmware verification failed. val: 7|the module found that the data does not match its checksum
OVELIN_SIM_CAPACITY=100|[set_tuning_data] Firmware too large. val: |the module has no room for the data
OVELIN_SIM_STATUS=1,1|[set_tuning_data] Firmware update failed.|the module gave no verdict within 10.0 s
OVELIN_SIM_FAIL=write=1|[set_tuning_data] Write update flag error, ret: -1|opening the update failed
OVELIN_SIM_FAIL=write=2|[set_tuning_data] Write checksum error, ret: -1|sending the checksum failed
OVELIN_SIM_FAIL=rdwr=20|[set_tuning_data] Write firmware data failed, ret: -1, block: |sending the data frames failed
TABLE

  case_begin "a late verdict after one poll"
  run OVELIN_SIM_STATUS=1,0 -- write "${sim[@]}" --yes "$vc4"
  status_is 0; err_has "[set_tuning_data] flag: 1"; stored_is "$vc4"

  bus_problems write --yes "$vc4"
}

group_convert() {
  case_begin "legacy to pisp, through both conversions: the library's text"
  run -- convert --library-text "$legacy"
  status_is 0; out_has '{"version":"2","target":"pisp","algorithms":['
  # The legacy file's "rpi.focus" block, which libcamera skips, is named.
  err_has '<stdout>:1: warning: algorithms[10]."rpi.focus": no algorithm is called "rpi.focus"'; err_lines_are 1
  cp "$work/out" "$work/legacy-pisp-library.json"
  "$TESSALY" convert --library-text --to vc4 "$legacy" | "$TESSALY" convert --library-text --to pisp - >"$work/two-steps.json"
  same_file "$work/legacy-pisp-library.json" "$work/two-steps.json"

  case_begin "legacy to pisp, typed as libcamera's own files"
  run -- convert "$legacy"
  status_is 0; out_has '    "version": 2,'; out_has '    "target": "pisp",'
  out_has '"shutter": [ 100, 10000, 30000, 60000, 66666 ],'; out_has '"bound": "LOWER",'
  # The finding names the line of the text that is written.
  err_has "<stdout>:$(grep -n '"rpi.focus"' "$work/out" | cut -d: -f1): warning: algorithms[10].\"rpi.focus\""; err_lines_are 1
  same_tree "$work/out" "$work/legacy-pisp-library.json"
  cp "$work/out" "$work/legacy-pisp.json"
  "$TESSALY" convert --to vc4 "$legacy" | "$TESSALY" convert --to pisp - >"$work/two-steps.json"
  same_file "$work/legacy-pisp.json" "$work/two-steps.json"

  case_begin "legacy to vc4"
  run -- convert --to vc4 "$legacy" -o "$work/legacy-vc4.json"
  status_is 0; out_empty; grep -qF '    "target": "bcm2835",' "$work/legacy-vc4.json" || fail "not the vc4 layout"
  run -- convert --library-text --to vc4 "$legacy"
  same_tree "$work/legacy-vc4.json" "$work/out"

  case_begin "--to bcm2835 names the vc4 layout, as check --target does"
  run -- convert --to bcm2835 "$legacy"
  status_is 0; out_is_file "$work/legacy-vc4.json"

  case_begin "vc4 to pisp: --pretty indents the library's text; the typed text is indented already"
  run -- convert --library-text --to pisp "$vc4"
  cp "$work/out" "$work/compact.json"
  run -- convert --library-text --pretty "$vc4"
  status_is 0; out_has '"target": "pisp",'; out_has '"black_level": "4096"'; same_tokens "$work/out" "$work/compact.json"
  run -- convert --to pisp "$vc4"
  cp "$work/out" "$work/typed.json"
  run -- convert --pretty --to pisp "$vc4"
  status_is 0; out_is_file "$work/typed.json"; same_tree "$work/typed.json" "$work/compact.json"

  # Typed or not, a file that has the layout keeps its tree; the library's
  # text is the file itself.
  while IFS='|' read -r to file layout; do
    case_begin "already $to: $file"
    run -- convert --to "$to" "$work/$file"
    status_is 0; out_is_file "$work/$file"; err_has "has the $layout layout already; its tree is written unchanged"
    run -- convert --library-text --to "$to" "$work/$file"
    status_is 0; out_is_file "$work/$file"
  done <<TABLE
vc4|legacy-vc4.json|vc4
pisp|legacy-pisp.json|pisp
TABLE

  case_begin "pisp does not go back to vc4"
  run -- convert --to vc4 "$work/legacy-pisp.json" -o "$work/back.json"
  status_is 1; err_has "has the pisp layout, which does not convert to vc4"; no_file "$work/back.json"
  err_has "convert the vc4 or legacy file that it was made from instead"

  case_begin "no JSON: the parser's line, no output file"
  run -- convert "$work/broken-line3.json" -o "$work/out.json"
  status_is 1; out_empty; err_lines_are 2; err_has "tessaly: $work/broken-line3.json:3: not JSON: "
  err_has "  the tool's library reads JSON only; correct the text here"
  no_file "$work/out.json"; no_temp_in "$work"

  case_begin "a top level that is no object"
  printf '[1, 2]' >"$work/array.json"
  run -- convert "$work/array.json"
  status_is 1; err_has "is no tuning file: its top level is not a JSON object"

  # Texts the library does not convert: each is named in the file's own
  # terms, with what to do, and none of the library's words reach the user.
  while IFS='|' read -r name to text first second; do
    case_begin "does not convert to $to: $name"
    printf '%b' "$text" >"$work/faulty.json"
    run -- convert --to "$to" "$work/faulty.json" -o "$work/converted.json"
    status_is 1; out_empty; no_file "$work/converted.json"; err_lines_are 2
    err_has "tessaly: ${first//FILE/$work/faulty.json}"; err_has "  ${second//FILE/$work/faulty.json}"
    err_lacks "No such node"; err_lacks "conversion of data"; err_lacks "target ''"
  done <<'TABLE'
no target|pisp|{"version": 2, "algorithms": []}|cannot convert FILE to pisp: it has version 2 but names no "target", so libcamera takes it for "bcm2835" (vc4)|add "target": "bcm2835" at its top level, then convert it again
no target|vc4|{"version": 2, "algorithms": []}|cannot convert FILE to vc4: it has version 2 but names no "target"|add "target": "bcm2835" at its top level; it then has the vc4 layout and needs no conversion
no algorithms|pisp|{"version": 2, "target": "bcm2835"}|cannot convert FILE to pisp:|FILE: error: no "algorithms"; the pisp conversion converts the blocks listed there: add "algorithms": [
a table value that is no number|pisp|{"version": 2,\n"target": "bcm2835", "algorithms": [ {\n"rpi.alsc": { "calibrations_Cr": [ { "ct": 3000, "table": [ 1, "abc", 3 ] } ] } } ] }|cannot convert FILE to pisp:|FILE:3: error: algorithms[0]."rpi.alsc".calibrations_Cr[0].table[1]: "abc" is no number that the pisp conversion can read; it resamples the whole grid
an array in a legacy grid|pisp|{"rpi.alsc": {\n"luminance_lut": [ 1,\n[ 2 ] ] } }|cannot convert FILE to pisp:|FILE:3: error: "rpi.alsc".luminance_lut[1]: a list is no number that the pisp conversion can read
a short legacy grid|pisp|{"rpi.alsc": {\n"luminance_lut": [ 1, 2, 3 ] } }|cannot convert FILE to pisp:|FILE:2: error: "rpi.alsc".luminance_lut: 3 values, where bcm2835 needs 192; the pisp conversion resamples the 16 x 12 grid of a vc4 file; give 192 values
a calibration without ct|pisp|{"rpi.alsc": { "calibrations_Cb": [ { "table": [ 1 ] } ] } }|cannot convert FILE to pisp:|FILE:1: error: "rpi.alsc".calibrations_Cb[0]: a calibration without "ct"; the pisp conversion needs the "ct" and the "table" of every calibration
a calibration without table|pisp|{"version": 2, "target": "bcm2835", "algorithms": [ { "rpi.alsc": {\n"calibrations_Cr": [\n{ "ct": 3000 } ] } } ] }|cannot convert FILE to pisp:|FILE:3: error: algorithms[0]."rpi.alsc".calibrations_Cr[0]: a calibration without "table"
a miscased target|pisp|{"version": 2, "target": "PiSP", "algorithms": []}|cannot convert FILE to pisp:|FILE: error: target: unknown target "PiSP"; libcamera aborts the camera process; use "bcm2835" or "pisp", in lower case
a miscased target|vc4|{"version": 2, "target": "PiSP", "algorithms": []}|cannot convert FILE to vc4:|FILE: error: target: unknown target "PiSP"
TABLE

  case_begin "a missing input file"
  run -- convert "$work/missing.json"
  status_is 1; err_has "tessaly: cannot open '$work/missing.json': No such file or directory"

  case_begin "an unwritable output file"
  run -- convert "$legacy" -o "$work/no/dir/x.json"
  status_is 1; err_has "tessaly: cannot write '$work/no/dir/x.json'"
}

group_template() {
  case_begin "template"
  run -- template
  status_is 0; err_empty; out_has '"rpi.dpc"'; out_has '"rpi.denoise"'
  cp "$work/out" "$work/template.json"
  "$TESSALY" convert --to vc4 "$work/template.json" >/dev/null 2>&1 || fail "the template is no legacy tuning file"

  case_begin "template: the library's text, compact and indented"
  run -- template --library-text -o "$work/template-library.json"
  status_is 0; out_empty; same_tree "$work/template-library.json" "$work/template.json"
  same_file "$work/template-library.json" "$OVELIN_TEST_DATA/../../src/tuning/pisp_template.json"
  run -- template --library-text --pretty -o "$work/template-pretty.json"
  status_is 0; out_empty; same_tokens "$work/template-pretty.json" "$work/template-library.json"
}

group_simulate() {
  need_emulator
  case_begin "the default state file, fresh"
  run -- read --sim-fast
  status_is 0; out_is_file "$stored"
  [ -f "$XDG_STATE_HOME/tessaly/sim-module.state" ] || fail "no state file under XDG_STATE_HOME"

  case_begin "the state file keeps what was stored, for each state file apart"
  run -- write "${sim[@]}" --yes "$vc4"
  status_is 0
  run -- read "${sim[@]}"
  out_is_file "$vc4"
  run -- read --sim-fast --sim-state "$work/other.state"
  out_is_file "$stored"

  case_begin "TESSALY_SIMULATE, with real pacing"
  run TESSALY_SIMULATE=1 -- probe --sim-state "$state"
  status_is 0; out_has "module: present on /dev/i2c-1 (emulated)"

  case_begin "an emulator that is not there"
  run TESSALY_SIM_LIBRARY="$work/none.so" -- probe "${sim[@]}"
  status_is 1; err_has "the module emulator named by TESSALY_SIM_LIBRARY does not exist: $work/none.so"

  case_begin "an emulator that does not load: nothing runs without it"
  mkdir -p "$work/bogus"
  echo "not a shared object" >"$work/bogus/libovelin_i2c_sim.so"
  run TESSALY_SIM_LIBRARY="$work/bogus/libovelin_i2c_sim.so" -- probe "${sim[@]}"
  status_is 1; out_empty; err_has "tessaly: the module emulator was not loaded"

  case_begin "progress on a terminal"
  if script -qec true /dev/null </dev/null >/dev/null 2>&1; then
    script -qec "'$TESSALY' write --sim-fast --sim-state '$state' --yes '$vc4'" /dev/null </dev/null >"$work/err" 2>&1
    status=$?
    status_is 0; err_has "stored: "
    script -qec "'$TESSALY' read --sim-fast --sim-state '$state' -o '$work/tty.json'" /dev/null </dev/null >"$work/err" 2>&1
    status=$?
    status_is 0; err_has "read "; err_has " blocks ("; same_file "$work/tty.json" "$vc4"
  else
    echo "no pseudo-terminal here; the progress case is left out"
  fi
}

run_group
