#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# What keeps the module's tuning file safe while `tessaly write` replaces it,
# run as a user runs the tool, on the emulated module:
#
#   write_safety_test.sh GROUP    GROUP: backup, verify, hold, lock, driver, state, cause
#
# backup  the previous file is kept first, and restores the module
# verify  the file is read back and compared after the module's success
# hold    the first interrupting signal during the update is held, a second abandons
# lock    one command at a time talks to a module
# driver  a kernel driver bound at the module's address is refused
# state   the emulated module's state file: symlinks, unreadable files, bad folders
# cause   a failed update's message names what went wrong
source "$(dirname "$0")/tool_lib.sh"

backups="$XDG_STATE_HOME/tessaly/backups"
small="$work/small.json"
printf '{"a":1}\n' >"$small"   # one frame: an update of about 6 s in real time

# The one backup file in $backups; when there is not exactly one, says so
# and returns 1. It runs in a command substitution, where a failure would
# not count: the caller fails the case with what it printed.
the_backup() {
  local found
  found=$(find "$backups" -type f 2>/dev/null)
  [ "$(printf '%s' "$found" | grep -c .)" -eq 1 ] || { printf 'expected one backup, found: %s' "${found:-none}"; return 1; }
  printf '%s' "$found"
}

# start_write ENV... -- ARGS...: a write in the background, with SIGINT at
# its default (a shell's background jobs ignore it otherwise); sets $pid, and
# its stderr goes to $work/bg.err. stop_write waits for it, sets $status and
# puts its output where the checks look.
start_write() {
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  env "${env[@]}" env --default-signal=INT,TERM,HUP "$TESSALY" write "$@" </dev/null >"$work/bg.out" 2>"$work/bg.err" &
  pid=$!
}
stop_write() {
  wait "$pid"; status=$?
  mv "$work/bg.out" "$work/out"; mv "$work/bg.err" "$work/err"
}

# Waits until the background tool's stderr holds TEXT (at most 30 s).
wait_for_err() {
  for _ in $(seq 300); do
    grep -qF -- "$1" "$work/bg.err" && return 0
    sleep 0.1
  done
  fail "stderr never showed: $1"
  return 1
}

# run_printed_restore EXPECTED: the last run's stderr names the command that
# restores the backup ("restore it with: COMMAND"); checks that it is
# EXPECTED, then pastes exactly that line into an interactive bash, answers
# yes to its question, and expects success.
# The emulated module's lock file holds the process id of its last holder,
# and nothing else.
lock_holds_only_a_pid() {
  [ -s "$state.lock" ] && [ -z "$(tr -d '0-9\n' <"$state.lock")" ] ||
    fail "the lock file holds more than a process id: $(head -c 80 "$state.lock")"
}

run_printed_restore() {
  local command
  command=$(sed -n 's/^.*; restore it with: \(tessaly write .*\)$/\1/p' "$work/err")
  [ "$command" = "$1" ] || { fail "the restore command printed is [$command], expected [$1]"; return 1; }
  paste_into_bash "$command" y
  status_is 0; err_has "tessaly: the module stored "
}

group_backup() {
  need_emulator

  case_begin "the backup holds what the module stored, 0600, named before the upload and at the end"
  run -- write "${sim[@]}" --yes "$vc4"
  status_is 0
  backup=$(the_backup) || { fail "$backup"; return; }
  same_file "$backup" "$stored"
  [ "$(stat -c %a "$backup")" = 600 ] || fail "the backup's mode is $(stat -c %a "$backup")"
  case $(basename "$backup") in
    tuning-[0-9]*-[0-9]*-i2c-1-emulated-0x00010006.json) ;;
    *) fail "the backup's name does not tell time, bus and version: $backup" ;;
  esac
  before=$(grep -nF "backup of the tuning file that the module stores now: $backup" "$work/err" | cut -d: -f1)
  flag=$(grep -nF "[set_tuning_data] Write update flag." "$work/err" | cut -d: -f1)
  if [ -z "$before" ] || [ -z "$flag" ] || [ "$before" -ge "$flag" ]; then
    fail "the backup is not named before the upload"
  fi
  err_has "tessaly: backup of the previous tuning file: $backup"
  stored_is "$vc4"

  case_begin "writing the backup restores the module"
  "$TESSALY" write "${sim[@]}" --yes "$vc4" >/dev/null 2>&1 </dev/null || fail "writing $vc4 failed"
  run -- write "${sim[@]}" --yes "$backup"
  status_is 0; stored_is "$stored"
  [ "$(find "$backups" -type f | wc -l)" -eq 3 ] || fail "the restore kept no backup of its own"

  # Backups made within one second: "ls | tail -n 1" is the newest. A backup
  # made earlier in the second stands in for the first; the two writes
  # then make the second and the third (tried again when the second ends
  # between them).
  case_begin "backups within one second sort in the order made"
  # Two backups stand already in this second and in each of the next ones,
  # so the next backup, whichever second it lands in however slow the
  # machine, is the third of its second.
  rm -rf "$backups"; mkdir -p "$backups"
  local now t base made
  now=$(date +%s)
  for t in $(seq "$now" $((now + 120))); do
    base="$backups/tuning-$(date -d "@$t" +%Y%m%d-%H%M%S)-i2c-1-emulated-0x00010006"
    : >"$base.json"; : >"${base}_02.json"
  done
  run -- write "${sim[@]}" --yes --no-verify "$vc4"
  status_is 0
  made=$(sed -n 's/^tessaly: backup of the tuning file that the module stores now: //p' "$work/err" | head -n 1)
  case "$made" in
    *_03.json) base=${made%_03.json}
      [ "$(LC_ALL=C ls "$backups" | grep -F "$(basename "$base")" | tr '\n' ' ')" = \
        "$(basename "$base").json $(basename "$base")_02.json $(basename "$base")_03.json " ] ||
        fail "the backups of one second sort as: $(LC_ALL=C ls "$backups" | grep -F "$(basename "$base")" | tr '\n' ' ')"
      same_file "$made" "$stored" ;;
    *) fail "the backup is not the third of its second: $made" ;;
  esac

  case_begin "--no-backup keeps none"
  rm -rf "$backups"
  run -- write "${sim[@]}" --yes --no-backup "$vc4"
  status_is 0; err_lacks "backup of"; no_file "$backups"; stored_is "$vc4"

  case_begin "a module that stores nothing needs no backup, and says so"
  rm -rf "$backups"
  run OVELIN_SIM_SIZE=0xFFFFFFFF -- write "${sim[@]}" --yes --no-verify "$vc4"
  status_is 0; err_has "tessaly: the module stores no tuning file now, so no backup is needed"; no_file "$backups"

  # The update never starts when the backup cannot be made. --no-backup is
  # advised only where the module stores nothing readable, saying why, and
  # following the advice then stores the file; after a failed transfer,
  # trying again is the remedy, and it works.
  rm -f "$state"; "$TESSALY" probe "${sim[@]}" >/dev/null 2>&1 </dev/null   # what a fresh module stores
  local blocks=$(( ($(wc -c <"$state") + 63) / 64 ))
  local again="a failed transfer can be passing: try the same command again"
  local nothing=", so there is nothing to back up: --no-backup stores without a backup"
  while IFS='|' read -r name env message remedy; do
    case_begin "no backup, no update: $name"
    rm -rf "$backups"; mkdir -p "$(dirname "$backups")"
    case $name in
      "backups is a file") : >"$backups" ;;
      "a stored blob that does not inflate") printf 'no zlib stream' >"$state" ;;
      "a stored empty text") printf '\x78\x9c\x03\x00\x00\x00\x00\x01' >"$state" ;;
    esac
    cp "$state" "$work/before.state" 2>/dev/null || cp "$stored" "$work/before.json"
    # shellcheck disable=SC2086
    run $env -- write "${sim[@]}" --yes "$vc4"
    status_is 1; err_has "$message"; err_has "  $remedy"
    err_has "  nothing was written to the module"
    err_lacks "[set_tuning_data]"
    [ -z "$(find "$backups" -mindepth 1 -type f 2>/dev/null)" ] || fail "a backup is left: $(find "$backups" -mindepth 1 -type f)"
    if [ -f "$work/before.state" ]; then same_file "$state" "$work/before.state"; else stored_is "$stored"; fi
    rm -f "$work/before.state"
    case $remedy in
      *--no-backup*)
        current="$name: following the advice"
        # shellcheck disable=SC2086
        run $env -- write "${sim[@]}" --yes --no-backup --no-verify "$vc4"
        status_is 0; err_has "tessaly: the module stored '$vc4'" ;;
      "$again")
        err_lacks "--no-backup"
        current="$name: trying again"
        run -- write "${sim[@]}" --yes "$vc4"
        status_is 0; err_has "tessaly: the module stored '$vc4'"
        [ "$(find "$backups" -type f | wc -l)" -eq 1 ] || fail "no backup was kept" ;;
      *) err_lacks "--no-backup" ;;
    esac
  done <<TABLE
backups is a file||tessaly: cannot create the backup '$backups/tuning-|make room for the backup, or set XDG_STATE_HOME to a folder where it can be kept
the backup cannot be synced|LD_PRELOAD=$FSYNC_FAULT OVELIN_FSYNC_FAULT_UNDER=$backups/ ASAN_OPTIONS=verify_asan_link_order=0|tessaly: cannot write the backup '$backups/tuning-|make room for the backup, or set XDG_STATE_HOME to a folder where it can be kept
the size read before the write fails|OVELIN_SIM_FAIL=rdwr=2|tessaly: reading the stored size on /dev/i2c-1 (emulated) failed: Input/output error|$again
a block of the download fails|OVELIN_SIM_FAIL=rdwr=8|tessaly: reading the backup failed: reading block 2 of $blocks failed: Input/output error|$again
a later block of the download fails|OVELIN_SIM_FAIL=rdwr=20|tessaly: reading the backup failed: reading block 14 of $blocks failed: Input/output error|$again
a block that stops before its end|OVELIN_SIM_FAIL=partial=9|tessaly: reading the backup failed: reading block 3 of $blocks failed: the transfer did not complete|$again
the identity read before the download fails|OVELIN_SIM_FAIL=rdwr=5|tessaly: reading the backup failed: reading the module's identity failed: Input/output error|$again
the size read of the download fails|OVELIN_SIM_FAIL=rdwr=6|tessaly: reading the backup failed: reading the stored size failed: Input/output error|$again
the start of the read-out fails|OVELIN_SIM_FAIL=write=1|tessaly: reading the backup failed: starting the read-out failed: Input/output error|$again
a stored blob that does not inflate||tessaly: reading the backup failed: the data that the module stores does not inflate|the data that it stores does not inflate$nothing
a stored empty text||tessaly: reading the backup failed: the data that the module stores inflates to an empty text, which is no tuning file|the data that it stores is an empty text$nothing
a size register that says 0 bytes|OVELIN_SIM_SIZE=0|tessaly: reading the backup failed: the module stores no tuning file (its size register says that it stores 0 bytes)|its size register says that it stores nothing$nothing
TABLE
}

group_verify() {
  need_emulator

  case_begin "verified after the module's success"
  run -- write "${sim[@]}" --yes "$vc4"
  status_is 0; err_has "(4705 bytes compressed), verified"

  # A module that reports success but stores something else. The command
  # printed then puts the previous file back byte for byte, even one that the
  # checks refuse (a repeated key, a trailing comma), on another bus, with a
  # state file whose path has a blank, a "$", a "!" and a single quote, as
  # pasted into an interactive bash.
  local odd="$work/odd.json" spaced="$work/my \$HOME's module!.state"
  printf '{"a": 1, "a": 2,}\n' >"$odd"
  local target=(--bus 2 --sim-fast --sim-state "$spaced")
  while IFS='|' read -r commit message; do
    case_begin "a module that reports success but does not store it: $commit"
    rm -rf "$backups" "$spaced"
    run -- write "${target[@]}" --yes --raw --no-backup "$odd"
    status_is 0
    run OVELIN_SIM_COMMIT="$commit" -- write "${target[@]}" --yes "$vc4"
    status_is 1; err_has "$message"; err_lacks "verified"
    backup=$(the_backup) || { fail "$backup"; continue; }
    same_file "$backup" "$odd"
    run_printed_restore \
      "tessaly write --simulate --bus 2 --sim-fast --sim-state '$work/my \$HOME'\\''s module!.state' --raw --no-backup $backup" ||
      continue
    "$TESSALY" read "${target[@]}" >"$work/stored" 2>/dev/null </dev/null
    same_file "$work/stored" "$odd"
  done <<'TABLE'
keep|tessaly: the module reported success, but what it stores differs from
damage|tessaly: the module reported success, but reading back failed: the data that the module stores does not inflate
TABLE

  # A read-back that fails on a transfer says which step failed and why, and
  # names the complete command that reads the module again. For the small
  # file without a backup, transfers 1 and 2 check the module, 3 to 6 are
  # the update, 7 is the identity before the read-back, 8 its size read, 9
  # its one block.
  while IFS='|' read -r env cause; do
    case_begin "a read-back that fails: $env"
    run "$env" -- write "${sim[@]}" --yes --no-backup "$small"
    status_is 1; err_lacks "verified"
    err_has "tessaly: the module reported success, but reading back failed: $cause"
    err_has "  a failed transfer can be passing; to read what the module stores again: tessaly read --simulate --sim-fast --sim-state $state"
    current="$current: the command printed"
    paste_into_bash "$(sed -n 's/^.*to read what the module stores again: //p' "$work/err")"
    status_is 0; out_is_file "$small"
  done <<'TABLE'
OVELIN_SIM_FAIL=rdwr=7|reading the module's identity failed: Input/output error
OVELIN_SIM_FAIL=rdwr=8|reading the stored size failed: Input/output error
OVELIN_SIM_FAIL=rdwr=9|reading block 1 of 1 failed: Input/output error
TABLE

  case_begin "--no-verify does not read back"
  run OVELIN_SIM_COMMIT=keep -- write "${sim[@]}" --yes --no-verify "$vc4"
  status_is 0; err_lacks "verified"; err_lacks "reading back"

  case_begin "the read-back is in the duration shown"
  run -- write "${sim[@]}" --yes "$vc4"
  err_has "until the module's verdict, and 0.2 s to read it back"
  run -- write "${sim[@]}" --yes --no-verify "$vc4"
  err_lacks "to read it back"
}

group_hold() {
  need_emulator
  # Real pacing: the window from the update flag to the verdict lasts about 6 s.
  local real=(--sim-state "$state")

  for sig in INT HUP; do
    case_begin "one SIG$sig during the update is held"
    rm -f "$state"
    start_write -- "${real[@]}" --yes "$small"
    wait_for_err "[set_tuning_data] Write update flag." || { kill -9 "$pid"; continue; }
    # The pauses of the update run with the least timer slack.
    [ "$(cat "/proc/$pid/timerslack_ns")" = 1 ] || fail "timer slack $(cat "/proc/$pid/timerslack_ns") ns"
    kill -s "$sig" "$pid"
    stop_write
    status_is 0
    err_has "tessaly: the module is being updated; stopping now may leave it without a usable tuning file; up to "
    err_has " s left; a second Ctrl-C abandons the update"
    [ "$(grep -c "being updated" "$work/err")" -eq 1 ] || fail "the warning is not one line"
    err_has "verified"; stored_is "$small"
  done

  for pair in "INT INT" "TERM HUP"; do
    case_begin "a second signal abandons the update: $pair"
    rm -f "$state"; rm -rf "$backups"
    start_write -- "${real[@]}" --yes "$small"
    wait_for_err "[set_tuning_data] Write update flag." || { kill -9 "$pid"; continue; }
    read -r first second <<<"$pair"
    kill -s "$first" "$pid"
    wait_for_err "a second Ctrl-C abandons" || { kill -9 "$pid"; continue; }
    kill -s "$second" "$pid"
    stop_write
    status_is 130
    backup=$(the_backup) || { fail "$backup"; continue; }
    err_has "tessaly: update abandoned; the module may hold no usable tuning file; restore the backup with: tessaly write --simulate --sim-state $state --raw --no-backup $backup"
    err_lacks "verified"
    run -- write "${sim[@]}" --yes "$backup"
    status_is 0; stored_is "$stored"
  done

  case_begin "outside the update, SIGINT ends the tool at once"
  rm -f "$state"
  mkfifo "$work/answer"
  sleep 30 >"$work/answer" &
  holder=$!
  env --default-signal=INT "$TESSALY" write "${real[@]}" "$small" <"$work/answer" >"$work/bg.out" 2>"$work/bg.err" &
  pid=$!
  wait_for_err "Continue? [y/N]"
  kill -INT "$pid"
  stop_write
  kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
  status_is $((128 + 2)); err_lacks "being updated"; stored_is "$stored"
}

group_lock() {
  need_emulator

  case_begin "two writers: the second waits, then gives up naming the first"
  start_write -- --sim-state "$state" --yes "$small"
  wait_for_err "[set_tuning_data] Write update flag." || { kill -9 "$pid"; return; }
  first=$pid
  run -- write "${sim[@]}" --yes "$vc4"
  status_is 1
  err_has "tessaly: /dev/i2c-1 (emulated) is in use by process $first"
  err_has "; waiting up to 3 s"
  err_has "one command at a time talks to a module"
  err_lacks "[set_tuning_data]"
  pid=$first; stop_write
  status_is 0; stored_is "$small"

  # On a real bus the lock is a file under /run/lock, which TESSALY_LOCK_DIR
  # stands in for: the emulator preloaded without --simulate is such a bus.
  case_begin "a real bus has its lock: the second command gives up naming the first"
  local locks="$work/locks"
  mkdir -p "$locks" "$work/no-sys"
  local real_bus=(LD_PRELOAD="$SIM_LIBRARY" ASAN_OPTIONS=verify_asan_link_order=0 OVELIN_SIM_BUSES=1
                  OVELIN_SIM_STATE="$state" TESSALY_LOCK_DIR="$locks" TESSALY_SYSFS_ROOT="$work/no-sys")
  start_write "${real_bus[@]}" -- --bus 1 --yes --no-backup --no-verify "$small"
  wait_for_err "[set_tuning_data] Write update flag." || { kill -9 "$pid"; return; }
  first=$pid
  run "${real_bus[@]}" -- probe --bus 1
  status_is 1; err_has "tessaly: /dev/i2c-1 is in use by process $first"
  [ "$(cat "$locks/tessaly-i2c-1.lock")" = "$first" ] || fail "the lock file does not name the first command"
  pid=$first; stop_write
  status_is 0; stored_is "$small"

  case_begin "a command waits for a lock that is released within the wait"
  flock "$state.lock" sleep 1 &
  holder=$!
  sleep 0.2
  run -- probe "${sim[@]}"
  wait "$holder"
  status_is 0; err_has "is in use by another process; waiting up to 3 s"; out_has "module: present"

  # A state path with "%d" names one state file per bus, and so one lock
  # per bus, named as the state file is.
  local pattern="$work/per-bus-%d.state"
  for command in probe "detect -y"; do
    case_begin "the lock of a state path with %d is the bus's: $command"
    rm -f "$work"/per-bus-*
    flock "$work/per-bus-1.state.lock" sleep 1 &
    holder=$!
    sleep 0.2
    # shellcheck disable=SC2086
    run -- $command --sim-fast --sim-state "$pattern"
    wait "$holder"
    status_is 0; err_has "/dev/i2c-1 (emulated) is in use by another process; waiting up to 3 s"
    [ -f "$work/per-bus-1.state" ] || fail "no state file for bus 1"
    no_file "$work/per-bus-%d.state.lock"
  done
  case_begin "the lock of a state path with %d: another bus is not held up"
  flock "$work/per-bus-1.state.lock" sleep 1 &
  holder=$!
  sleep 0.2
  run -- probe --sim-fast --sim-state "$pattern" --bus 2
  wait "$holder"
  status_is 0; err_lacks "in use"; [ -f "$work/per-bus-2.state.lock" ] || fail "no lock file for bus 2"

  # A closed standard descriptor is never the number that the lock file gets:
  # the output meant for it fails instead of landing in the lock file.
  for command in read probe; do
    case_begin "$command with standard output closed fails, and the lock file holds no output"
    "$TESSALY" "$command" "${sim[@]}" </dev/null >&- 2>"$work/err"; status=$?
    status_is 1; err_has "tessaly: write error on standard output: Bad file descriptor"
    lock_holds_only_a_pid
  done

  case_begin "write with standard error closed keeps its messages out of the lock file"
  "$TESSALY" write "${sim[@]}" --yes "$small" </dev/null >"$work/out" 2>&-; status=$?
  status_is 0; lock_holds_only_a_pid  # before stored_is, whose read takes the lock anew
  stored_is "$small"

  case_begin "write with standard input closed reads it as empty: no answer is a no"
  "$TESSALY" write "${sim[@]}" "$small" <&- >"$work/out" 2>"$work/err"; status=$?
  status_is 1; err_has "tessaly: not confirmed; nothing was written"; stored_is "$stored"
}

group_driver() {
  local sys="$work/sys"
  mkdir -p "$sys/bus/i2c/drivers/ovcam" "$sys/bus/i2c/devices/3-000c" "$sys/bus/i2c/devices/1-000c"
  ln -s ../../../../bus/i2c/drivers/ovcam "$sys/bus/i2c/devices/3-000c/driver"
  ln -s ../../../../bus/i2c/drivers/ovcam "$sys/bus/i2c/devices/1-000c/driver"

  for command in probe read "write --yes $vc4"; do
    case_begin "a bound driver is refused: $command"
    # shellcheck disable=SC2086
    run TESSALY_SYSFS_ROOT="$sys" -- $command --bus 3
    status_is 1; out_empty
    err_has "tessaly: the kernel driver 'ovcam' owns address 0x0c on i2c-3"
    err_has "unbind the driver first, or give --force to go on anyway; to unbind it: echo 3-000c | sudo tee /sys/bus/i2c/drivers/ovcam/unbind"

    case_begin "--force goes past the driver: $command"
    # shellcheck disable=SC2086
    run TESSALY_SYSFS_ROOT="$sys" -- $command --bus 3 --force
    status_is 1; err_lacks "kernel driver"; err_has "tessaly: /dev/i2c-3 does not exist"
  done

  case_begin "no driver bound: nothing to refuse"
  run TESSALY_SYSFS_ROOT="$sys" -- probe --bus 4
  status_is 1; err_lacks "kernel driver"; err_has "tessaly: /dev/i2c-4 does not exist"

  if [ -n "$SIM_LIBRARY" ] && [ -f "$SIM_LIBRARY" ]; then
    case_begin "the emulated bus has no kernel driver"
    run TESSALY_SYSFS_ROOT="$sys" -- probe "${sim[@]}"
    status_is 0; out_has "module: present on /dev/i2c-1 (emulated)"
  fi
}


group_state() {
  need_emulator

  case_begin "a symlink at the state path is refused and its target left alone"
  printf 'precious\n' >"$work/victim"
  ln -s "$work/victim" "$state"
  for command in probe "write --yes $vc4"; do
    # shellcheck disable=SC2086
    run -- $command "${sim[@]}"
    status_is 1
    err_has "ovelin_i2c_sim: the state file $state is a symbolic link, which the emulator does not follow"
    [ "$(cat "$work/victim")" = precious ] || fail "the link's target was changed"
    [ -L "$state" ] || fail "the link was replaced"
  done

  while IFS='|' read -r name setup message; do
    case_begin "$name"
    rm -rf "$work/bad"; mkdir "$work/bad"
    eval "$setup"
    run -- probe --sim-fast --sim-state "$work/bad/module.state"
    status_is 1; out_empty; err_has "$message"
  done <<TABLE
a state file that is a folder|mkdir "\$work/bad/module.state"|ovelin_i2c_sim: cannot read the state file $work/bad/module.state: Is a directory
a folder that does not exist|rmdir "\$work/bad"|'$work/bad/module.state.lock' beside the emulated module's state file: No such file or directory
a folder that is a file|rmdir "\$work/bad"; : >"\$work/bad"|'$work/bad/module.state.lock' beside the emulated module's state file: Not a directory
TABLE

  # A state file that cannot be written: in a read-only folder, as a user
  # who cannot write there, and under a name that leaves no room for the
  # temporary file's (as anyone). The lock file is made first, so that the
  # emulator meets the folder.
  chmod 711 "$work"
  local fresh="$work/fresh.state"
  # The file to store, where the other user may read it.
  local tuning="$work/tuning.json"
  cp "$vc4" "$tuning"; chmod 644 "$tuning"
  "$TESSALY" probe --sim-fast --sim-state "$fresh" >/dev/null 2>&1 </dev/null
  [ -s "$fresh" ] || fail "a fresh module wrote no state file"
  local long
  long=$(printf 'n%.0s' $(seq 250))   # the lock file's name fits, the temporary's does not
  # As root, the read-only folder is met by user 65534, who has no power over
  # file modes; any other user meets it as it is.
  local setups=("read-only folder|$work/ro|module.state|Permission denied|other user")
  local user_tool=("$TESSALY")
  if [ "$(id -u)" -ne 0 ]; then :
  elif other_user_tool; then
    user_tool=("${other_user[@]}")
  else
    echo "the read-only folder is left to the long-name case: $other_user_why"
    setups=()
  fi
  setups+=("name without room for a temporary file|$work/long|$long|File name too long|")
  for setup in "${setups[@]}"; do
    IFS='|' read -r kind dir name cause runner <<<"$setup"
    local path="$dir/$name"
    while IFS='|' read -r case prepare command message; do
      case_begin "$kind: $case"
      rm -rf "$dir"; mkdir "$dir"
      : >"$path.lock"
      if [ "$prepare" = "state file" ]; then cp "$fresh" "$path"; fi
      local tool=("$TESSALY")
      if [ -n "$runner" ]; then
        chown -R 65534:65534 "$dir" 2>/dev/null; chmod 555 "$dir"; tool=("${user_tool[@]}")
      fi
      # shellcheck disable=SC2086
      env XDG_STATE_HOME="$dir" "${tool[@]}" $command --sim-fast --sim-state "$path" \
        </dev/null >"$work/out" 2>"$work/err"
      status=$?
      status_is 1; err_has "$message"; err_has "cannot create a file in $dir: $cause"
      err_lacks "the module stored"
      if [ "$prepare" = "state file" ]; then same_file "$path" "$fresh"; else no_file "$path"; fi
      no_temp_in "$dir"
      chmod 755 "$dir"
    done <<TABLE
no state file yet|none|probe|ovelin_i2c_sim: cannot write the state file $path
a store that cannot persist|state file|write --yes --no-backup $tuning|tessaly: storing '$tuning' failed: lost contact with the module while waiting for its verdict
a store that cannot persist, unverified|state file|write --yes --no-backup --no-verify $tuning|; the module's store did not persist
TABLE
  done

  # A store rests on the sync of the new state file before its rename, and
  # on the folder's after it: a sync that fails is a store that did not
  # persist, and a failed first sync leaves the state file as it was.
  while IFS='|' read -r k cause; do
    case_begin "a sync of the state file that fails: fsync=$k"
    rm -f "$state"; "$TESSALY" probe "${sim[@]}" >/dev/null 2>&1 </dev/null
    cp "$state" "$work/before.state"
    run OVELIN_SIM_FAIL=fsync=$k -- write "${sim[@]}" --yes --no-backup "$vc4"
    status_is 1; err_has "ovelin_i2c_sim: cannot write the state file $state: $cause; the module's store did not persist"
    err_has "tessaly: storing '$vc4' failed: lost contact with the module while waiting for its verdict"
    err_lacks "the module stored"; no_temp_in "$work"
    if [ "$k" = 1 ]; then same_file "$state" "$work/before.state"; fi
  done <<TABLE
1|Input/output error
2|cannot sync its folder $work: Input/output error
TABLE

  case_begin "a store leaves no temporary file and a private state file"
  rm -f "$state"
  run -- write "${sim[@]}" --yes --no-backup "$vc4"
  status_is 0; no_temp_in "$work"; stored_is "$vc4"
  [ "$(stat -c %a "$state")" = 600 ] || fail "the state file's mode is $(stat -c %a "$state")"
}

group_cause() {
  need_emulator
  # The small file's update: transfers 1 to 3 check the module, 4 and 5 send
  # the frames, 6 and 7 are the verdict's polls.
  while IFS='|' read -r env verdict; do
    case_begin "the cause of a failed update: $env"
    # shellcheck disable=SC2086
    run $env -- write "${sim[@]}" --yes --no-backup "$small"
    status_is 1; err_has "tessaly: storing '$small' failed: $verdict"; stored_is "$stored"
  done <<'TABLE'
OVELIN_SIM_FAIL=rdwr=6,rdwr=7|lost contact with the module while waiting for its verdict
OVELIN_SIM_STATUS=0xFFFFFFFF,0xFFFFFFFF|the module gave no verdict within 10.0 s (its status: 0xffffffff)
OVELIN_SIM_FAIL=rdwr=6 OVELIN_SIM_STATUS=1|the module gave no verdict within 10.0 s (its status: 0x00000001)
TABLE
}

run_group
