#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# What the tool does with the files and the ends it meets: output targets of
# every kind (-o), signals while it runs, input limits, deep nesting, a
# standard output that fails, and its settings from the environment.
#
#   files_test.sh GROUP    GROUP: output, signals, limits, nesting, layout, stdout, settings
source "$(dirname "${BASH_SOURCE[0]}")/tool_lib.sh"

"$TESSALY" template >"$work/template.json" || { echo "FAIL: the template fixture: template failed"; exit 1; }

mode_of() { stat -c %a "$1"; }
owner_of() { stat -c %u:%g "$1"; }
is_kind() { [ "$(stat -c %F "$2")" = "$1" ] || fail "$2 is $(stat -c %F "$2"), expected $1"; }

group_output() {
  case_begin "a new file gets 0666 less the umask"
  local saved_umask; saved_umask=$(umask)
  umask 027
  run -- template -o "$work/new.json"
  umask "$saved_umask"
  status_is 0; out_empty; same_file "$work/new.json" "$work/template.json"
  [ "$(mode_of "$work/new.json")" = 640 ] || fail "mode $(mode_of "$work/new.json"), expected 640"

  for mode in 600 640 755 4750; do
    case_begin "an existing file keeps its mode $mode"
    echo old >"$work/kept.json"; chmod "$mode" "$work/kept.json"
    run -- template -o "$work/kept.json"
    status_is 0; same_file "$work/kept.json" "$work/template.json"; no_temp_in "$work"
    [ "$(mode_of "$work/kept.json")" = "$mode" ] || fail "mode $(mode_of "$work/kept.json"), expected $mode"
  done

  case_begin "an existing file keeps its owner and group"
  if [ "$(id -u)" -eq 0 ]; then
    echo old >"$work/owned.json"; chown 1234:5678 "$work/owned.json"; chmod 640 "$work/owned.json"
    run -- template -o "$work/owned.json"
    status_is 0; same_file "$work/owned.json" "$work/template.json"
    [ "$(owner_of "$work/owned.json")" = 1234:5678 ] || fail "owner $(owner_of "$work/owned.json")"
    [ "$(mode_of "$work/owned.json")" = 640 ] || fail "mode $(mode_of "$work/owned.json")"
  else
    echo "not root; the owner case is left out"
  fi

  case_begin "a symbolic link: the final file is replaced, the links stay"
  mkdir -p "$work/real" "$work/links"
  echo old >"$work/real/target.json"; chmod 600 "$work/real/target.json"
  ln -sfn ../real/target.json "$work/links/first"
  ln -sfn first "$work/links/second"
  run -- template -o "$work/links/second"
  status_is 0; same_file "$work/real/target.json" "$work/template.json"
  [ "$(readlink "$work/links/second")" = first ] || fail "the outer link changed"
  [ "$(readlink "$work/links/first")" = ../real/target.json ] || fail "the inner link changed"
  [ "$(mode_of "$work/real/target.json")" = 600 ] || fail "the target lost its mode"
  no_temp_in "$work/links"; no_temp_in "$work/real"

  case_begin "a dangling link is an error that names both paths"
  ln -sfn nowhere/missing.json "$work/links/dangling"
  run -- template -o "$work/links/dangling"
  status_is 1; out_empty
  err_has "tessaly: cannot write '$work/links/dangling': it is a symbolic link to 'nowhere/missing.json', which does not exist"

  case_begin "a chain of links that ends nowhere names each link up to the missing path"
  ln -sfn dangling "$work/links/to-dangling"
  ln -sfn ../links/to-dangling "$work/real/via"
  run -- template -o "$work/real/via"
  status_is 1; out_empty; no_file "$work/links/nowhere"
  err_has "tessaly: cannot write '$work/real/via': it is a symbolic link to '../links/to-dangling', a symbolic link to 'dangling', a symbolic link to 'nowhere/missing.json', which does not exist"
  [ "$(readlink "$work/links/dangling")" = nowhere/missing.json ] || fail "the link changed"
  no_temp_in "$work/links"

  case_begin "a link that loops is an error, and stays"
  ln -sfn loop "$work/links/loop"
  run -- template -o "$work/links/loop"
  status_is 1; err_has "tessaly: cannot write '$work/links/loop': Too many levels of symbolic links"
  [ "$(readlink "$work/links/loop")" = loop ] || fail "the link changed"; no_temp_in "$work/links"

  case_begin "a hard link is not written through: the target is replaced"
  echo old >"$work/linked.json"; ln -f "$work/linked.json" "$work/other-name.json"
  run -- template -o "$work/linked.json"
  status_is 0; same_file "$work/linked.json" "$work/template.json"
  [ "$(cat "$work/other-name.json")" = old ] || fail "the other name was written through"

  case_begin "a FIFO is written into, in order, and stays a FIFO"
  mkfifo "$work/fifo"
  timeout 60 cat "$work/fifo" >"$work/from-fifo" &
  local reader=$!
  run -- template -o "$work/fifo"
  wait "$reader"
  status_is 0; is_kind fifo "$work/fifo"; same_file "$work/from-fifo" "$work/template.json"
  no_temp_in "$work"

  case_begin "a link to a pipe, as /dev/stdout is, is written into"
  ln -sfn /proc/self/fd/1 "$work/to-stdout"
  "$TESSALY" template -o "$work/to-stdout" 2>"$work/err" </dev/null | cat >"$work/out"
  status=${PIPESTATUS[0]}
  status_is 0; out_is_file "$work/template.json"; [ -L "$work/to-stdout" ] || fail "the link was replaced"

  case_begin "a device node is written into and stays the node"
  if [ "$(id -u)" -eq 0 ] && mknod "$work/null-device" c 1 3 2>/dev/null; then
    run -- template -o "$work/null-device"
    status_is 0; is_kind "character special file" "$work/null-device"
    [ "$(stat -c %t:%T "$work/null-device")" = 1:3 ] || fail "the node changed"
    no_temp_in "$work"
  else
    echo "no device node can be made here; the device case is left out"
  fi

  case_begin "a socket is connected to and written into"
  if command -v python3 >/dev/null 2>&1; then
    python3 - "$work/socket" "$work/from-socket" <<'PY' &
import socket, sys
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sys.argv[1]); server.listen(1)
connection, _ = server.accept()
with open(sys.argv[2], "wb") as out:
    while True:
        data = connection.recv(65536)
        if not data:
            break
        out.write(data)
PY
    local listener=$!
    for _ in $(seq 100); do [ -S "$work/socket" ] && break; sleep 0.05; done
    run -- template -o "$work/socket"
    wait "$listener"
    status_is 0; is_kind socket "$work/socket"; same_file "$work/from-socket" "$work/template.json"
  else
    echo "no python3 to listen on a socket; the socket case is left out"
  fi

  case_begin "a folder is no output file"
  mkdir -p "$work/folder"
  run -- template -o "$work/folder"
  status_is 1; err_has "tessaly: cannot write '$work/folder': Is a directory"; no_temp_in "$work/folder"

  case_begin "a folder the user may not write to"
  if other_user_tool; then
    mkdir -p "$work/locked"; echo old >"$work/locked/kept.json"; chmod 755 "$work/locked"; chmod 644 "$work/locked/kept.json"
    "${other_user[@]}" template -o "$work/locked/kept.json" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    status_is 1; err_has "tessaly: cannot write '$work/locked/kept.json': Permission denied"
    [ "$(cat "$work/locked/kept.json")" = old ] || fail "the file was changed"
    chmod 700 "$work"
  else
    echo "the read-only folder case is left out: $other_user_why"
  fi

  for command in "template" "convert $legacy" "read --sim-fast"; do
    case_begin "an empty -o: $command"
    # shellcheck disable=SC2086
    run -- $command -o ""
    status_is 2; err_has "tessaly: option '--output' needs a file name"
  done
}

# A tuning file that compresses poorly, so that reading it back with the
# module's real pacing takes seconds.
slow_fixture() {
  awk 'BEGIN { srand(7); printf "{\"a\":["; for (i = 0; i < 25000; i++) printf "%s%s%d%s", (i ? "," : ""), (i % 1000 ? "" : "["), int(rand() * 1e9), (i % 1000 == 999 ? "]" : ""); print "]}" }' \
    >"$work/slow.json"
  "$TESSALY" write "${sim[@]}" --yes "$work/slow.json" >/dev/null 2>"$work/err" </dev/null ||
    { echo "FAIL [$group] the slow fixture: write failed"; cat "$work/err"; exit 1; }
}

# Starts a read with real pacing into $work/got/read.json in the
# background, with every signal at its default, and waits until its
# temporary file exists.
start_slow_read() {
  rm -rf "$work/got"; mkdir -p "$work/got"
  env --default-signal "$TESSALY" read --sim-state "$state" -o "$work/got/read.json" \
    >"$work/out" 2>"$work/err" </dev/null &
  tool=$!
  for _ in $(seq 200); do
    [ -n "$(find "$work/got" -name '.read.json.??????' -print -quit)" ] && return
    sleep 0.05
  done
  fail "no temporary file appeared"
}

group_signals() {
  need_emulator
  rm -f "$state"
  slow_fixture
  local saved_state="$work/slow.state"; cp "$state" "$saved_state"
  case_begin() { current=$1; cp "$saved_state" "$state"; }

  for signal in INT TERM HUP QUIT PIPE; do
    case_begin "SIG$signal while the module is read removes the temporary file"
    start_slow_read
    sleep 0.3
    kill -s "$signal" "$tool"
    wait "$tool"; status=$?
    status_is $((128 + $(kill -l "$signal")))
    no_file "$work/got/read.json"; no_temp_in "$work/got"
  done

  # While the tool waits for its input, with its temporary output file
  # made. (No emulated module here: under qemu-user a program that starts
  # itself again does not keep an ignored signal ignored.)
  case_begin "an inherited-ignored SIGHUP stays ignored (nohup)"
  rm -rf "$work/got"; mkdir -p "$work/got"; mkfifo "$work/input"
  (trap '' HUP; exec "$TESSALY" convert - -o "$work/got/converted.json" <"$work/input" >"$work/out" 2>"$work/err") &
  tool=$!
  exec 7>"$work/input"
  for _ in $(seq 200); do [ -n "$(find "$work/got" -name '.converted.json.??????' -print -quit)" ] && break; sleep 0.05; done
  kill -s HUP "$tool"
  sleep 0.3
  cat "$legacy" >&7
  exec 7>&-
  wait "$tool"; status=$?
  status_is 0; no_temp_in "$work/got"
  grep -qF '"target": "pisp"' "$work/got/converted.json" || fail "no converted file"

  case_begin "a signal while waiting for a FIFO's reader leaves the FIFO"
  mkfifo "$work/waiting"
  env --default-signal "$TESSALY" template -o "$work/waiting" >"$work/out" 2>"$work/err" </dev/null &
  tool=$!
  sleep 0.3
  kill -s TERM "$tool"
  wait "$tool"; status=$?
  status_is 143; is_kind fifo "$work/waiting"
}

group_limits() {
  local limit=$((16 * 1024 * 1024))
  truncate -s $((limit + 1)) "$work/big.json"
  truncate -s "$limit" "$work/at-limit.json"

  case_begin "convert: a file above 16 MiB is refused before it is read"
  run -- convert "$work/big.json" -o "$work/out.json"
  status_is 1; err_lines_are 1
  err_has "tessaly: '$work/big.json' is $((limit + 1)) bytes, more than the 16 MiB that the tool reads"
  no_file "$work/out.json"; no_temp_in "$work"

  if [ -n "$SIM_LIBRARY" ] && [ -f "$SIM_LIBRARY" ]; then
    case_begin "write: a file above 16 MiB is refused before anything is sent"
    run -- write "${sim[@]}" --yes --raw "$work/big.json"
    status_is 1; err_has "is $((limit + 1)) bytes, more than the 16 MiB that the tool reads"
    err_lacks "[set_tuning_data]"
  fi

  case_begin "a file of exactly 16 MiB is read"
  run -- convert "$work/at-limit.json"
  status_is 1; err_has "tessaly: $work/at-limit.json:1: not JSON: "; err_lacks "MiB"

  case_begin "standard input is refused once 16 MiB have been read"
  # Through a pipe, whose size is not known before it is read.
  head -c $((limit + 1)) /dev/zero | { "$TESSALY" convert - >"$work/out" 2>"$work/err"; echo $? >"$work/status"; }
  status=$(cat "$work/status")
  status_is 1; err_has "tessaly: standard input holds more than the 16 MiB that the tool reads"

  # Memory exhaustion, under an address-space limit: texts of many small
  # values, whose trees need far more memory than their text. Under an
  # emulator (a cross build), ulimit -v would bind the emulator as well, and
  # it ignores the limits that the tool would set: there the tool gets its
  # limit from a preload that fails its allocations once its heap holds as
  # much (tests/support/memory_limit.cpp), less than the address space as it
  # leaves out the program's own mappings, and handed to the emulated program
  # alone (cmake/qemu-user.sh).
  local memory=300000 heap=100000 emulated=false
  [ "$TESSALY" = "${TESSALY_PROGRAM:-$TESSALY}" ] || emulated=true
  # limited COMMAND...: the command with the tool's memory limited.
  limited() {
    if "$emulated"; then
      OVELIN_QEMU_PRELOAD="$MEMORY_LIMIT_LIBRARY" OVELIN_MEMORY_LIMIT_KIB=$heap "$@"
    else
      (ulimit -v "$memory" && exec "$@")
    fi
  }
  if ! limited "$TESSALY" --version >/dev/null 2>&1; then
    echo "the tool does not start under a memory limit here; the memory cases are left out"
    return
  fi
  # Three million values in lists of 1,500, which libcamera reads: each list
  # and object holds fewer than its limit of 2,000 entries.
  awk 'BEGIN { printf "["; for (i = 0; i < 3000000; i++) printf "%s%s1%s", (i ? "," : ""), (i % 1500 ? "" : "["), (i % 1500 == 1499 ? "]" : ""); print "]" }' >"$work/many.json"
  awk 'BEGIN { printf "{\"a\":["; for (i = 0; i < 3000000; i++) printf "%s%s1%s", (i ? "," : ""), (i % 1500 ? "" : "["), (i % 1500 == 1499 ? "]" : ""); print "]}" }' >"$work/many-object.json"
  while IFS='|' read -r file message; do
    case_begin "out of memory: $file"
    limited "$TESSALY" convert "$work/$file" -o "$work/oom.json" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    status_is 1; err_has "tessaly: out of memory while $message"; err_lacks "bad_alloc"
    no_file "$work/oom.json"; no_temp_in "$work"
  done <<TABLE
many.json|checking $work/many.json
many-object.json|checking $work/many-object.json
TABLE

  # A limit that leaves room for the program but not for a thread's 8 MiB
  # stack: a module command catches the library's lines on its own thread,
  # with no thread to start, and so works under it. A thread's stack is no
  # allocation that the preload sees: under an emulator the case is left out.
  if "$emulated"; then
    echo "under an emulator the limit of a thread's stack would bind the emulator: that case is left out"
  elif [ -n "$SIM_LIBRARY" ] && [ -f "$SIM_LIBRARY" ] && (ulimit -v 12000 && "$TESSALY" --version) >/dev/null 2>&1; then
    case_begin "a module command starts no thread for the library's lines"
    (ulimit -v 12000; exec "$TESSALY" probe "${sim[@]}" >"$work/out" 2>"$work/err" </dev/null)
    status=$?
    status_is 0; out_has "version: 0x00010006"
    err_lacks "Resource temporarily unavailable"; err_lacks "out of memory"
  fi
}

group_nesting() {
  local too_deep="nested deeper than 512 arrays and objects"
  { printf '{\n"a":\n'; head -c 75000 /dev/zero | tr '\0' '['; } >"$work/deep.json"
  printf '{"a":%s1%s}' "$(head -c 511 /dev/zero | tr '\0' '[')" "$(head -c 511 /dev/zero | tr '\0' ']')" >"$work/deepest.json"

  case_begin "convert refuses deep nesting on its line, no output file"
  run -- convert "$work/deep.json" -o "$work/out.json"
  status_is 1; err_lines_are 1; err_has "tessaly: $work/deep.json:3: $too_deep"; err_lacks "unspecified file"
  no_file "$work/out.json"; no_temp_in "$work"

  case_begin "convert takes 512 levels"
  run -- convert --library-text --to vc4 "$work/deepest.json"
  status_is 0; out_has '{"version":"2","target":"bcm2835"'
  run -- convert --to vc4 "$work/deepest.json"
  status_is 0; out_has '"target": "bcm2835"'

  case_begin "a byte-order mark is skipped as the library's reader skips it"
  printf '\xef\x75\x00{"a":1}' >"$work/bom.json"
  [ "$(wc -c <"$work/bom.json")" -eq 10 ] || fail "the fixture is not 10 bytes"
  run -- convert --library-text --to vc4 "$work/bom.json"
  status_is 0; out_has '{"version":"2","target":"bcm2835","algorithms":[{"a":"1"}]}'

  [ -n "$SIM_LIBRARY" ] && [ -f "$SIM_LIBRARY" ] || return 0

  case_begin "write refuses deep nesting and sends nothing"
  run -- write "${sim[@]}" --yes "$work/deep.json"
  status_is 1; err_has "tessaly: $work/deep.json:3: $too_deep"; err_lacks "[set_tuning_data]"
  stored_is "$stored"

  case_begin "read --pretty writes a deep stored text as it is"
  "$TESSALY" write "${sim[@]}" --yes --raw "$work/deep.json" >/dev/null 2>&1 </dev/null || fail "storing the deep text failed"
  run -- read "${sim[@]}" --pretty -o "$work/deep-read.json"
  status_is 0; err_has "tessaly: warning: the stored text:3: $too_deep"
  same_file "$work/deep-read.json" "$work/deep.json"; no_temp_in "$work"

  case_begin "the 10-byte file with a byte-order mark: stored as JSON, read --pretty indents it untyped"
  # libcamera cannot read these bytes, so the check refuses them without --force.
  run -- write "${sim[@]}" --yes "$work/bom.json"
  status_is 1; err_has "does not load"
  run -- write "${sim[@]}" --yes --force "$work/bom.json"
  status_is 0; err_has "bytes, JSON, layout legacy"
  run -- read "${sim[@]}" --pretty
  status_is 0; err_has "tessaly: warning: libcamera cannot read the stored text (line 1: "
  err_has "it is indented with its values as they are"; err_lines_are 1
  [ "$(cat "$work/out")" = "$(printf '{\n    "a": 1\n}')" ] || fail "indented as: $(cat "$work/out")"
}

# convert learns the layout from a light scan of the top-level members and
# leaves the parse to the library: the scan must read them as the library's
# reader does.
group_layout() {
  while IFS='|' read -r text to stream message; do
    case_begin "layout of $text, to $to"
    printf '%b' "$text" >"$work/layout.json"
    # --force: a repeated key is refused otherwise, before the layout is seen.
    run -- convert --force --library-text --to "$to" "$work/layout.json"
    "${stream}_has" "$message"
  done <<'TABLE'
{"vers\\u0069on": 2, "target": "pi\\u0073p", "algorithms": []}|pisp|err|has the pisp layout already
\xef\xbb\xbf{"version": 2, "target": "bcm2835", "algorithms": []}|vc4|err|has the vc4 layout already
{"a": {"version": 2}, "b": ["version", "target"]}|vc4|out|{"version":"2","target":"bcm2835","algorithms":[{"a":{"version":"2"}},
{"target": "pisp", "version": 2, "target": "vc4", "algorithms": []}|pisp|err|has the pisp layout already
{"version": 2, "target": {"name": "pisp"}, "algorithms": []}|vc4|err|layout.json: error: target: unknown target ""; libcamera aborts the camera process
{"version": 2, "target": "pisp"} trailing|pisp|err|:1: not JSON: the text goes on after its end
{"version": 2, "target": "pisp", |vc4|err|:1: not JSON:
TABLE
}

group_stdout() {
  [ -w /dev/full ] || { echo "no /dev/full here; skipping"; exit 77; }
  local commands=("--help" "--version" "help read" "read --help" "template" "convert $legacy")
  if [ -n "$SIM_LIBRARY" ] && [ -f "$SIM_LIBRARY" ]; then
    commands+=("probe ${sim[*]}" "read ${sim[*]}")
  fi
  for command in "${commands[@]}"; do
    case_begin "a failed write to standard output: $command"
    # shellcheck disable=SC2086
    "$TESSALY" $command >/dev/full 2>"$work/err" </dev/null
    status=$?
    status_is 1; err_has "tessaly: write error on standard output: No space left on device"
  done

  case_begin "a command that writes into a file does not fail on a full standard output"
  "$TESSALY" template -o "$work/t.json" >/dev/full 2>"$work/err" </dev/null
  status=$?
  status_is 0; err_empty
}

group_settings() {
  case_begin "help for a command that does not exist"
  run -- help bogus
  status_is 2; err_lines_are 1; err_has "tessaly: unknown command 'bogus' (try 'tessaly --help')"

  need_emulator
  while IFS='|' read -r value expected; do
    case_begin "TESSALY_SIMULATE=$value"
    run TESSALY_SIMULATE="$value" -- probe
    case $expected in
      on) status_is 0; out_has "(emulated)" ;;
      off) status_is 2; err_has "tessaly: no bus given" ;;
      *) status_is 2; err_has "tessaly: TESSALY_SIMULATE='$value' is neither 1, yes, true, on nor 0, no, false, off" ;;
    esac
  done <<'TABLE'
1|on
yes|on
TRUE|on
On|on
|off
0|off
no|off
False|off
OFF|off
2|refused
maybe|refused
TABLE

  case_begin "TERM=dumb: the progress line without escape sequences, not drawn after the verdict"
  if script -qec true /dev/null </dev/null >/dev/null 2>&1; then
    TERM=dumb script -qec "'$TESSALY' write --sim-fast --sim-state '$state' --yes '$vc4'" /dev/null \
      </dev/null >"$work/err" 2>&1
    status=$?
    status_is 0; err_has "stored: "; err_has "storing: "
    ! grep -q $'\033' "$work/err" || fail "an escape sequence was written"
    grep -q $'\r' "$work/err" || fail "no carriage return"
    local after; after=$(cat "$work/err"); after=${after#*Firmware update successful.}
    [[ $after != *"waiting for the module's verdict"* ]] || fail "the waiting line was drawn after the verdict"
    TERM=xterm script -qec "'$TESSALY' write --sim-fast --sim-state '$state' --yes '$vc4'" /dev/null \
      </dev/null >"$work/err" 2>&1
    grep -q $'\033\\[K' "$work/err" || fail "no line erasure on a terminal that has it"
  else
    echo "no pseudo-terminal here; the progress case is left out"
  fi
}

run_group
