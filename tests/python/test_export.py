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
                                            'with target="bcm2835" or target="pisp"') as raised:
        tessaly.export()
    # No subclass names this cause: it is tessaly.Error itself.
    assert type(raised.value) is tessaly.Error


@pytest.mark.parametrize("target, shown", [("PiSP", "PiSP"), ("pisp\x00x", "pisp\\x00x")])
def test_export_of_an_unknown_target(target, shown):
    """The message names the target whole, a NUL in it too."""
    with pytest.raises(ValueError, match=re.escape(f"unknown target '{shown}': ")):
        tessaly.export(target=target)


# The template's HDR modes that the stored file's "rpi.hdr" lacks.
ADDED_HDR_MODES = ["Off", "SingleExposure", "MultiExposure", "Night"]


def hdr_modes(tuning):
    hdr = next(block["rpi.hdr"] for block in tuning["algorithms"] if "rpi.hdr" in block)
    return [name for name, mode in hdr.items() if isinstance(mode, dict)]


@pytest.mark.parametrize("keywords, options, modes", [
    ({}, [], ["MultiExposureUnmerged"]),
    ({"add_hdr_modes": True}, ["--add-hdr-modes"], ["MultiExposureUnmerged", *ADDED_HDR_MODES]),
    ({"force": True, "add_hdr_modes": True}, ["--force", "--add-hdr-modes"],
     ["MultiExposureUnmerged", *ADDED_HDR_MODES]),
], ids=["plain", "add_hdr_modes", "force"])
def test_export_for_pisp_with_the_tools_options(tool, tmp_path, keywords, options, modes):
    """add_hdr_modes adds the template's HDR modes that the converted file
    lacks, as --add-hdr-modes does; the dict is the tool's file."""
    exported = tessaly.export(target="pisp", **keywords)
    written = tmp_path / "exported.json"
    done = tool("export", "--simulate", "--sim-fast", "--sim-state", os.environ["OVELIN_SIM_STATE"], "--target",
                "pisp", *options, "-o", written)
    assert done.returncode == 0, done.stderr.decode()
    assert exported == json.loads(written.read_text())
    assert hdr_modes(exported) == modes


def test_export_adds_hdr_modes_for_pisp_only():
    with pytest.raises(ValueError, match=re.escape("add_hdr_modes adds the HDR modes of pisp, and the export is for "
                                                   "bcm2835")):
        tessaly.export(target="vc4", add_hdr_modes=True)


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
    assert lines[1:] == ["  " + finding for finding in findings] + ["  force=True returns it all the same"]
    assert findings[0].startswith("the module's tuning file for bcm2835:7: error: algorithms[2].\"rpi.dpc\": a second "
                                  "block of the algorithm type \"dpc\"")


def test_export_with_force_returns_what_libcamera_would_not_load(emulated, tool, tmp_path):
    """force=True gives the file that the tool's --force writes, each error
    of the check a TuningWarning."""
    outcome = emulated(stored_then(DATA / "check" / "two_dpc.json", """
import warnings
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    tuning = tessaly.export(target="bcm2835", force=True)
result = [tuning, [str(w.message) for w in caught if w.category is tessaly.TuningWarning]]
"""))
    tuning, warned = outcome.result
    written = tmp_path / "forced.json"
    done = tool("export", "--simulate", "--sim-fast", "--sim-state", tmp_path / "module.state", "--target", "bcm2835",
                "--force", "-o", written)
    assert done.returncode == 0, done.stderr.decode()
    assert tuning == json.loads(written.read_text())
    # The members in error; the tool names its file by its path, and the
    # lines by that file's.
    assert [line.split(": error: ")[1].split(": ")[0] for line in warned if ": error: " in line] == [
        line.split(": error: ")[1].split(": ")[0] for line in done.stderr.decode().splitlines() if ": error: " in line]
    assert warned and warned[0].startswith("the module's tuning file for bcm2835:7: error: algorithms[2].\"rpi.dpc\"")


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
    assert outcome.result == [2, "bcm2835", len(legacy)]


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


# What a Picamera2 program does with the dict, as on a Pi 4 with libcamera's
# own vc4 file: the answers of a Pi 4.
PICAMERA2_LINES = """
def find(tuning, name):
    if "version" in tuning and tuning["version"] >= 2:
        return next(block[name] for block in tuning["algorithms"] if name in block)
    return tuning[name]
t = tessaly.export()
normal = find(t, "rpi.agc")["channels"][0]["exposure_modes"]["normal"]
result = [normal["shutter"][0] * 2, normal["shutter"][-1] / 1000, max(normal["gain"]) * 1.5,
          bool(find(t, "rpi.nn.awb")["enabled"]), t["version"] == 2]
"""
PI4_ANSWERS = [200, 66.666, 24.0, False, True]


def as_strings(value):
    """The tree with every value a string, as the library writes it."""
    if isinstance(value, dict):
        return {key: as_strings(member) for key, member in value.items()}
    if isinstance(value, list):
        return [as_strings(entry) for entry in value]
    return json.dumps(value) if isinstance(value, bool) else str(value)


@pytest.mark.parametrize("board", ["pi4", "pi5"])
@pytest.mark.parametrize("stored", ["typed", "strings"])
def test_a_picamera2_program_gets_the_pi4_answers(emulated, on_board, tmp_path, board, stored):
    """On a Pi 4 and a Pi 5 alike, from the module's typed text or from the
    library's, in which every value is a string."""
    on_board(board)
    path = DATA / "vc4-v2" / "imx477.json"
    if stored == "strings":
        path = tmp_path / "strings.json"
        path.write_text(json.dumps(as_strings(json.loads(STORED))))
    outcome = emulated(stored_then(path, PICAMERA2_LINES))
    assert outcome.result == PI4_ANSWERS


def test_read_tuning_types_a_text_of_strings(emulated, tmp_path):
    """Typed as libcamera reads each member; a text member stays a string
    even where it looks like a number."""
    path = tmp_path / "strings.json"
    path.write_text('{"version": "2.0", "target": "bcm2835", "algorithms": [{"rpi.agc": {"channels": [{"base_ev": "1",'
                    ' "exposure_modes": {"normal": {"shutter": ["100", "66666"], "gain": ["1.0", "8"]}},'
                    ' "constraint_modes": {"normal": [{"bound": "7", "q_lo": "0.98"}]}}]}},'
                    ' {"rpi.black_level": {"black_level": "4096", "note": "1e400"}}, {"x.y": {"enabled": "false"}}]}')
    outcome = emulated(stored_then(path, "result = tessaly.Module(1).read_tuning()"))
    tuning = outcome.result
    channel = tuning["algorithms"][0]["rpi.agc"]["channels"][0]
    assert tuning["version"] == 2.0 and isinstance(tuning["version"], float)
    assert channel["base_ev"] == 1 and channel["exposure_modes"]["normal"] == {"shutter": [100, 66666], "gain": [1.0, 8]}
    assert channel["constraint_modes"]["normal"] == [{"bound": "7", "q_lo": 0.98}]
    assert tuning["algorithms"][1]["rpi.black_level"] == {"black_level": 4096, "note": "1e400"}
    assert tuning["algorithms"][2]["x.y"] == {"enabled": False}
