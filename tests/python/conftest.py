# SPDX-License-Identifier: LGPL-2.1-or-later
"""Fixtures of the Python module's tests (run by run_tests.sh).

This interpreter runs with the module emulator preloaded: bus 1 holds a fresh
emulated module in virtual time, which the tests here only read. The emulator
reads its settings once per process, so a test that needs other settings, or
that stores a file, runs its scenario in an interpreter of its own
(`emulated`), on a module of its own.
"""
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

DATA = Path(os.environ.get("OVELIN_TEST_DATA", Path(__file__).resolve().parents[1] / "data"))

# Runs the scenario given as its argument with `tessaly` imported, and prints
# one line of JSON last: the value of `result`, or the exception raised with
# its attributes.
CHILD = r"""
import json, sys, tessaly
scope = {"tessaly": tessaly}
try:
    exec(compile(sys.argv[1], "<scenario>", "exec"), scope)
    outcome = {"result": scope.get("result")}
except (tessaly.Error, ValueError, TypeError) as error:
    outcome = {"error": type(error).__name__, "message": str(error),
               "attributes": {key: value for key, value in vars(error).items()
                              if isinstance(value, (int, str, list, type(None)))}}
print(json.dumps(outcome))
"""


class Outcome:
    """What a scenario gave: `result`, or `error` (the exception's class name),
    `message` and `attributes`; and the lines it `printed` before."""

    def __init__(self, outcome, printed):
        self.printed = printed
        self.result = outcome.get("result")
        self.error = outcome.get("error")
        self.message = outcome.get("message", "")
        self.attributes = outcome.get("attributes", {})

    def __repr__(self):
        return f"Outcome(result={self.result!r}, error={self.error!r}, message={self.message!r})"


def emulator_environment(tmp_path, **settings):
    """The environment of an interpreter on the emulated module of tmp_path
    (its state file tmp_path/"module.state", its backups under
    tmp_path/"state"), in virtual time unless TIME says otherwise; settings
    as `emulated` takes them."""
    environment = {key: value for key, value in os.environ.items() if not key.startswith("OVELIN_SIM_")}
    environment.update(OVELIN_SIM_BUSES="1", OVELIN_SIM_STATE=str(tmp_path / "module.state"),
                       OVELIN_SIM_TIME="virtual", XDG_STATE_HOME=str(tmp_path / "state"))
    for key, value in settings.items():
        environment.pop(f"OVELIN_SIM_{key}", None)
        if value is not None:
            environment[f"OVELIN_SIM_{key}"] = value
    return environment


@pytest.fixture
def emulated(tmp_path):
    """run(code, stored=None, expect_printed=False, environment_too=None,
    **settings) runs `code` in
    a fresh interpreter with the emulator preloaded, on a fresh module of its
    own (its state in tmp_path), in virtual time unless TIME says otherwise.
    `stored` (bytes) is the module's raw state: the blob that it stores.
    Its backups go to tmp_path/"state"/tessaly/backups ($XDG_STATE_HOME).
    `settings` are OVELIN_SIM_* variables without their prefix, e.g.
    STATUS="2"; None leaves one unset. Whatever the scenario prints before
    its outcome is the outcome's `printed`, which must be empty unless
    `expect_printed`. `environment_too` holds further variables."""
    state = tmp_path / "module.state"

    def run(code, stored=None, expect_printed=False, environment_too=None, **settings):
        environment = emulator_environment(tmp_path, **settings)
        environment.update(environment_too or {})
        if stored is not None:
            state.write_bytes(stored)
        child = subprocess.run([sys.executable, "-c", CHILD, code], env=environment, capture_output=True,
                               text=True, timeout=180, check=False)
        lines = child.stdout.splitlines()
        assert child.returncode == 0 and lines, (
            f"the scenario printed {child.stdout!r} (status {child.returncode}); standard error:\n{child.stderr}")
        outcome = Outcome(json.loads(lines[-1]), lines[:-1])
        assert expect_printed or not outcome.printed, f"the scenario printed {outcome.printed!r}"
        return outcome

    return run


@pytest.fixture(scope="session")
def tool():
    """run(*args) runs the tessaly tool of this build; it returns the
    completed process, with standard error as text."""
    program = os.environ.get("TESSALY")
    if not program:
        pytest.skip("TESSALY names no tool")

    def run(*args):
        return subprocess.run([program, *map(str, args)], capture_output=True, timeout=180, check=False)

    return run


def device_tree(folder, model, *compatible):
    """A device tree that names a board; returns its "compatible" file."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "compatible").write_bytes(b"".join(entry.encode() + b"\0" for entry in compatible))
    (folder / "model").write_bytes(model.encode() + b"\0")
    return folder / "compatible"


# The boards of the tests: (name, model, compatible strings, pipeline).
BOARDS = [
    ("pi5", "Raspberry Pi 5 Model B Rev 1.0", ("raspberrypi,5-model-b", "brcm,bcm2712"), "pisp"),
    ("pi4", "Raspberry Pi 4 Model B Rev 1.4", ("raspberrypi,4-model-b", "brcm,bcm2711"), "bcm2835"),
    ("pi3", "Raspberry Pi 3 Model B Plus Rev 1.3", ("raspberrypi,3-model-b-plus", "brcm,bcm2837"), "bcm2835"),
]


@pytest.fixture
def on_board(tmp_path, monkeypatch):
    """on_board(name) makes this process see the device tree of a board of
    BOARDS, or of no Raspberry Pi ("pc"), or none at all ("none")."""

    def choose(name):
        if name == "none":
            path = tmp_path / "no-device-tree" / "compatible"
        elif name == "pc":
            path = device_tree(tmp_path / "pc", "QEMU Virtual Machine", "linux,dummy-virt")
        else:
            _, model, compatible, _ = next(board for board in BOARDS if board[0] == name)
            path = device_tree(tmp_path / name, model, *compatible)
        monkeypatch.setenv("TESSALY_DEVICE_TREE", str(path))
        return path

    return choose
