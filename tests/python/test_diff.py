# SPDX-License-Identifier: LGPL-2.1-or-later
"""tessaly.diff, held to what `tessaly diff` prints for the same files, and
the changes that Module.changes gives on the emulated module before a write."""
import json

import pytest

import tessaly
from conftest import DATA

STORED = (DATA / "vc4-v2" / "imx477.json").read_text()
PAIRS = [("vc4-v2/imx477.json", "vc4-v2/imx477_scientific.json"), ("pisp/imx477.json", "pisp/imx477_scientific.json"),
         ("legacy/imx477.json", "vc4-v2/imx477.json"), ("vc4-v2/imx219.json", "vc4-v2/imx219.json")]


@pytest.mark.parametrize("first, second", PAIRS, ids=[f"{a}-{b}" for a, b in PAIRS])
def test_a_diff_is_the_tools(tool, first, second):
    """The same changes, lines and summary as `tessaly diff` and its JSON."""
    a, b = DATA / first, DATA / second
    done = tool("diff", a, b)
    found = tessaly.diff(a.read_bytes(), b.read_text(), names=(str(a), str(b)))
    printed = done.stdout.decode().splitlines()
    assert done.returncode == (0 if found.same else 1)
    assert found.text.splitlines()[:-1] == printed[:-1]
    assert printed[-1] == f"{a} -> {b}: {found.text.splitlines()[-1]}"
    as_json = json.loads(tool("diff", "--json", a, b).stdout)
    assert (found.same, found.count, found.omitted, found.notes) == (
        as_json["same"], as_json["count"], as_json["omitted"], as_json["notes"])
    assert [(c.kind, c.block, c.member, c.before, c.after, c.line_before, c.line_after, c.text)
            for c in found.changes] == [(c["kind"], c["block"], c["member"], c["before"], c["after"],
                                         c["line_before"], c["line_after"], c["text"]) for c in as_json["changes"]]


def test_a_table_and_its_place():
    table = ", ".join(["1.5"] * 192)
    changed = ", ".join(["1.5"] * 98 + ["1.541"] + ["1.5"] * 93)
    text = '{"version": 2, "algorithms": [{"rpi.alsc": {"calibrations_Cr": [{"ct": 5000, "table": [%s]}]}}]}'
    found = tessaly.diff(text % table, text % changed)
    assert not found.same and found.count == 1 and repr(found) == "<tessaly.Diff 1 change>"
    change = found.changes[0]
    assert (change.kind, change.block, change.member) == ("table", "rpi.alsc", "calibrations_Cr ct 5000")
    summary = change.table
    assert (summary.values, summary.changed, summary.index, summary.column, summary.row) == (192, 1, 98, 3, 7)
    assert (summary.width, summary.height, summary.resampled) == (16, 12, "")
    assert summary.largest == pytest.approx(0.041)
    assert str(change) == "rpi.alsc calibrations_Cr ct 5000: 192 values, 1 changed, largest change +0.041 at column 3, row 7"
    assert tessaly.diff(text % table, text % changed, tolerance=0.05).same


def test_numbers_are_compared_as_numbers():
    found = tessaly.diff('{"version": 2, "algorithms": [{"rpi.sharpen": {"strength": 1.0}}]}',
                         '{"version": 2.0, "algorithms": [{"rpi.sharpen": {"strength": "1"}}]}')
    assert found.same and found.changes == [] and str(found) == "the same for libcamera"
    # black_level is read as an integer: 4096.0 is none, and gives the default.
    found = tessaly.diff('{"version": 2, "algorithms": [{"rpi.black_level": {"black_level": 4096.0}}]}',
                         '{"version": 2, "algorithms": [{"rpi.black_level": {"black_level": "4096"}}]}')
    assert [str(change) for change in found.changes] == ["rpi.black_level black_level: 4096.0 -> 4096"]


def test_a_text_that_does_not_read_names_its_line():
    with pytest.raises(tessaly.TuningError, match=r"^b.json does not read as a tuning file: b.json:2: error:") as raised:
        tessaly.diff(STORED, '{"version": 2,\n "algorithms": [ }', names=("a.json", "b.json"))
    assert raised.value.finding.line == 2


@pytest.mark.parametrize("tolerance", [-0.1, float("nan"), float("inf")])
def test_a_tolerance_out_of_range(tolerance):
    with pytest.raises(ValueError, match="tolerance must be a ratio of 0 or more"):
        tessaly.diff(STORED, STORED, tolerance=tolerance)


def test_changes_gives_what_a_write_changes(emulated):
    path = DATA / "vc4-v2" / "imx477.json"
    outcome = emulated(f"""
stored = open({str(path)!r}).read()
changed = stored.replace('"reference_shutter_speed": 27242', '"reference_shutter_speed": 20000')
module = tessaly.Module(1)
changes = module.changes(changed)
module.write_json(changed, backup=False)
again = module.changes(changed)
module.write_json(stored, backup=False)
result = [changes.count, [str(c) for c in changes.changes], again.same, module.read_json() == stored]
""")
    assert outcome.result == [1, ["rpi.lux reference_shutter_speed: 27242 -> 20000"], True, True], outcome


def test_changes_over_nothing_compares_nothing(emulated):
    path = DATA / "vc4-v2" / "imx477.json"
    outcome = emulated(f"result = tessaly.Module(1).changes(open({str(path)!r}).read())",
                       SIZE="0xFFFFFFFF")
    assert outcome.result is None, outcome
