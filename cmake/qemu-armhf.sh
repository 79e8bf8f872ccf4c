#!/bin/sh
# Runs an armhf program on the build host under qemu-user:
#   qemu-armhf.sh [--exec-shim LIBRARY] [QEMU_OPTION...] PROGRAM ARGS...
#
# The armhf loader and libraries are those of the multiarch packages
# (libc6:armhf and what the armhf -dev packages pull in), so that the loader
# and the C library come from one glibc build; the cross compiler's copies
# under /usr/arm-linux-gnueabihf are another build, and a process that mixes
# the two crashes in fork. OVELIN_ARMHF_ROOT names another root (qemu's -L).
#
# qemu-arm is itself a host program, so a preload meant for the emulated
# program (the module emulator) reaches it with -E instead of the host's
# loader. LIBRARY, when it exists, is preloaded too: it runs the ARM programs
# that the emulated program executes through this script in turn, since the
# host cannot start them by itself (tests/platform/qemu_exec_shim.cpp).
set -eu
shim=
if [ "${1:-}" = --exec-shim ]; then
  shim=$2
  shift 2
fi
preload=${OVELIN_QEMU_PRELOAD:-${LD_PRELOAD:-}}
unset OVELIN_QEMU_PRELOAD LD_PRELOAD
if [ -n "$shim" ] && [ -f "$shim" ]; then
  OVELIN_QEMU_WRAPPER="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
  OVELIN_QEMU_EXEC_SHIM=$shim
  export OVELIN_QEMU_WRAPPER OVELIN_QEMU_EXEC_SHIM
  case ":$preload:" in
    *":$shim:"*) ;;
    *) preload="$shim${preload:+:$preload}" ;;
  esac
fi
if [ -n "$preload" ]; then
  set -- -E "LD_PRELOAD=$preload" "$@"
fi
if [ -n "${OVELIN_ARMHF_ROOT:-}" ]; then
  set -- -L "$OVELIN_ARMHF_ROOT" "$@"
fi
exec qemu-arm -cpu cortex-a7 "$@"
