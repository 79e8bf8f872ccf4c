# SPDX-License-Identifier: LGPL-2.1-or-later
"""tessaly.export: the module's tuning file for the board's pipeline, as the
dict that Picamera2 takes, held to the file that `tessaly export` writes."""
import json
import os
import re

import pytest

import tessaly
from conftest import DATA

STORED = (DATA / "vc4-v2" / "imx477.json").read_text()


@pytest.mark.parametrize("board, target", [("pi5", "pisp"), ("pi4", "bcm2835")])
def test_export_is_the_tools_file(tool, on_board, tmp_path, board, target):
    """On an emulated Pi 5 the stored vc4 file comes converted to pisp, on a
    Pi 4 as it is stored; either way the dict of the file that the tool
    exports from the same module."""
    on_board(board)
    exported = tessaly.export()
    assert exported["target"] == target
    written = tmp_path / "exported.json"
    done = tool("export", "--simulate", "--sim-fast", "--sim-state", os.environ["OVELIN_SIM_STATE"], "-o", written)
    assert done.returncode == 0, done.stderr.decode()
    assert exported == json.loads(written.read_text())
    if target == "bcm2835":
        assert exported == json.loads(STORED)


@pytest.mark.parametrize("name, target", [("vc4", "bcm2835"), ("pisp", "pisp")])
def test_export_for_a_target_named(on_board, name, target):
    """A target given decides, on another board and off a Raspberry Pi."""
    for board in ("pi5", "pc"):
        on_board(board)
        assert tessaly.export(1, name)["target"] == target


@pytest.mark.parametrize("board", ["pc", "none"])
def test_export_off_a_raspberry_pi_asks_for_the_target(on_board, board):
    on_board(board)
    with pytest.raises(tessaly.Error, match='this machine is no Raspberry Pi that tessaly knows: name the pipeline '
                                            'with target="bcm2835" or target="pisp"'):
        tessaly.export()


@pytest.mark.parametrize("target, shown", [("PiSP", "PiSP"), ("pisp\x00x", "pisp\\x00x")])
def test_export_of_an_unknown_target(target, shown):
    """The message names the target whole, a NUL in it too."""
    with pytest.raises(ValueError, match=re.escape(f"unknown target '{shown}': ")):
        tessaly.export(target=target)


def stored_then(path, code):
    """A scenario that stores the file at `path` on the module, then runs `code`."""
    return f"""
module = tessaly.Module(1)
module.write_json(open({str(path)!r}, "rb").read())
module.close()
{code}
"""


def test_export_refuses_what_libcamera_would_not_load(emulated):
    """Two blocks of one algorithm type: the report of the check comes with
    the TuningError, and its errors as the hints."""
    outcome = emulated(stored_then(DATA / "check" / "two_dpc.json", """
try:
    tessaly.export(target="bcm2835")
except tessaly.TuningError as error:
    result = [error.report.loads, error.report.errors, str(error).splitlines(), [str(f) for f in error.report.findings]]
"""))
    loads, errors, lines, findings = outcome.result
    assert (loads, errors) == (False, 1)
    assert lines[0] == "the module's tuning file for bcm2835: does not load on bcm2835 (1 error)"
    assert lines[1:] == ["  " + finding for finding in findings]
    assert findings[0].startswith("the module's tuning file for bcm2835:7: error: algorithms[2].\"rpi.dpc\": a second "
                                  "block of the algorithm type \"dpc\"")


def test_export_refuses_repeated_keys(emulated):
    """The legacy imx219 file repeats "rpi.dpc": refused before it is converted."""
    outcome = emulated(stored_then(DATA / "legacy" / "imx219.json", 'tessaly.export(target="pisp")'))
    assert outcome.error == "TuningError"
    assert outcome.message.startswith("the module's tuning file has repeated keys, which libcamera cannot use\n"
                                      "  the module's tuning file:")


def test_export_converts_a_legacy_file(emulated):
    outcome = emulated(stored_then(DATA / "legacy" / "imx477.json",
                                   'tuning = tessaly.export(target="vc4"); '
                                   'result = [tuning["version"], tuning["target"], len(tuning["algorithms"])]'))
    legacy = json.loads((DATA / "legacy" / "imx477.json").read_text())
    assert outcome.result == ["2", "bcm2835", len(legacy)]


def test_export_warns_of_a_changed_default_mode(emulated):
    """imx290's default metering mode "matrix" is not among the template's:
    the pisp file that loads comes with a TuningWarning that says so."""
    outcome = emulated(stored_then(DATA / "vc4-v2" / "imx290.json", """
import warnings
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    tuning = tessaly.export(target="pisp")
result = [tuning["target"], [str(w.message) for w in caught if w.category is tessaly.TuningWarning]]
"""))
    target, warned = outcome.result
    assert target == "pisp"
    assert ("the module's tuning file for pisp:1: warning: algorithms[5].\"rpi.agc\".metering_modes: the default "
            "metering mode changes from \"matrix\" to \"centre-weighted\"") in [line.split(";")[0] for line in warned]


def test_export_says_why_the_module_gave_nothing(emulated):
    outcome = emulated('tessaly.export(target="pisp")', SIZE="0xFFFFFFFF")
    assert outcome.error == "StoredDataError" and "nothing is stored" in outcome.message
