#!/bin/sh
# Runs an armhf program on the build host under qemu-user: qemu-arm [-E ...] PROGRAM ARGS...
# qemu-arm itself is a host program, so a preload meant for the emulated
# program (the module emulator) is passed to it with -E instead of reaching
# the host's dynamic loader.
set -eu
root=${OVELIN_ARMHF_ROOT:-/usr/arm-linux-gnueabihf}
if [ -n "${LD_PRELOAD:-}" ]; then
  preload=$LD_PRELOAD
  unset LD_PRELOAD
  exec qemu-arm -L "$root" -cpu cortex-a7 -E "LD_PRELOAD=$preload" "$@"
fi
exec qemu-arm -L "$root" -cpu cortex-a7 "$@"
