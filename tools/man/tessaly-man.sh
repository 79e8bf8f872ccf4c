#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Makes the manual page tessaly.1 from the tool's own help: help2man turns
# "tessaly --help" into the page, and the help of every command that the
# overview lists is added as a section of its own, so that the page follows
# the program.
#
#   tessaly-man.sh TESSALY PAGE
set -euo pipefail
tessaly=${1:?program} page=${2:?page}

include=$(mktemp)
trap 'rm -f "$include"' EXIT

# The command names: the first word of each line under "Commands:".
commands=$("$tessaly" --help | awk '/^Commands:/ {on = 1; next} on && NF == 0 {exit} on {print $1}')
[ -n "$commands" ] || { echo "tessaly-man.sh: no command found in '$tessaly --help'" >&2; exit 1; }

# Roff text as written: backslashes and dashes escaped, lines that begin
# with a control character protected.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e 's/^\([.'\'']\)/\\\&\1/'; }

{
  echo "[COMMAND DETAILS]"
  for command in $commands; do
    printf '.SS "tessaly %s"\n.nf\n' "$command"
    "$tessaly" "$command" --help | roff
    printf '.fi\n'
  done
  echo "[SEE ALSO]"
  echo "The README of libovelin_tessaly describes every command with examples."
} >"$include"

help2man --no-info --section=1 \
  --name="reads, stores and converts the tuning file of a camera module" \
  --include="$include" --output="$page.tmp" "$tessaly"
mv "$page.tmp" "$page"
