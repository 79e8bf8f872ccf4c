#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs a program of an ARM target on the build host under qemu-user:
#   qemu-user.sh ARCH [--exec-shim LIBRARY] [QEMU_OPTION...] PROGRAM ARGS...
# ARCH is the Debian architecture: armhf (qemu-arm as a Cortex-A7, the
# oldest core of the boards that run ARMv7) or arm64 (qemu-aarch64 as a
# Cortex-A53, the core of the Pi 3 and Zero 2 W).
#
# The target's loader and libraries are those of the multiarch packages
# (libc6:ARCH, libstdc++6:ARCH and what the -dev packages pull in), so that
# the loader, the C library and the C++ library come from one build; the
# cross compiler's copies under /usr/TRIPLET are another build, and a process
# that mixes the two crashes in fork. OVELIN_QEMU_ROOT names another root
# (qemu's -L).
#
# qemu is itself a host program, so a preload meant for the emulated program
# (the module emulator) reaches it with -E instead of the host's loader.
# LIBRARY, when it exists, is preloaded too: it runs the target's programs
# that the emulated program executes through this script in turn, since the
# host cannot start them by itself (cmake/qemu_exec_shim.cpp).
set -eu
arch=${1:?usage: qemu-user.sh ARCH [--exec-shim LIBRARY] PROGRAM ARGS...}
shift
case "$arch" in
  armhf) qemu="qemu-arm -cpu cortex-a7" ;;
  arm64) qemu="qemu-aarch64 -cpu cortex-a53" ;;
  *) echo "qemu-user.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
shim=
if [ "${1:-}" = --exec-shim ]; then
  shim=$2
  shift 2
fi
preload=${OVELIN_QEMU_PRELOAD:-${LD_PRELOAD:-}}
unset OVELIN_QEMU_PRELOAD LD_PRELOAD
if [ -n "$shim" ] && [ -f "$shim" ]; then
  OVELIN_QEMU_WRAPPER="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
  OVELIN_QEMU_ARCH=$arch
  OVELIN_QEMU_EXEC_SHIM=$shim
  export OVELIN_QEMU_WRAPPER OVELIN_QEMU_ARCH OVELIN_QEMU_EXEC_SHIM
  case ":$preload:" in
    *":$shim:"*) ;;
    *) preload="$shim${preload:+:$preload}" ;;
  esac
fi
if [ -n "$preload" ]; then
  set -- -E "LD_PRELOAD=$preload" "$@"
fi
if [ -n "${OVELIN_QEMU_ROOT:-}" ]; then
  set -- -L "$OVELIN_QEMU_ROOT" "$@"
fi
# shellcheck disable=SC2086 # the program and its CPU option
exec $qemu "$@"
