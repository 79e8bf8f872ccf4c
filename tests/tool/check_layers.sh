#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The tool's layers hold: cli/ includes nothing of module/ or commands/,
# module/ nothing of commands/, and the checking, diff, show and exchange
# libraries nothing of tools/.
# Then the same check must find a planted include that runs back up.
#
#   check_layers.sh SOURCE_DIR
set -uo pipefail
root=${1:?source dir}

# violations DIR: the includes under DIR/tools, DIR/src/check, DIR/src/diff,
# DIR/src/show and DIR/src/exchange that run back up a layer, one per line.
# (The exchange's "module/" is the library's src/module.)
violations() {
  grep -rn '#include "\(commands\|module\)/' "$1/tools/cli"
  grep -rn '#include "commands/' "$1/tools/module"
  grep -rn '#include "\(cli\|commands\|module\)/\|tools/' "$1/src/check" "$1/src/diff" "$1/src/show"
  grep -rn '#include "\(cli\|commands\)/\|tools/' "$1/src/exchange"
}

found=$(violations "$root")
if [ -n "$found" ]; then
  echo "FAIL: includes that run back up a layer:"; echo "$found"; exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tools" "$scratch/src"
cp -r "$root/tools/cli" "$root/tools/module" "$scratch/tools/"
cp -r "$root/src/check" "$root/src/diff" "$root/src/show" "$root/src/exchange" "$scratch/src/"
printf '#include "commands/registry.hpp"\n' >>"$scratch/tools/module/backup.cpp"
[ -n "$(violations "$scratch")" ] || { echo "FAIL: a planted include of commands/ in module/ goes unseen"; exit 1; }
echo "the layers hold"
