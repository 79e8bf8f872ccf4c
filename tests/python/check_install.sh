#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Python module installed under prefixes other than /usr, as a user
# installs it: into ~/.local (of a scratch home), where Debian's python3
# imports it without help, and into another prefix, where the install says
# which PYTHONPATH to set, and python3 imports it with that.
#   check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check_install.sh BUILD_DIR}" && pwd)
python=/usr/bin/python3
fail() { echo "python install: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Only the home, no other setting, tells python3 where the user's folder is.
unset PYTHONPATH PYTHONUSERBASE PYTHONNOUSERSITE
export PYTHONDONTWRITEBYTECODE=1
# imports HOME [PYTHONPATH]: the installed package's path, as python3 imports it.
imports() {
  (cd "$scratch" && HOME=$1 PYTHONPATH=${2:-} "$python" -c 'import tessaly; print(tessaly.__file__)')
}

home="$scratch/home"
mkdir -p "$home"
HOME=$home cmake --install "$build" --prefix "$home/.local" >"$scratch/user.log" || { cat "$scratch/user.log"; fail "cmake --install failed"; }
grep -q "finds tessaly in" "$scratch/user.log" || { cat "$scratch/user.log"; fail "the install into ~/.local does not say that python3 finds the module"; }
found=$(imports "$home") || fail "python3 does not import the module installed into ~/.local"
case $found in "$home/.local/"*) ;; *) fail "python3 imported $found, not the one in ~/.local" ;; esac
echo "~/.local: $found"

prefix="$scratch/opt"
cmake --install "$build" --prefix "$prefix" >"$scratch/opt.log" || { cat "$scratch/opt.log"; fail "cmake --install failed"; }
folder=$(sed -n 's/.*to import tessaly, set PYTHONPATH=//p' "$scratch/opt.log")
[ -n "$folder" ] || { cat "$scratch/opt.log"; fail "the install into $prefix does not say what PYTHONPATH to set"; }
found=$(imports "$scratch/empty-home" "$folder") || fail "python3 does not import the module with PYTHONPATH=$folder"
case $found in "$prefix/"*) ;; *) fail "python3 imported $found, not the one in $prefix" ;; esac
echo "$prefix with PYTHONPATH: $found"
