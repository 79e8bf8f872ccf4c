#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Python extension is a shared object of the architecture whose
# interpreter loads it: its name carries the architecture's extension
# suffix, its ELF header the class and machine, an armhf one passes floating
# point arguments in VFP registers, and it exports the module's init function.
#   check_extension_elf.sh EXTENSION TRIPLET     (TRIPLET: x86_64-linux-gnu, ...)
set -euo pipefail
extension=${1:?usage: check_extension_elf.sh EXTENSION TRIPLET}
triplet=${2:?usage: check_extension_elf.sh EXTENSION TRIPLET}
readelf_tool=${READELF:-readelf}
case "$triplet" in
  x86_64-linux-gnu) class=ELF64 machine="Advanced Micro Devices X86-64" ;;
  aarch64-linux-gnu) class=ELF64 machine=AArch64 ;;
  arm-linux-gnueabihf) class=ELF32 machine=ARM ;;
  *) echo "no expectation for the triplet $triplet"; exit 1 ;;
esac

problems=()
name=$(basename "$extension")
[[ $name == _tessaly.cpython-*-"$triplet".so ]] || problems+=("the name $name lacks the suffix of $triplet")
header=$("$readelf_tool" -h "$extension")
field() { sed -n "s/^ *$1: *//p" <<<"$header"; }
[ "$(field Class)" = "$class" ] || problems+=("class '$(field Class)', not $class")
[ "$(field Machine)" = "$machine" ] || problems+=("machine '$(field Machine)', not $machine")
[[ $(field Type) == DYN* ]] || problems+=("type '$(field Type)', not a shared object")
if [ "$triplet" = arm-linux-gnueabihf ]; then
  vfp=$("$readelf_tool" -A "$extension" | sed -n 's/^ *Tag_ABI_VFP_args: //p')
  [ "$vfp" = "VFP registers" ] || problems+=("Tag_ABI_VFP_args '$vfp', not VFP registers")
fi
symbols=$("$readelf_tool" --dyn-syms -W "$extension")
grep -q ' PyInit__tessaly$' <<<"$symbols" || problems+=("no PyInit__tessaly exported")

if [ ${#problems[@]} -gt 0 ]; then
  printf '%s: %s\n' "$extension" "${problems[@]}"
  exit 1
fi
echo "$name: $class $machine shared object with PyInit__tessaly"
