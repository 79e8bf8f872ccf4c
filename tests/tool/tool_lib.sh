#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# What the tool's test scripts share: a scratch folder, the run helpers and
# the checks. A test script sources it, defines group_NAME functions and ends
# with run_group.
#
#   SCRIPT.sh GROUP
#
# TESSALY names the command that runs the tool (the binary, or in a cross
# build a launcher), TESSALY_PROGRAM and TESSALY_LIBRARY the binary and the
# library themselves, OVELIN_TEST_DATA the test data, SIM_LIBRARY the
# emulator (empty when it is not built: the module groups are then skipped),
# SIM_PRELOAD the LD_PRELOAD that loads it into the tool (with the
# sanitizers' runtime first in a sanitizer build).
# TREE_DUMP the program that prints the tree libcamera reads from a file.
set -uo pipefail

group=${1:?group}
: "${TESSALY:?}" "${OVELIN_TEST_DATA:?}"
SIM_LIBRARY=${SIM_LIBRARY:-}
SIM_PRELOAD=${SIM_PRELOAD:-$SIM_LIBRARY}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing of the user's environment reaches the runs: the default state file
# lives in the scratch directory, and no emulator variable is set.
export XDG_STATE_HOME="$work/xdg"
unset TESSALY_SIMULATE TESSALY_SIM_LIBRARY
for name in $(compgen -e | grep '^OVELIN_SIM_'); do unset "$name"; done

stored="$OVELIN_TEST_DATA/vc4-v2/imx477.json"   # what a fresh emulated module stores
legacy="$OVELIN_TEST_DATA/legacy/imx477.json"
vc4="$OVELIN_TEST_DATA/vc4-v2/imx219.json"
state="$work/module.state"
sim=(--sim-fast --sim-state "$state")

failures=0
current=""
status=0

case_begin() { current=$1; rm -f "$state"; }

fail() {
  echo "FAIL [$group] $current: $*"
  echo "--- status $status; stdout (first lines):"; head -n 5 "$work/out"
  echo "--- stderr:"; cat "$work/err"
  failures=$((failures + 1))
}

# run [ENV=VALUE...] -- ARGS...: runs the tool with no standard input.
run() { run_with_input /dev/null "$@"; }

# run_with_input FILE [ENV=VALUE...] -- ARGS...
run_with_input() {
  local input=$1; shift
  local env=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  env "${env[@]}" timeout 120 "$TESSALY" "$@" <"$input" >"$work/out" 2>"$work/err"
  status=$?
}

status_is() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
out_has() { grep -qF -- "$1" "$work/out" || fail "stdout lacks: $1"; }
err_has() { grep -qF -- "$1" "$work/err" || fail "stderr lacks: $1"; }
err_lacks() { ! grep -qF -- "$1" "$work/err" || fail "stderr has: $1"; }
out_empty() { [ ! -s "$work/out" ] || fail "stdout is not empty"; }
err_empty() { [ ! -s "$work/err" ] || fail "stderr is not empty"; }
err_lines_are() { [ "$(wc -l <"$work/err")" -eq "$1" ] || fail "stderr has $(wc -l <"$work/err") lines, expected $1"; }
out_is_file() { cmp -s "$work/out" "$1" || fail "stdout differs from $1"; }
same_file() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
no_file() { [ ! -e "$1" ] || fail "$1 exists"; }
# No temporary output file is left in the directory.
no_temp_in() { [ -z "$(find "$1" -maxdepth 1 -name '.*.??????' -print -quit)" ] || fail "temporary file left in $1"; }
# The JSON texts are the same when the blanks between tokens are set aside
# (the test files hold no blank inside a string that matters here).
# libcamera reads the same tree from both files (the checking library's
# reading, in the form of libcamera's own dump).
same_tree() {
  : "${TREE_DUMP:?}"
  cmp -s <($TREE_DUMP "$1" 2>&1) <($TREE_DUMP "$2" 2>&1) || fail "libcamera reads $1 otherwise than $2"
}
same_tokens() { [ "$(tr -d ' \n' <"$1")" = "$(tr -d ' \n' <"$2")" ] || fail "$1 and $2 differ beyond layout"; }

# What the emulated module stores now, read by a new process.
stored_is() {
  env "${@:2}" "$TESSALY" read "${sim[@]}" >"$work/stored" 2>"$work/stored.err" </dev/null ||
    { fail "reading back failed: $(cat "$work/stored.err")"; return; }
  cmp -s "$work/stored" "$1" || fail "the module stores something other than $1"
}

# other_user_tool: sets $other_user to a command that runs the tool as user
# 65534, who has no power over file modes, and returns 0; or, when no such
# run is possible here, sets $other_user_why to the reason and returns 1.
# The build tree may lie where only its owner may enter (root's home, a
# Debian 12 home, a mktemp -d folder), so that user gets a copy of the tool,
# its library and the emulator in a scratch folder of its own; the copy
# finds the emulator beside it as the built tool does.
other_user_tool() {
  other_user=()
  other_user_why=""
  local setpriv=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  if [ "$(id -u)" -ne 0 ]; then
    other_user_why="only root can run the tool as another user"; return 1
  fi
  if ! "${setpriv[@]}" true 2>/dev/null; then
    other_user_why="setpriv cannot run a program as user 65534 here"; return 1
  fi
  if [ -z "${TESSALY_PROGRAM:-}" ] || [ -z "${TESSALY_LIBRARY:-}" ] || [ "$TESSALY" != "$TESSALY_PROGRAM" ]; then
    # A cross build's launcher runs the program from the build tree.
    if "${setpriv[@]}" "$TESSALY" --version >/dev/null 2>&1; then
      other_user=("${setpriv[@]}" "$TESSALY"); return 0
    fi
    other_user_why="the tool runs through a launcher in the build tree, which user 65534 cannot reach"
    return 1
  fi
  local dir="$work/for-user-65534"
  rm -rf "$dir"
  mkdir -p "$dir/bin" "$dir/lib" "$dir/sim"
  cp "$TESSALY_PROGRAM" "$dir/bin/tessaly"
  cp -L "$TESSALY_LIBRARY" "$dir/lib/$(basename "$TESSALY_LIBRARY")"
  if [ -n "$SIM_LIBRARY" ] && [ -f "$SIM_LIBRARY" ]; then cp "$SIM_LIBRARY" "$dir/sim/"; fi
  chmod -R a+rX "$dir"
  chmod 711 "$work"
  other_user=("${setpriv[@]}" env LD_LIBRARY_PATH="$dir/lib" "$dir/bin/tessaly")
  if ! "${other_user[@]}" --version >/dev/null 2>&1; then
    other_user_why="user 65534 cannot run the copy of the tool in $dir: $("${other_user[@]}" --version 2>&1 | head -n 1)"
    other_user=()
    return 1
  fi
}

# paste_into_bash LINE...: types the lines into an interactive bash, as a
# user pastes them into a terminal (history expansion on, no startup
# files), with the tool on PATH as "tessaly": the first line is a command,
# the others the answers that it reads. Sets $status to the command's;
# its output goes where the checks look (stderr also holds bash's prompts).
paste_into_bash() {
  mkdir -p "$work/bin"
  ln -sfn "$TESSALY" "$work/bin/tessaly"
  printf '%s\n' "$@" |
    env PATH="$work/bin:$PATH" HISTFILE="$work/bash_history" timeout 120 bash --norc --noprofile -i \
      >"$work/out" 2>"$work/err"
  status=$?
}

need_emulator() {
  if [ -z "$SIM_LIBRARY" ] || [ ! -f "$SIM_LIBRARY" ]; then
    echo "the module emulator is not built; skipping the $group tests"
    exit 77
  fi
}

# Runs the group named on the command line and reports.
run_group() {
  "group_$group"
  if [ "$failures" -gt 0 ]; then
    echo "$failures failed checks in group $group"
    exit 1
  fi
  echo "group $group passed"
}
