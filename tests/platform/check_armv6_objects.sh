#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Every object file given must be built for ARMv6 with hard-float VFPv2:
# readelf -A shows Tag_CPU_arch v6, Tag_FP_arch VFPv2 and arguments in VFP
# registers, and no Advanced SIMD. The linked programs and libraries are not
# checked: the start files they take from the toolchain are ARMv7.
#   check_armv6_objects.sh OBJECT...
set -euo pipefail
readelf_tool="${READELF:-readelf}"
[ $# -gt 0 ] || { echo "no object files given"; exit 1; }

status=0
for obj in "$@"; do
  attrs=$("$readelf_tool" -A "$obj")
  tag() { sed -n "s/^ *$1: //p" <<< "$attrs"; }
  problems=()
  [ "$(tag Tag_CPU_arch)" = v6 ] || problems+=("Tag_CPU_arch '$(tag Tag_CPU_arch)'")
  [ "$(tag Tag_FP_arch)" = VFPv2 ] || problems+=("Tag_FP_arch '$(tag Tag_FP_arch)'")
  [ "$(tag Tag_ABI_VFP_args)" = "VFP registers" ] || problems+=("Tag_ABI_VFP_args '$(tag Tag_ABI_VFP_args)'")
  [ -z "$(tag Tag_Advanced_SIMD_arch)" ] || problems+=("Tag_Advanced_SIMD_arch '$(tag Tag_Advanced_SIMD_arch)'")
  if [ ${#problems[@]} -gt 0 ]; then
    echo "$obj: ${problems[*]}"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$# object files tagged ARMv6, VFPv2, VFP argument registers"
exit $status
