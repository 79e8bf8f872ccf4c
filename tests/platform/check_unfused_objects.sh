#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The resampled lens-shading values are bit-exact on every target only when
# no multiply-add is fused (-ffp-contract=off): the object files given hold
# no fused multiply-add instruction of aarch64 (fmadd, fmsub, fnmadd, fnmsub,
# fmla, fmls), 32-bit ARM (vfma, vfms, vfnma, vfnms) or x86 (vfmadd...,
# vfmsub..., vfnmadd..., vfnmsub...).
#   check_unfused_objects.sh OBJECT...
set -euo pipefail
objdump_tool="${OBJDUMP:-objdump}"
[ $# -gt 0 ] || { echo "no object files given"; exit 1; }
status=0
for obj in "$@"; do
  fused=$("$objdump_tool" -d --no-show-raw-insn "$obj" |
    grep -E $'\t''(fn?m(add|sub|la|ls)|vfn?m[as]|vfn?m(add|sub)[0-9a-z]*)[.[:space:]]' || true)
  if [ -n "$fused" ]; then
    echo "$obj: fused multiply-add:"
    head -n 5 <<<"$fused"
    status=1
  fi
done
[ $status -eq 0 ] && echo "$# object files without fused multiply-add"
exit $status
