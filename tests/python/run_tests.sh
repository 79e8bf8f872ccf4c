#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs the Python module's tests with pytest under Debian's python3, with
# the module emulator preloaded as `tessaly --simulate` preloads it: bus 1
# holds a fresh emulated module whose state lives in a scratch folder, in
# virtual time; so do the backups ($XDG_STATE_HOME). Tests that need other emulator settings start interpreters
# of their own (conftest.py).
#   run_tests.sh TEST_DIR [PYTEST_ARGS...]
# Environment: PYTHONPATH (the built package), TESSALY_SIM_PRELOAD (the
# LD_PRELOAD list), TESSALY (the tool), OVELIN_TEST_DATA, OVELIN_SANITIZE.
set -euo pipefail
tests=${1:?usage: run_tests.sh TEST_DIR [PYTEST_ARGS...]}
shift
python=/usr/bin/python3
"$python" -c 'import pytest' 2>/dev/null || { echo "pytest is missing: apt-get install python3-pytest"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export OVELIN_SIM_BUSES=1 OVELIN_SIM_STATE="$scratch/module.state" OVELIN_SIM_TIME=virtual
# The backups of the writes, and nothing else kept between runs, go there too.
export XDG_STATE_HOME="$scratch/state"
# Nothing is left in the source tree: no bytecode, no pytest cache.
export PYTHONDONTWRITEBYTECODE=1
if [ "${OVELIN_SANITIZE:-OFF}" = ON ]; then
  # The interpreter keeps what it allocates until it exits, which leak
  # detection would report as leaks of the extension; the other checks stay.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi
LD_PRELOAD="$TESSALY_SIM_PRELOAD" "$python" -m pytest -p no:cacheprovider -q -rs "$tests" "$@"
