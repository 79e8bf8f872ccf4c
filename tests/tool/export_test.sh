#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The commands that bring the module's tuning file to the board's libcamera
# (export), find the module (detect, the bus names, probe --json), and the
# manual page and bash completion that follow the tool's help.
#
#   export_test.sh GROUP    GROUP: export, detect, bus, manpage, completion
source "$(dirname "${BASH_SOURCE[0]}")/tool_lib.sh"

# A device tree that names a board: device_tree DIR MODEL COMPATIBLE...
device_tree() {
  local dir=$1 model=$2; shift 2
  mkdir -p "$dir"
  printf '%s\0' "$@" >"$dir/compatible"
  printf '%s\0' "$model" >"$dir/model"
}
device_tree "$work/dt/pi5" "Raspberry Pi 5 Model B Rev 1.0" raspberrypi,5-model-b brcm,bcm2712
device_tree "$work/dt/pi4" "Raspberry Pi 4 Model B Rev 1.4" raspberrypi,4-model-b brcm,bcm2711
device_tree "$work/dt/pi3" "Raspberry Pi 3 Model B Plus Rev 1.3" raspberrypi,3-model-b-plus brcm,bcm2837
device_tree "$work/dt/pc" "QEMU Virtual Machine" linux,dummy-virt
# A board without a device tree: the variable names a file that is missing.
nodt="$work/dt/none/compatible"

# The value of the top-level "target" of a JSON file.
target_of() { grep -o '"target" *: *"[a-z0-9]*"' "$1" | head -n 1 | sed 's/.*"\([a-z0-9]*\)"$/\1/'; }

# Stores FILE on the emulated module, as it is.
store() { "$TESSALY" write "${sim[@]}" --raw --yes "$1" >/dev/null 2>&1 </dev/null || fail "storing $1 failed"; }

group_export() {
  need_emulator
  # Each board family gets its pipeline; the file lands in the current folder
  # under its default name, and the lines that say how to use it name its
  # absolute path.
  while IFS='|' read -r board target model; do
    case_begin "export on a $board board"
    mkdir -p "$work/cwd-$board"
    cd "$work/cwd-$board" && run TESSALY_DEVICE_TREE="$work/dt/$board/compatible" -- export "${sim[@]}"; cd "$work"
    local file="$work/cwd-$board/tessaly-$target.json"
    status_is 0; err_has "tessaly: board: $model, pipeline $target"
    [ -f "$file" ] || { fail "$file was not written"; continue; }
    [ "$(target_of "$file")" = "$target" ] || fail "the file's target is $(target_of "$file"), expected $target"
    out_has "wrote $file for the $target pipeline"
    out_has "LIBCAMERA_RPI_TUNING_FILE=$file rpicam-hello"
    out_has "rpicam-still --tuning-file $file"
    out_has "Picamera2(tuning=\"$file\")"
    err_has "tessaly-$target.json: loads on $target"
    no_temp_in "$work/cwd-$board"
    "$TESSALY" check --target "$target" "$file" >/dev/null 2>&1 || fail "check does not pass $file for $target"
  done <<'TABLE'
pi5|pisp|Raspberry Pi 5 Model B Rev 1.0
pi4|bcm2835|Raspberry Pi 4 Model B Rev 1.4
pi3|bcm2835|Raspberry Pi 3 Model B Plus Rev 1.3
TABLE

  case_begin "a vc4 module file goes to bcm2835 unchanged"
  run TESSALY_DEVICE_TREE="$work/dt/pi4/compatible" -- export "${sim[@]}" -o "$work/vc4.json"
  status_is 0; same_tree "$work/vc4.json" "$stored"; err_has "has the vc4 layout already"
  run TESSALY_DEVICE_TREE="$work/dt/pi4/compatible" -- export "${sim[@]}" --library-text -o "$work/vc4.json"
  status_is 0; same_file "$work/vc4.json" "$stored"

  case_begin "a legacy module file is converted to version 2"
  store "$legacy"
  run -- export "${sim[@]}" --target bcm2835 -o "$work/from-legacy.json"
  status_is 0; [ "$(target_of "$work/from-legacy.json")" = bcm2835 ] || fail "no bcm2835 target"
  grep -q '"version"' "$work/from-legacy.json" || fail "no version member"
  stored_is "$legacy"

  # A machine that is not a Raspberry Pi asks for the pipeline, before the
  # module is talked to.
  for tree in "$work/dt/pc/compatible" "$nodt"; do
    case_begin "no Raspberry Pi ($tree)"
    run TESSALY_DEVICE_TREE="$tree" OVELIN_SIM_TRANSCRIPT="$work/transcript" -- export "${sim[@]}" -o "$work/x.json"
    status_is 2; out_empty; err_has "name the pipeline with --target bcm2835|pisp"
    err_has "--sim-board pi5|pi4|pi3|pi2|pi1|none"
    no_file "$work/x.json"
    ! grep -q 'select' "$work/transcript" 2>/dev/null || fail "the module was talked to"
    rm -f "$work/transcript"
  done

  # What libcamera would not load is shown and not written, unless --force:
  # the repeated "rpi.dpc" of the legacy imx219.json, stopped before the
  # conversion, and then, in the conversion, two blocks of one type; and a
  # vc4 file whose metering weights are too few.
  printf '{\n  "version": 2.0,\n  "target": "bcm2835",\n  "algorithms": [\n    { "rpi.agc": { "y_target": [ 0, 0.16 ], "metering_modes": { "centre-weighted": { "weights": [ 1, 2, 3 ] } } } }\n  ]\n}\n' \
    >"$work/few-weights.json"
  while IFS='|' read -r fixture refusal error; do
    fixture=${fixture//DATA/$OVELIN_TEST_DATA}; fixture=${fixture//WORK/$work}
    case_begin "does not load: $fixture"
    store "$fixture"
    run -- export "${sim[@]}" --target bcm2835 -o "$work/refused.json"
    status_is 1; out_empty; no_file "$work/refused.json"; no_temp_in "$work"; err_has "$refusal"
    current="--force writes it: $fixture"   # the module keeps the fixture
    run -- export "${sim[@]}" --target bcm2835 -o "$work/refused.json" --force
    status_is 0; err_has "$error"; err_has "refused.json: does not load on bcm2835 (1 error"
    out_has "wrote $work/refused.json"
    "$TESSALY" check "$work/refused.json" >/dev/null 2>&1 && fail "check passes the forced file"
    rm -f "$work/refused.json"
  done <<'TABLE'
DATA/legacy/imx219.json|the module's tuning file has repeated keys, which libcamera cannot use|a second block of the algorithm type "dpc"
WORK/few-weights.json|the exported file would not load on bcm2835; nothing was written|3 weights, where bcm2835 needs 15
TABLE

  # A trailing comma, which libcamera accepts and the library refuses.
  case_begin "a stored trailing comma: named, and removed with --repair"
  printf '{\n  "version": 2.0,\n  "target": "bcm2835",\n  "algorithms": [\n    { "rpi.black_level": { "black_level": 4096 } },\n  ]\n}\n' \
    >"$work/comma.json"
  store "$work/comma.json"
  run -- export "${sim[@]}" --target bcm2835 -o "$work/comma-out.json"
  status_is 1; no_file "$work/comma-out.json"
  err_has "the module's tuning file:5: a trailing comma, which libcamera accepts"; err_has "--repair removes"
  current="--repair"
  run -- export "${sim[@]}" --target bcm2835 -o "$work/comma-out.json" --repair --library-text
  status_is 0; err_has "--repair"
  sed '5s/,$//' "$work/comma.json" >"$work/comma-repaired.json"
  same_file "$work/comma-out.json" "$work/comma-repaired.json"
  run -- export "${sim[@]}" --target bcm2835 -o "$work/comma-out.json" --repair
  status_is 0; same_tree "$work/comma-out.json" "$work/comma-repaired.json"
  "$TESSALY" check "$work/comma-out.json" >/dev/null 2>&1 || fail "check does not pass the repaired file"

  case_begin "the default metering mode that the pisp conversion changes is named"
  store "$OVELIN_TEST_DATA/vc4-v2/imx290.json"
  run -- export "${sim[@]}" --target pisp -o "$work/imx290.json"
  status_is 0; err_has 'the default metering mode changes from "matrix" to "centre-weighted"'
  err_has "imx290.json: loads on pisp (1 warning)"

  case_begin "the Pi 5 HDR modes that the stored file lacks are named, and --add-hdr-modes adds them"
  store "$stored"
  run -- export "${sim[@]}" --target pisp -o "$work/hdr.json"
  status_is 0
  err_has "hdr.json:$(grep -n '"rpi.hdr"' "$work/hdr.json" | cut -d: -f1): warning: algorithms[11].\"rpi.hdr\": no HDR modes \"SingleExposure\", \"MultiExposure\" and \"Night\""
  err_has "hdr.json: loads on pisp (1 warning)"
  err_has "(--add-hdr-modes of 'tessaly convert' or 'tessaly export' adds the built-in template's)"
  run -- export "${sim[@]}" --target pisp --add-hdr-modes -o "$work/hdr.json"
  status_is 0; err_has "--add-hdr-modes added \"Off\", \"SingleExposure\", \"MultiExposure\" and \"Night\""
  err_has "hdr.json: loads on pisp (1 warning)"; err_lacks "no HDR mode"; err_has "Night.cadence[0]: channel 3"
  grep -q '"Night"' "$work/hdr.json" || fail "no Night mode in the exported file"
  run -- export "${sim[@]}" --target bcm2835 --add-hdr-modes -o "$work/vc4-hdr.json"
  status_is 2; no_file "$work/vc4-hdr.json"; err_has "--add-hdr-modes adds the HDR modes of pisp, and the export is for bcm2835"

  case_begin "--target vc4 names the bcm2835 pipeline"
  run TESSALY_DEVICE_TREE="$work/dt/pi5/compatible" -- export "${sim[@]}" --target vc4 -o "$work/t.json"
  status_is 0; [ "$(target_of "$work/t.json")" = bcm2835 ] || fail "the file's target is $(target_of "$work/t.json")"
  out_has "for the bcm2835 pipeline"

  # A device tree whose files are folders: the file that could not be read
  # is named, and the SoC family alone names the board where "compatible"
  # was read.
  device_tree "$work/dt/odd" "" raspberrypi,5-model-b brcm,bcm2712
  rm -f "$work/dt/odd/model"; mkdir "$work/dt/odd/model"
  case_begin "a device tree whose model is a folder"
  run TESSALY_DEVICE_TREE="$work/dt/odd/compatible" -- export "${sim[@]}" -o "$work/odd.json"
  status_is 0; err_lacks "basic_filebuf"
  err_has "tessaly: warning: cannot read $work/dt/odd/model: Is a directory; the board is named after its SoC alone"
  err_has "tessaly: board: Raspberry Pi 5, Pi 500 or Compute Module 5, pipeline pisp"
  [ "$(target_of "$work/odd.json")" = pisp ] || fail "the file's target is $(target_of "$work/odd.json")"
  case_begin "a device tree whose compatible is a folder"
  mkdir -p "$work/dt/folder/compatible"
  run TESSALY_DEVICE_TREE="$work/dt/folder/compatible" -- export "${sim[@]}" -o "$work/folder.json"
  status_is 2; err_lacks "basic_filebuf"; no_file "$work/folder.json"
  err_has "tessaly: warning: cannot read $work/dt/folder/compatible: Is a directory; the board's SoC is not known from it"
  err_has "name the pipeline with --target bcm2835|pisp"

  # An emulated board's name is checked where it was given.
  case_begin "an unknown board in OVELIN_SIM_BOARD"
  run OVELIN_SIM_BOARD=pi9 -- export "${sim[@]}" -o "$work/pi9.json"
  status_is 2; no_file "$work/pi9.json"
  err_has "tessaly: unknown board 'pi9' in OVELIN_SIM_BOARD: pi5|pi4|pi3|pi2|pi1|none"; err_lacks "for --sim-board"

  case_begin "--target wins over the board"
  run TESSALY_DEVICE_TREE="$work/dt/pi5/compatible" -- export "${sim[@]}" --target bcm2835 -o "$work/t.json"
  status_is 0; [ "$(target_of "$work/t.json")" = bcm2835 ] || fail "--target was not taken"

  # The emulated board: --sim-board, else OVELIN_SIM_BOARD, else the device tree.
  while IFS='|' read -r env args target; do
    case_begin "emulated board: $env $args"
    rm -f "$work/sb.json"
    # shellcheck disable=SC2086
    run TESSALY_DEVICE_TREE="$work/dt/pc/compatible" $env -- export "${sim[@]}" $args -o "$work/sb.json"
    if [ "$target" = ask ]; then
      status_is 2; no_file "$work/sb.json"; err_has "name the pipeline with --target"
    else
      status_is 0; [ "$(target_of "$work/sb.json")" = "$target" ] || fail "target $(target_of "$work/sb.json")"
    fi
  done <<'TABLE'
X=1|--sim-board pi5|pisp
X=1|--sim-board pi4|bcm2835
X=1|--sim-board pi1|bcm2835
OVELIN_SIM_BOARD=pi5||pisp
OVELIN_SIM_BOARD=pi5|--sim-board pi3|bcm2835
X=1|--sim-board none|ask
OVELIN_SIM_BOARD=none||ask
TABLE

  case_begin "OVELIN_SIM_BOARD is not read on hardware"
  run TESSALY_DEVICE_TREE="$work/dt/pc/compatible" OVELIN_SIM_BOARD=pi5 -- export --bus 1 -o "$work/hw.json"
  status_is 2; err_has "name the pipeline with --target"

  # The stock files are never written, whichever way the path leads there,
  # as packaged and as a libcamera built from source keeps them.
  ln -s /usr/share "$work/share-link"
  ln -s /usr/share/libcamera/ipa/rpi/pisp/imx477.json "$work/stock-link.json"
  ln -s /usr/local/share/libcamera "$work/local-link"
  while IFS='|' read -r path; do
    path=${path//WORK/$work}
    case_begin "refuses the stock path $path"
    run OVELIN_SIM_TRANSCRIPT="$work/transcript" -- export "${sim[@]}" --target pisp -o "$path"
    status_is 1; out_empty; err_has "refusing to write /usr/"; err_has "/share/libcamera"; err_has "stay as they are"
    ! grep -q 'select' "$work/transcript" 2>/dev/null || fail "the module was talked to"
    rm -f "$work/transcript"
  done <<'TABLE'
/usr/share/libcamera/ipa/rpi/pisp/imx477.json
/usr/share/libcamera
/usr/share/../share/libcamera/ipa/rpi/vc4/imx477.json
WORK/share-link/libcamera/ipa/rpi/vc4/imx477.json
WORK/stock-link.json
/usr/local/share/libcamera/ipa/rpi/pisp/imx477.json
/usr/local/share/libcamera
/usr/local/../local/share/libcamera/ipa/rpi/vc4/imx477.json
WORK/local-link/ipa/rpi/pisp/imx708.json
TABLE
  [ -L "$work/stock-link.json" ] || fail "the link to the stock file was replaced"

  # The lines name the file where it is now, quoted for the shell and for
  # Python, whether -o is relative, has odd characters or is a link.
  mkdir -p "$work/odd dir/real"
  echo old >"$work/odd dir/real/target.json"
  ln -s "real/target.json" "$work/odd dir/link.json"
  while IFS='|' read -r cwd output shown; do
    cwd=${cwd//WORK/$work}; shown=${shown//WORK/$work}
    case_begin "the usage lines for -o $output"
    cd "$cwd" && run -- export "${sim[@]}" --target pisp -o "$output"; cd "$work"
    status_is 0
    local written
    written=$(sed -n 's/^wrote \(.*\) for the pisp pipeline$/\1/p' "$work/out")
    [ -f "$written" ] && [ "$(target_of "$written")" = pisp ] || fail "'$written' is not the exported file"
    out_has "LIBCAMERA_RPI_TUNING_FILE=$shown rpicam-hello"
    out_has "rpicam-still --tuning-file $shown -o picture.jpg"
  done <<'TABLE'
WORK/odd dir|./real/../real/plain.json|'WORK/odd dir/real/plain.json'
WORK/odd dir|link.json|'WORK/odd dir/real/target.json'
TABLE
  out_has "Picamera2(tuning=\"$work/odd dir/real/target.json\")"
  [ -L "$work/odd dir/link.json" ] || fail "the link was replaced"

  # The Python line holds the path on one line, and Python reads it back as
  # the path: a backslash, a quote and control characters are escaped.
  mkdir -p "$work/python"
  local name literal
  for name in 'x\new.json' 'say "hi".json' $'tab\there.json' $'two\nlines.json' $'bell\a.json' $'raw\xff.json'; do
    case_begin "the Python line for -o $(printf '%q' "$name")"
    run -- export "${sim[@]}" --target pisp -o "$work/python/$name"
    status_is 0
    literal=$(sed -n 's/^  Picamera2(tuning=\(.*\))$/\1/p' "$work/out")
    python3 -c 'import ast, sys; sys.exit(ast.literal_eval(sys.argv[1]) != sys.argv[2])' \
      "$literal" "$work/python/$name" 2>/dev/null || fail "the Python literal $literal is not the path"
  done

  case_begin "a folder beside the stock folder is fine"
  mkdir -p "$work/usr/share/libcamera-mine"
  run -- export "${sim[@]}" --target pisp -o "$work/usr/share/libcamera-mine/t.json"
  status_is 0

  # A folder whose name only begins with the stock folder's is no stock
  # folder: the path is refused because its folder does not exist, which
  # also keeps the test from writing there.
  local path
  for path in /usr/share/libcamera-mine/t.json /usr/local/share/libcamera.old/t.json; do
    if [ -e "${path%/*}" ]; then
      echo "skipped: ${path%/*} exists on this machine"
      continue
    fi
    case_begin "not a stock folder: $path"
    run -- export "${sim[@]}" --target pisp -o "$path"
    status_is 1; err_has "cannot write '$path': No such file or directory"; err_lacks "stay as they are"
  done

  case_begin "a pisp module file does not go to bcm2835"
  "$TESSALY" convert --to pisp "$stored" -o "$work/pisp.json" 2>/dev/null
  store "$work/pisp.json"
  echo keep >"$work/kept.json"
  run -- export "${sim[@]}" --target bcm2835 -o "$work/kept.json"
  status_is 1; err_has "has the pisp layout, which does not convert to vc4"
  [ "$(cat "$work/kept.json")" = keep ] || fail "the existing file was changed"; no_temp_in "$work"

  case_begin "no module: nothing is written"
  run OVELIN_SIM_EMPTY_BUSES=1 -- export "${sim[@]}" --target pisp -o "$work/none.json"
  status_is 1; err_has "no module answers at address 0x0c on /dev/i2c-1"; no_file "$work/none.json"; no_temp_in "$work"

  # Stopped while the module is read (paced as the real one): neither the
  # file nor a temporary one is left.
  case_begin "SIGTERM during the read"
  mkdir -p "$work/term"
  store "$work/pisp.json"
  "$TESSALY" export --sim-state "$state" --target pisp -o "$work/term/t.json" </dev/null >/dev/null 2>"$work/err" &
  local pid=$!
  sleep 0.5
  kill -TERM "$pid"
  wait "$pid"
  status=$?
  status_is 143; no_file "$work/term/t.json"; no_temp_in "$work/term"

  while IFS='|' read -r args message; do
    case_begin "usage error: export $args"
    # shellcheck disable=SC2086
    run -- export $args
    status_is 2; out_empty; err_has "tessaly: $message"
  done <<'TABLE'
--target PiSP --simulate|unknown target 'PiSP' for --target: bcm2835|pisp
--sim-board pi5 --bus 1|--sim-board names an emulated board: it needs --simulate
--simulate --sim-board pi6|unknown board 'pi6' for --sim-board: pi5|pi4|pi3|pi2|pi1|none
--simulate --target vc5|unknown target 'vc5' for --target: bcm2835|pisp (vc4 names bcm2835)
--simulate -o -|export writes a file that programs are pointed at: name it with -o FILE
--simulate extra|unexpected argument 'extra'
--target pisp|no bus given
TABLE
}

group_detect() {
  need_emulator
  # Adapter names where sysfs has them; the emulated buses of every kind;
  # bus 5 is declared nowhere and so is not listed.
  mkdir -p "$work/sys/class/i2c-dev/i2c-1" "$work/sys/class/i2c-dev/i2c-2"
  echo "bcm2835 (i2c@7e804000)" >"$work/sys/class/i2c-dev/i2c-1/name"
  echo "Synopsys DesignWare I2C adapter" >"$work/sys/class/i2c-dev/i2c-2/name"
  buses=(OVELIN_SIM_BUSES=1,3 OVELIN_SIM_EMPTY_BUSES=2 OVELIN_SIM_FORBIDDEN_BUSES=4
         OVELIN_SIM_VERSION=0x00020003 TESSALY_SYSFS_ROOT="$work/sys")

  case_begin "every bus with its adapter and what answers there"
  run "${buses[@]}" -- detect "${sim[@]}" -y
  status_is 0; err_empty
  grep -qE '^/dev/i2c-1\* +bcm2835 \(i2c@7e804000\) +module, version 0x00020003$' "$work/out" || fail "bus 1 row"
  grep -qE '^/dev/i2c-2\* +Synopsys DesignWare I2C adapter +no module$' "$work/out" || fail "bus 2 row"
  grep -qE '^/dev/i2c-3\* +emulated bus +module, version 0x00020003$' "$work/out" || fail "bus 3 row"
  grep -qE '^/dev/i2c-4\* +emulated bus +cannot open: Permission denied$' "$work/out" || fail "bus 4 row"
  ! grep -q 'i2c-5' "$work/out" || fail "a missing bus is listed"

  # The answer decides whether any bus is looked at; no answer is a no.
  printf 'y\n' >"$work/yes"; printf 'YES\n' >"$work/YES"; printf 'n\n' >"$work/no"; printf 'yess\n' >"$work/typo"
  while IFS='|' read -r input looked; do
    case_begin "answer from $input"
    rm -f "$work/transcript"
    run_with_input "$work/$input" "${buses[@]}" OVELIN_SIM_TRANSCRIPT="$work/transcript" -- detect "${sim[@]}"
    err_has "tessaly: detect looks for the module at address 0x0c on 3 buses"; err_has "Continue? [y/N]"
    if [ "$looked" = yes ]; then
      status_is 0; out_has "module, version 0x00020003"
      grep -q 'rdwr 3' "$work/transcript" || fail "bus 3 was not looked at"
    else
      status_is 1; out_has "not looked for"; err_has "not confirmed; no bus was looked at (-y looks without asking)"
      ! grep -qE '^(select|rdwr|write)' "$work/transcript" || fail "a bus was talked to: $(grep -E '^(select|rdwr)' "$work/transcript" | head -n 1)"
    fi
  done <<'TABLE'
yes|yes
YES|yes
no|no
typo|no
empty|no
TABLE

  # A kernel driver that owns the address, and another command that holds
  # the module: neither is disturbed. Real buses are the emulator's here
  # too, preloaded without --simulate, as probe meets them (write_safety_test
  # driver); an emulated bus has no kernel driver.
  mkdir -p "$work/sys/bus/i2c/drivers/ovcam" "$work/sys/bus/i2c/devices/3-000c"
  ln -s ../../../../bus/i2c/drivers/ovcam "$work/sys/bus/i2c/devices/3-000c/driver"
  case_begin "a bound driver's bus is not looked at"
  rm -f "$work/transcript"
  run "${buses[@]}" LD_PRELOAD="$SIM_PRELOAD" OVELIN_SIM_STATE="$work/preloaded.state" \
    OVELIN_SIM_TRANSCRIPT="$work/transcript" -- detect -y
  status_is 0
  grep -qE "^/dev/i2c-3 +unknown adapter +not looked at: the kernel driver 'ovcam' owns the address$" "$work/out" ||
    fail "bus 3 row: $(cat "$work/out")"
  out_has "module, version 0x00020003"
  ! grep -qE '^(rdwr|select|write) 3' "$work/transcript" || fail "bus 3 was talked to"
  case_begin "a bound driver's bus is not looked at: probe"
  run "${buses[@]}" LD_PRELOAD="$SIM_PRELOAD" OVELIN_SIM_STATE="$work/preloaded.state" -- probe --bus 3
  status_is 1; err_has "tessaly: the kernel driver 'ovcam' owns address 0x0c on i2c-3"
  case_begin "an emulated bus has no kernel driver"
  run "${buses[@]}" -- detect "${sim[@]}" -y
  status_is 0; grep -qE '^/dev/i2c-3\* +emulated bus +module, version 0x00020003$' "$work/out" || fail "bus 3 row"
  rm -rf "$work/sys/bus"

  case_begin "detect waits for the command that holds the module"
  flock "$state.lock" sleep 1 &
  local holder=$!
  sleep 0.2
  run -- detect "${sim[@]}" -y
  wait "$holder"
  status_is 0; err_has "is in use by another process; waiting up to"; out_has "module, version 0x00010006"

  case_begin "only buses that cannot be opened: nothing to ask"
  run OVELIN_SIM_FORBIDDEN_BUSES=2 -- detect "${sim[@]}"
  status_is 0; err_empty; out_has "cannot open: Permission denied"

  while IFS='|' read -r command message; do
    case_begin "no bus at all: $command"
    # shellcheck disable=SC2086
    run OVELIN_SIM_BUSES=, -- $command "${sim[@]}"
    status_is 1; err_has "tessaly: $message"; err_has "the emulator declares no bus: name its buses with"
    err_lacks "--simulate"
  done <<'TABLE'
detect -y|detect has no bus to list
probe|/dev/i2c-1 does not exist
TABLE

  case_begin "the emulator preloaded without --simulate: its buses are listed"
  run LD_PRELOAD="$SIM_PRELOAD" OVELIN_SIM_BUSES=1 OVELIN_SIM_STATE="$work/preloaded.state" -- detect -y
  status_is 0; err_lacks "no bus to list"
  grep -qE '^/dev/i2c-1 +[^*].* +module, version 0x00010006$' "$work/out" || fail "bus 1 row: $(cat "$work/out")"

  case_begin "the default emulated bus"
  run -- detect "${sim[@]}" -y
  status_is 0; grep -qE '^/dev/i2c-1\* +emulated bus +module, version 0x00010006$' "$work/out" || fail "bus 1 row"

  while IFS='|' read -r args message; do
    case_begin "usage error: detect $args"
    # shellcheck disable=SC2086
    run -- detect $args
    status_is 2; out_empty; err_has "tessaly: $message"
  done <<'TABLE'
--bus 1|unknown option '--bus'
extra|unexpected argument 'extra'
-y=1|unknown option '-y=1'
TABLE
}
# The empty answer of the table: standard input at its end.
: >"$work/empty"

group_bus() {
  need_emulator
  # Every way of naming a bus, on the emulated bus 3.
  for name in 3 0x3 i2c-3 /dev/i2c-3; do
    for form in "--bus $name" "--bus=$name" "-b $name"; do
      case_begin "bus name $form"
      # shellcheck disable=SC2086
      run OVELIN_SIM_BUSES=3 -- probe "${sim[@]}" $form
      status_is 0; out_has "module: present on /dev/i2c-3 (emulated)"
    done
  done

  for name in i2c- /dev/i2c- i2c-x /dev/i2c-1x i2c-0x3 dev/i2c-1 /dev/i2c1 I2C-1 /dev/i2c-3/ -1 " 1" ""; do
    case_begin "bad bus name '$name'"
    run -- probe "${sim[@]}" --bus "$name"
    status_is 2; err_lines_are 1; err_has "tessaly: invalid bus '$name' for --bus: give N, i2c-N or /dev/i2c-N"
  done

  case_begin "a bus number that is too large"
  run -- probe --bus i2c-99999999999
  status_is 2; err_has "number '99999999999' for --bus is too large (at most 2147483647)"

  # One reading of a bus number, from --bus and from every setting: decimal
  # (a leading 0 is no octal) or 0x hex, from 0 to 2147483647, as the
  # emulator reads them; anything else names the setting.
  while IFS='|' read -r env args node; do
    case_begin "bus number: $env $args"
    # shellcheck disable=SC2086
    run "$env" -- probe "${sim[@]}" $args
    status_is 0; out_has "module: present on $node (emulated)"
  done <<'TABLE'
OVELIN_SIM_BUSES=010|--bus 010|/dev/i2c-10
OVELIN_SIM_BUSES=0x10|--bus 16|/dev/i2c-16
OVELIN_SIM_BUSES=16|--bus 0x10|/dev/i2c-16
OVELIN_SIM_BUSES= 7 , 9|--bus 9|/dev/i2c-9
OVELIN_SIM_BUSES=2147483647|--bus 2147483647|/dev/i2c-2147483647
TABLE

  case_begin "detect lists the buses of the settings as the emulator reads them"
  run OVELIN_SIM_BUSES=010 OVELIN_SIM_EMPTY_BUSES=0x3 -- detect "${sim[@]}" -y
  status_is 0; err_empty
  grep -qE '^/dev/i2c-10\* +emulated bus +module, version 0x00010006$' "$work/out" || fail "bus 10 row: $(cat "$work/out")"
  grep -qE '^/dev/i2c-3\* +emulated bus +no module$' "$work/out" || fail "bus 3 row: $(cat "$work/out")"
  [ "$(grep -c '^/dev/' "$work/out")" -eq 2 ] || fail "other rows: $(cat "$work/out")"

  while IFS='|' read -r env message; do
    for command in "detect -y" probe; do
      case_begin "a bad bus setting for $command: $env"
      # shellcheck disable=SC2086
      run "$env" -- $command "${sim[@]}"
      status_is 2; out_empty; err_has "tessaly: $message"
    done
  done <<'TABLE'
OVELIN_SIM_BUSES=2147483648|number '2147483648' for OVELIN_SIM_BUSES is too large (at most 2147483647)
OVELIN_SIM_BUSES=1,4294967297|number '4294967297' for OVELIN_SIM_BUSES is too large (at most 2147483647)
OVELIN_SIM_EMPTY_BUSES=x1|invalid number 'x1' for OVELIN_SIM_EMPTY_BUSES
OVELIN_SIM_FORBIDDEN_BUSES=-1|invalid number '-1' for OVELIN_SIM_FORBIDDEN_BUSES
OVELIN_SIM_BUSES=1 2|invalid number '1 2' for OVELIN_SIM_BUSES
TABLE

  case_begin "a named bus that does not exist"
  run OVELIN_SIM_BUSES=1 -- read "${sim[@]}" --bus /dev/i2c-7
  status_is 1; err_has "tessaly: /dev/i2c-7 does not exist"

  # probe --json: one object on one line, numbers as numbers.
  case_begin "probe --json"
  run OVELIN_SIM_VERSION=0x00020001 OVELIN_SIM_INFO=3=0x20,7=9 -- probe "${sim[@]}" --json --info 3,7
  status_is 0; err_empty
  [ "$(cat "$work/out")" = '{"bus": 1, "node": "/dev/i2c-1", "emulated": true, "present": true, "version": 131073, "info": [{"index": 3, "value": 32}, {"index": 7, "value": 9}]}' ] ||
    fail "JSON: $(cat "$work/out")"

  case_begin "probe --json without info words"
  run -- probe "${sim[@]}" --json
  status_is 0
  [ "$(cat "$work/out")" = '{"bus": 1, "node": "/dev/i2c-1", "emulated": true, "present": false}' ] && fail "present is false"
  [ "$(cat "$work/out")" = '{"bus": 1, "node": "/dev/i2c-1", "emulated": true, "present": true, "version": 65542}' ] ||
    fail "JSON: $(cat "$work/out")"

  # Without a module, or without a bus to reach it, the object says why; the
  # message on standard error stays.
  while IFS='|' read -r env bus reason; do
    case_begin "probe --json: $reason"
    run "$env" -- probe "${sim[@]}" --json --bus "i2c-$bus"
    status_is 1; err_has "tessaly: $reason"
    [ "$(cat "$work/out")" = "{\"bus\": $bus, \"node\": \"/dev/i2c-$bus\", \"emulated\": true, \"present\": false, \"error\": \"$reason\"}" ] ||
      fail "JSON: $(cat "$work/out")"
  done <<'TABLE'
OVELIN_SIM_EMPTY_BUSES=2|2|no module answers at address 0x0c on /dev/i2c-2
OVELIN_SIM_FORBIDDEN_BUSES=1|1|no permission to open /dev/i2c-1
OVELIN_SIM_BUSES=2|1|/dev/i2c-1 does not exist
TABLE

  case_begin "probe --json when another command holds the module"
  flock "$state.lock" sleep 5 &
  holder=$!
  sleep 0.2
  run -- probe "${sim[@]}" --json
  kill "$holder"; wait "$holder" 2>/dev/null
  status_is 1; err_has "tessaly: /dev/i2c-1 (emulated) is in use by another process"
  grep -q '^{"bus": 1, "node": "/dev/i2c-1", "emulated": true, "present": false, "error": "/dev/i2c-1 (emulated) is in use by another process' "$work/out" ||
    fail "JSON: $(cat "$work/out")"

  case_begin "probe --json when an info word fails: what was read"
  run OVELIN_SIM_FAIL=rdwr=5 -- probe "${sim[@]}" --json --info 3
  status_is 1; err_has "reading info word 3 failed"
  grep -q '"present": true, "version": 65542}$' "$work/out" || fail "JSON: $(cat "$work/out")"
}

# The commands of the overview, and the options on the option lines of a
# help text (a line that begins with blanks and a dash).
commands_of_help() { "$TESSALY" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF {print $1}'; }
options_of_help() {
  grep -E '^ +-' | grep -oE -- '(^|[ ,])--?[A-Za-z][A-Za-z-]*' | tr -d ' ,' | sort -u
}

group_manpage() {
  : "${TESSALY_MANPAGE:?}"
  case_begin "the page renders"
  MANWIDTH=80 man -l "$TESSALY_MANPAGE" >"$work/out" 2>"$work/err"
  status=$?
  status_is 0; out_has "tessaly - reads, stores and converts"; out_has "COMMAND DETAILS"

  # The roff source as text: dashes and fonts plain, so that an option that
  # the rendering would break at a hyphen is still found.
  sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\(aq/'\''/g' "$TESSALY_MANPAGE" >"$work/page"
  local commands
  commands=$(commands_of_help)
  [ -n "$commands" ] || fail "no command in --help"
  for option in $("$TESSALY" --help | options_of_help); do
    grep -qF -- "$option" "$work/page" || fail "the page lacks the overview's option $option"
  done
  # Every exit status of the overview is a tagged paragraph of its own.
  MANWIDTH=80 man -l "$TESSALY_MANPAGE" >"$work/rendered" 2>/dev/null
  local codes
  codes=$("$TESSALY" --help | sed -n '/^Exit status:/,/^$/s/^  \([0-9][0-9]*\) .*/\1/p')
  [ "$(echo $codes)" = "0 1 2 130" ] || fail "the overview's exit statuses: $(echo $codes)"
  for code in $codes; do
    case_begin "the page renders exit status $code as its own item"
    grep -qE "^ +$code {2,}[a-z]" "$work/rendered" || fail "no item for $code: $(grep -E "^ +$code " "$work/rendered")"
  done

  for command in $commands; do
    case_begin "the page has '$command'"
    grep -qxF ".SS \"tessaly $command\"" "$work/page" || fail "no section for $command"
    grep -qF "Usage: tessaly $command" "$work/page" || fail "no usage line for $command"
    for option in $("$TESSALY" "$command" --help | options_of_help); do
      # The option in this command's section.
      sed -n "/^\.SS \"tessaly $command\"/,/^\.SS /p" "$work/page" | grep -qF -- "$option" ||
        fail "the $command section lacks $option"
    done
  done

  case_begin "installed with the tool, beside the completion"
  : "${CMAKE_COMMAND:?}" "${TESSALY_BUILD_DIR:?}"
  "$CMAKE_COMMAND" --install "$TESSALY_BUILD_DIR" --component tool --prefix "$work/prefix" >"$work/out" 2>"$work/err"
  status=$?
  status_is 0
  [ -f "$work/prefix/share/man/man1/tessaly.1.gz" ] || fail "no share/man/man1/tessaly.1.gz"
  gzip -dc "$work/prefix/share/man/man1/tessaly.1.gz" >"$work/installed.1"
  same_file "$work/installed.1" "$TESSALY_MANPAGE"
  [ -f "$work/prefix/share/bash-completion/completions/tessaly" ] || fail "no share/bash-completion/completions/tessaly"
}

# complete WORD...: the completions that bash offers for the last word, one
# a line, with the tool on PATH as "tessaly".
complete_words() {
  (
    PATH="$work/bin:$PATH"
    # shellcheck disable=SC1090
    source "$TESSALY_COMPLETION"
    COMP_WORDS=(tessaly "$@")
    COMP_CWORD=$#
    _tessaly
    printf '%s\n' "${COMPREPLY[@]}"
  )
}

group_completion() {
  : "${TESSALY_COMPLETION:?}"
  mkdir -p "$work/bin"
  ln -s "$TESSALY" "$work/bin/tessaly"
  local commands
  commands=$(commands_of_help)

  case_begin "every command"
  complete_words "" >"$work/out"
  for command in $commands --help --version; do
    grep -qxF -- "$command" "$work/out" || fail "no $command"
  done

  case_begin "a started command"
  [ "$(complete_words exp)" = export ] || fail "exp gives: $(complete_words exp)"
  [ "$(complete_words help conv)" = convert ] || fail "help conv gives: $(complete_words help conv)"
  for command in convert export template read; do
    [ "$(complete_words "$command" --lib)" = --library-text ] || fail "$command --lib gives: $(complete_words "$command" --lib)"
  done

  for command in $commands; do
    case_begin "every option of $command"
    complete_words "$command" - >"$work/out"
    for option in $("$TESSALY" "$command" --help | options_of_help); do
      grep -qxF -- "$option" "$work/out" || fail "no $option"
    done
    [ "$(complete_words "$command" --he)" = --help ] || fail "--he gives: $(complete_words "$command" --he)"
  done

  # File names where a file is due; nothing for a value that is no file.
  mkdir -p "$work/files"; : >"$work/files/tuning.json"
  while IFS='|' read -r words expected; do
    case_begin "values: $words"
    # shellcheck disable=SC2086
    (cd "$work/files" && complete_words $words "") >"$work/out"
    [ "$(cat "$work/out")" = "$expected" ] || fail "gives: $(cat "$work/out")"
  done <<'TABLE'
export -o|tuning.json
export --output|tuning.json
export --target|
export -t|
export --bus|
export -b|
convert|tuning.json
convert -t|
convert -o|tuning.json
write --bus 1|tuning.json
write -b 1|tuning.json
write --sim-state|tuning.json
probe --info|
probe -i|
probe -b|
TABLE
}

run_group
