# SPDX-License-Identifier: LGPL-2.1-or-later
"""The functions on tuning texts: convert, convert_pisp, check, show, board,
resample_table and TEMPLATE, held to what the tool does with the same text."""
import ctypes
import json
import re

import pytest

import tessaly
from conftest import BOARDS, DATA, device_tree

LEGACY = sorted((DATA / "legacy").glob("*.json"))
VC4 = sorted((DATA / "vc4-v2").glob("*.json"))
CHECKED = sorted((DATA / "check").glob("*.json"))
# A vc4 file that loads on bcm2835 and whose pisp conversion does not.
CAC_OF_ONE_VALUE = ('{"version": 2.0, "target": "bcm2835", "algorithms": [{"rpi.cac": '
                    '{"lut_rx": [0], "lut_ry": [0], "lut_bx": [0], "lut_by": [0]}}]}')
CONVERSIONS = [("vc4", tessaly.convert, path) for path in LEGACY] + [
    ("pisp", tessaly.convert_pisp, path) for path in LEGACY + VC4
]


@pytest.mark.parametrize("layout, function, path", CONVERSIONS,
                         ids=[f"{layout}-{path.parent.name}-{path.stem}" for layout, _, path in CONVERSIONS])
def test_a_conversion_is_the_tools(tool, tmp_path, layout, function, path):
    """The converted text is byte for byte the file that `tessaly convert`
    writes; a text that the tool refuses is refused with its message."""
    written = tmp_path / "converted.json"
    done = tool("convert", "--to", layout, path, "-o", written)
    if done.returncode == 0:
        assert function(path.read_bytes(), name=str(path)).encode() == written.read_bytes()
        return
    with pytest.raises(tessaly.TuningError) as raised:
        function(path.read_bytes(), name=str(path))
    said = [line.strip() for line in done.stderr.decode().splitlines()]
    lines = str(raised.value).splitlines()
    assert lines[0] == said[0].removeprefix("tessaly: ")
    # The findings that the refusal names are the tool's lines.
    findings = [line.strip() for line in lines[1:] if line.strip().startswith(str(path))]
    assert findings and set(findings) <= set(said)


@pytest.mark.parametrize("function, text, first, hint, path", [
    (tessaly.convert_pisp, '{"version": 2.0, "target": "bcm2835", "algorithms": [],\n}',
     "<text>:1: a trailing comma, which libcamera accepts and the tool's library refuses",
     "remove the trailing commas (line 1)", None),
    (tessaly.convert_pisp, '{"a": ', "<text>:1: not JSON: ", "the library reads JSON only", None),
    (tessaly.convert_pisp, "[" * 600, "<text>:1: nested deeper than 512 arrays and objects", None, None),
    (tessaly.convert, '{"rpi.dpc": {},\n "rpi.dpc": {}}', "<text> has repeated keys, which libcamera cannot use",
     '<text>:2: error: "rpi.dpc": the key "rpi.dpc" appears again (first at line 1)', '"rpi.dpc"'),
    (tessaly.convert_pisp, '{"version": 2.0, "target": "PiSP", "algorithms": []}', "cannot convert <text> to pisp:",
     '<text>: error: target: unknown target "PiSP"', "target"),
    (tessaly.convert_pisp, '{"version": 2.0, "algorithms": []}',
     'cannot convert <text> to pisp: it has version 2 but names no "target"', 'add "target": "bcm2835"', None),
    (tessaly.convert, '{"version": 2.0, "target": "pisp", "algorithms": []}',
     "<text> has the pisp layout, which does not convert to vc4", "the library converts towards pisp only", None),
    (tessaly.convert_pisp, "[1, 2]", "<text> is no tuning file: its top level is not a JSON object", None, None),
    (tessaly.convert, '{"version": "abc"}', 'cannot convert <text>: its "version" is not a number',
     'write "version": 2.0', None),
    (tessaly.convert_pisp,
     '{"version": 2.0, "target": "bcm2835", "algorithms": [{"rpi.alsc": {"calibrations_Cr": [{"ct": 3000, '
     '"table": [1, 2]}]}}]}',
     "cannot convert <text> to pisp:", "2 values, where bcm2835 needs 192",
     'algorithms[0]."rpi.alsc".calibrations_Cr[0].table'),
    # Objects that libcamera or the library cannot read: their own reason.
    (tessaly.convert_pisp, '{"a": "\\ud83d\\udcf7"}', "cannot convert <text> to pisp:",
     "libcamera cannot read the text: found invalid Unicode character escape code", ""),
    (tessaly.convert, "{" + ", ".join(f'"k{i}": 0' for i in range(2000)) + "}", "cannot convert <text> to vc4:",
     "more than 1999 entries in one object", ""),
    (tessaly.convert_pisp, '{"a": "\\ud800"}',
     "<text>:1: not JSON: \\ud800 is the first half of a surrogate pair without the second",
     "the library reads JSON only", None),
    (tessaly.convert_pisp, '{"version": 1.0, "target": "bcm2835", "algorithms": []}',
     'cannot convert <text>: its "version" is below 2, so libcamera reads the legacy layout',
     'write "version": 2.0', None),
    (tessaly.convert_pisp, CAC_OF_ONE_VALUE, "<text> converted to pisp: does not load on pisp (1 error)",
     '<text> converted to pisp:8: error: algorithms[0]."rpi.cac".lut_rx: 1 values, where pisp needs 81', None),
])
def test_a_refusal_names_the_fault(function, text, first, hint, path):
    """A text that does not convert raises TuningError with the reason in the
    file's terms, what to do, and the finding at fault where there is one."""
    with pytest.raises(tessaly.TuningError) as raised:
        function(text)
    error = raised.value
    assert isinstance(error, ValueError)
    assert str(error).splitlines()[0].startswith(first)
    assert str(error).splitlines()[1:] == ["  " + line for line in error.hints]
    if hint is not None:
        assert any(hint in line for line in error.hints), error.hints
    if path is None:
        assert error.finding is None
    else:
        assert error.finding.path == path and error.finding.severity == "error"
        assert str(error.finding) in error.hints


def test_a_result_that_would_not_load_is_returned_only_when_forced(tool, tmp_path):
    """The refusal carries the check of the result; force=True gives the
    text that `tessaly convert --force` writes."""
    assert tessaly.check(CAC_OF_ONE_VALUE).loads
    with pytest.raises(tessaly.TuningError) as raised:
        tessaly.convert_pisp(CAC_OF_ONE_VALUE)
    report = raised.value.report
    assert not report.loads and report.target == "pisp" and report.errors == 1
    assert report.findings[0].path == 'algorithms[0]."rpi.cac".lut_rx'
    source = tmp_path / "cac.json"
    source.write_text(CAC_OF_ONE_VALUE)
    written = tmp_path / "forced.json"
    assert tool("convert", "--force", source, "-o", written).returncode == 0
    assert tessaly.convert_pisp(CAC_OF_ONE_VALUE, force=True).encode() == written.read_bytes()
    assert tool("convert", source, "-o", tmp_path / "refused.json").returncode == 1


# The modes of "rpi.hdr" in a vc4 file, and with those of the template that it lacks.
VC4_HDR_MODES = ["MultiExposureUnmerged"]
WITH_TEMPLATE_HDR_MODES = VC4_HDR_MODES + ["Off", "SingleExposure", "MultiExposure", "Night"]


def hdr_modes(text):
    """The names of the modes of the text's "rpi.hdr", None when it has none."""
    blocks = [block["rpi.hdr"] for block in json.loads(text)["algorithms"] if "rpi.hdr" in block]
    return [name for name, mode in blocks[0].items() if isinstance(mode, dict)] if blocks else None


@pytest.mark.parametrize("path, plain, added", [
    (DATA / "vc4-v2" / "imx477.json", VC4_HDR_MODES, WITH_TEMPLATE_HDR_MODES),
    (DATA / "vc4-v2" / "ov5647.json", VC4_HDR_MODES, WITH_TEMPLATE_HDR_MODES),
    (DATA / "vc4-v2" / "imx290.json", None, None),
], ids=["imx477", "ov5647", "imx290-no-hdr"])
def test_convert_pisp_adds_hdr_modes_as_the_tool_does(tool, tmp_path, path, plain, added):
    """add_hdr_modes=True gives byte for byte what `tessaly convert --to pisp
    --add-hdr-modes` writes: the template's HDR modes after the file's own;
    a file without "rpi.hdr" converts as without it."""
    written = tmp_path / "converted.json"
    done = tool("convert", "--to", "pisp", "--add-hdr-modes", path, "-o", written)
    assert done.returncode == 0, done.stderr.decode()
    converted = tessaly.convert_pisp(path.read_bytes(), name=str(path), add_hdr_modes=True)
    assert converted.encode() == written.read_bytes()
    assert hdr_modes(converted) == added
    without = tessaly.convert_pisp(path.read_bytes(), name=str(path))
    assert hdr_modes(without) == plain
    assert (converted == without) == (plain == added)


def test_an_empty_object_is_an_object():
    """{} is the legacy layout with no block: it converts, and check says so."""
    assert json.loads(tessaly.convert("{}"))["target"] == "bcm2835"
    assert [finding.what for finding in tessaly.check("{}", "bcm2835").findings] == ["the legacy layout"]


def test_a_text_of_its_layout_comes_back_unchanged():
    """Its tree unchanged, in the layout of libcamera's own files, which the
    vc4 file of libcamera has already but for an empty block."""
    vc4 = (DATA / "vc4-v2" / "imx477.json").read_text()
    pisp = tessaly.convert_pisp(vc4)
    assert json.loads(tessaly.convert(vc4)) == json.loads(vc4)
    assert tessaly.convert(vc4) == vc4.replace('"rpi.sync":\n            {\n            }', '"rpi.sync": { }') + "\n"
    assert tessaly.convert_pisp(pisp) == pisp


@pytest.mark.parametrize("call", [
    lambda: tessaly.convert(None),
    lambda: tessaly.convert_pisp(42),
    lambda: tessaly.check(["{}"]),
    lambda: tessaly.check("{}", target=2),
    lambda: tessaly.convert("{}", name=None),
    lambda: tessaly.resample_table("abcd", 2, 2, 3, 3),
    lambda: tessaly.resample_table([1.0, 2.0], 2.0, 1, 3, 3),
], ids=["convert-None", "convert_pisp-int", "check-list", "check-target-int", "name-None", "values-str",
        "width-float"])
def test_a_wrong_type_is_a_type_error(call):
    with pytest.raises(TypeError):
        call()


def write_json(text):
    with tessaly.Module() as module:
        return module.write_json(text)


def changes(text):
    with tessaly.Module() as module:
        return module.changes(text)


@pytest.mark.parametrize("function", [tessaly.convert, tessaly.convert_pisp, tessaly.check, write_json, changes],
                         ids=["convert", "convert_pisp", "check", "write_json", "changes"])
def test_a_str_with_a_lone_surrogate_is_no_text(function):
    """UTF-8 cannot encode a lone surrogate: the refusal says where it is,
    and how to give the bytes that a str of surrogateescape stands for."""
    with pytest.raises(tessaly.TuningError) as raised:
        function('{"a": "\ud800"}')
    assert str(raised.value).splitlines()[0] == (
        "the text holds a lone surrogate, U+D800 at index 7, which is no character: no file can hold it as UTF-8")
    assert 'text.encode("utf-8", "surrogateescape")' in raised.value.hints[0]


@pytest.mark.parametrize("name, shown", [("a\udcffb.json", "a\\xFFb.json"), (b"a\xffb.json", "a\\xFFb.json"),
                                         ("x\ud800", "x\\xED\\xA0\\x80")],
                         ids=["surrogateescape", "bytes", "lone-surrogate"])
def test_a_name_that_is_not_utf8_is_shown_by_its_bytes(name, shown):
    """A path's name as Python decodes bytes that are not UTF-8 names the
    text by those bytes, as the tool shows a file name."""
    assert tessaly.check("{}", "pisp", name=name).summary.startswith(f"{shown}: does not load on pisp")


def test_a_target_with_a_lone_surrogate_is_unknown():
    with pytest.raises(ValueError, match=re.escape("unknown target '\\xED\\xA0\\x80': bcm2835|pisp")):
        tessaly.check("{}", "\ud800")


def test_the_library_lines_stay_off_standard_output(capfd):
    """The legacy conversion makes a facade without a module, whose
    constructor prints that the bus node does not exist: none of it reaches
    standard output, once the C library's buffers are flushed."""
    tessaly.convert((DATA / "legacy" / "imx477.json").read_bytes())
    ctypes.CDLL(None).fflush(None)
    assert capfd.readouterr().out == ""


def tool_findings(tool, path, target):
    """The tool's check of a file: its JSON report and its lines of text."""
    target_args = ("--target", target) if target else ()
    as_json = tool("check", "--json", *target_args, path)
    as_text = tool("check", *target_args, path)
    return json.loads(as_json.stdout)[0], as_text.stdout.decode().splitlines()


@pytest.mark.parametrize("target", [None, "pisp"])
@pytest.mark.parametrize("path", CHECKED + VC4[:2], ids=lambda path: f"{path.parent.name}-{path.stem}")
def test_check_gives_the_tools_findings(tool, on_board, path, target):
    """Off a Raspberry Pi, check() decides for the file's own target as
    `tessaly check` does; its findings and summary are the tool's, as
    objects and as lines."""
    on_board("pc")
    report = tessaly.check(path.read_bytes(), target, name=str(path))
    expected, lines = tool_findings(tool, path, target)
    assert (report.target, report.loads, report.strict_json) == (expected["target"], expected["loads"],
                                                                 expected["json"])
    assert (report.errors, report.warnings, report.notes, report.omitted) == (
        expected["errors"], expected["warnings"], expected["notes"], expected["omitted"])
    fields = ("line", "column", "severity", "aborts", "path", "message", "what", "remedy")
    assert [{field: getattr(finding, field) for field in fields} for finding in report.findings] == [
        {field: finding[field] for field in fields} for finding in expected["findings"]]
    assert [str(finding) for finding in report.findings] + [report.summary] == lines
    assert str(report) == report.summary


@pytest.mark.parametrize("board, target", [(name, pipeline) for name, _, _, pipeline in BOARDS] +
                         [("pc", "bcm2835"), ("none", "bcm2835")])
def test_check_takes_the_boards_target(on_board, board, target):
    """Without a target, a vc4 file is checked for the board's pipeline, and
    off a Raspberry Pi for its own."""
    on_board(board)
    report = tessaly.check((DATA / "vc4-v2" / "imx477.json").read_bytes())
    assert report.target == target
    assert report.loads == (target == "bcm2835")


@pytest.mark.parametrize("name, target", [("vc4", "bcm2835"), ("bcm2835", "bcm2835"), ("pisp", "pisp")])
def test_check_takes_the_pipeline_names(name, target):
    assert tessaly.check("{}", name).target == target


@pytest.mark.parametrize("name", ["PiSP", "", "vc5"])
def test_check_refuses_another_target(name):
    with pytest.raises(ValueError, match=re.escape(f"unknown target '{name}': bcm2835|pisp (vc4 names bcm2835)")):
        tessaly.check("{}", name)


@pytest.mark.parametrize("name, model, compatible, target", BOARDS)
def test_board_is_the_device_trees(on_board, name, model, compatible, target):
    on_board(name)
    board = tessaly.board()
    assert (board.model, board.target) == (model, target)


@pytest.mark.parametrize("name", ["pc", "none"])
def test_no_board_off_a_raspberry_pi(on_board, name):
    on_board(name)
    assert tessaly.board() is None


def test_a_device_tree_that_cannot_be_read_is_a_warning(tmp_path, monkeypatch):
    compatible = device_tree(tmp_path / "odd", "", "raspberrypi,5-model-b", "brcm,bcm2712")
    (tmp_path / "odd" / "model").unlink()
    (tmp_path / "odd" / "model").mkdir()
    monkeypatch.setenv("TESSALY_DEVICE_TREE", str(compatible))
    with pytest.warns(RuntimeWarning, match="cannot read .*/model: Is a directory; the board is named after its SoC"):
        board = tessaly.board()
    assert (board.model, board.target) == ("Raspberry Pi 5, Pi 500 or Compute Module 5", "pisp")


def test_resample_table_is_the_conversions():
    """The lens-shading tables of the pisp conversion are resample_table of
    the vc4 ones, value for value."""
    vc4 = json.loads((DATA / "vc4-v2" / "imx477.json").read_text())
    pisp = json.loads(tessaly.convert_pisp((DATA / "vc4-v2" / "imx477.json").read_text()))

    def tables(tuning):
        alsc = next(entry["rpi.alsc"] for entry in tuning["algorithms"] if "rpi.alsc" in entry)
        return [calibration["table"] for calibration in alsc["calibrations_Cr"] + alsc["calibrations_Cb"]]

    pairs = list(zip(tables(vc4), tables(pisp)))
    assert pairs
    for table, converted in pairs:
        assert tessaly.resample_table(table, 16, 12, 32, 32) == [float(value) for value in converted]


def test_resample_table_interpolates():
    assert tessaly.resample_table([1, 2, 3, 4], 2, 2, 3, 3) == [1.0, 1.5, 2.0, 2.0, 2.5, 3.0, 3.0, 3.5, 4.0]


def test_resample_table_keeps_width_and_height_apart():
    """A grid of 3 x 2 whose values are 10 x row + column, resampled to
    5 x 3: each output row holds the column positions 0, 0.25, 1, 1.75, 2
    (clamped at the edges) over the row positions 0, 0.5, 1."""
    resampled = tessaly.resample_table([0, 1, 2, 10, 11, 12], 3, 2, 5, 3)
    assert resampled == pytest.approx([10 * row + column for row in (0, 0.5, 1)
                                       for column in (0, 0.25, 1, 1.75, 2)])


@pytest.mark.parametrize("values, sizes, message", [
    ([1.0] * 191, (16, 12, 32, 32), "191 values given for a grid of 16 x 12, which has 192"),
    ([1.0], (0, 1, 2, 2), "width must be from 1 to 64, the longest side of a lens-shading grid, not 0"),
    ([1.0], (1, -1, 2, 2), "height must be from 1 to 64, the longest side of a lens-shading grid, not -1"),
    ([1.0], (1, 1, 65, 2), "new_width must be from 1 to 64, the longest side of a lens-shading grid, not 65"),
    ([1, 2, 3, 4], (2, 2, 100000, 100000), "new_width must be from 1 to 64, "),
    ([1, 2, 3, 4], (2, 2, 2**31 - 1, 1), "new_width must be from 1 to 64, "),
    ([1.0], (1, 1, 2, 2**64), "new_height must be from 1 to 64, the longest side of a lens-shading grid, not "
     "18446744073709551616"),
    ([1.0] * 65, (65, 1, 2, 2), "width must be from 1 to 64, "),
])
def test_resample_table_refuses_a_grid_that_does_not_fit(values, sizes, message):
    """Sizes beyond a lens-shading grid are refused before anything is
    allocated: a grid of 100000 x 100000 would take terabytes."""
    with pytest.raises(ValueError, match=re.escape(message)):
        tessaly.resample_table(values, *sizes)


def test_resample_table_takes_the_longest_side():
    assert tessaly.resample_table([2.5], 1, 1, 64, 64) == pytest.approx([2.5] * 64 * 64)


def test_the_template_is_the_tools(tool):
    """A dict of the tool's template, its numbers ints and floats."""
    assert tessaly.TEMPLATE == json.loads(tool("template").stdout)
    assert tessaly.TEMPLATE["rpi.black_level"]["black_level"] == 4096
    assert tessaly.TEMPLATE["rpi.lux"]["reference_aperture"] == 1.0



@pytest.mark.parametrize("path, target", [(VC4[0], None), (LEGACY[0], None), (VC4[0], "pisp")],
                         ids=["vc4", "legacy", "vc4-for-pisp"])
def test_show_is_the_tools_page(tool, tmp_path, path, target):
    """The page is byte for byte the one that `tessaly show` writes, for the
    target asked."""
    written = tmp_path / "page.html"
    done = tool("show", path, "-o", written, *(["--target", target] if target else []))
    assert done.returncode == 0, done.stderr
    page = tessaly.show(path.read_bytes(), target, name=str(path))
    assert page.encode() == written.read_bytes()
    assert page.startswith("<!DOCTYPE html>") and page.count('<svg class="heatmap"') == 7


def test_show_escapes_the_name_and_refuses_a_text_that_does_not_read():
    page = tessaly.show('{"version": 2.0, "algorithms": [{"<b>": {}}]}', name="<i>\x07.json")
    assert "<b>" not in page and "&lt;b&gt;" in page
    assert "<i>" not in page and "&lt;i&gt;\\x07.json" in page
    with pytest.raises(tessaly.TuningError, match=re.escape("<text>:2: error: ")) as raised:
        tessaly.show('{"a": [1,\n')
    assert raised.value.finding.line == 2
    with pytest.raises(ValueError, match="unknown target 'pi5'"):
        tessaly.show("{}", "pi5")
