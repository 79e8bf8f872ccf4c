# SPDX-License-Identifier: LGPL-2.1-or-later
"""The package as a type checker and a reader of help() meet it: the stub
__init__.pyi declares what the extension defines, with the same parameters,
as mypy's stubtest finds, py.typed marks the package as typed, and every
public name has its documentation."""
import ast
import importlib.util
import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

import tessaly

PACKAGE = Path(tessaly.__file__).parent
STUB = ast.parse((PACKAGE / "__init__.pyi").read_text())


def stub_names():
    """The public names that the stub declares at its top level."""
    names = set()
    for node in STUB.body:
        if isinstance(node, (ast.ClassDef, ast.FunctionDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            names.add(node.target.id)
    return {name for name in names if not name.startswith("_")}


def stub_node(name, scope=STUB):
    return next(node for node in scope.body if getattr(node, "name", None) == name)


def parameters(arguments):
    """The names of a definition's parameters, with "*" where the keyword-only
    ones start, and which of them have defaults."""
    positional = [arg.arg for arg in arguments.posonlyargs + arguments.args]
    defaults = positional[len(positional) - len(arguments.defaults):] if arguments.defaults else []
    names = positional + (["*"] if arguments.kwonlyargs else []) + [arg.arg for arg in arguments.kwonlyargs]
    defaults += [arg.arg for arg, default in zip(arguments.kwonlyargs, arguments.kw_defaults) if default is not None]
    return [name for name in names if name != "self"], sorted(defaults)


def extension_parameters(function):
    """The same of a function of the extension, from the signature on the
    first line of its pybind11 docstring."""
    signature = function.__doc__.splitlines()[0]
    definition = ast.parse("def f(" + signature.split("(", 1)[1] + ": ...")
    return parameters(definition.body[0].args)


def test_the_stub_declares_every_public_name():
    assert stub_names() == set(tessaly.__all__) == {name for name in dir(tessaly) if not name.startswith("_")}


@pytest.mark.parametrize("name", ["export", "convert", "convert_pisp", "check", "diff", "board", "resample_table"])
def test_a_function_has_the_stubs_parameters(name):
    assert extension_parameters(getattr(tessaly, name)) == parameters(stub_node(name).args)


@pytest.mark.parametrize("name", ["info", "read_json", "read_tuning", "write_json", "changes", "close"])
def test_a_method_has_the_stubs_parameters(name):
    assert extension_parameters(getattr(tessaly.Module, name)) == parameters(
        stub_node(name, stub_node("Module")).args)


@pytest.mark.parametrize("name", ["Module", "Finding", "Report", "Diff", "Change", "Table", "Board"])
def test_a_class_has_the_stubs_properties(name):
    declared = {node.name for node in stub_node(name).body
                if isinstance(node, ast.FunctionDef) and any(getattr(d, "id", None) == "property"
                                                              for d in node.decorator_list)}
    defined = {attribute for attribute, value in vars(getattr(tessaly, name)).items()
               if isinstance(value, property)}
    assert declared == defined


def test_the_errors_are_the_stubs():
    """Each error class derives from tessaly.Error (TuningError also from
    ValueError) in the extension and in the stub alike."""
    errors = [name for name in tessaly.__all__ if name.endswith("Error")]
    for name in errors:
        error = getattr(tessaly, name)
        assert error.__module__ == "tessaly" and issubclass(error, tessaly.Error)
        stub_bases = [ast.unparse(base) for base in stub_node(name).bases]
        assert stub_bases == [base.__name__ for base in error.__bases__]
    assert issubclass(tessaly.TuningError, ValueError)
    assert issubclass(tessaly.TuningWarning, UserWarning)


def test_the_package_is_typed_and_documented():
    assert (PACKAGE / "py.typed").is_file()
    assert "Picamera2(tuning=tessaly.export())" in tessaly.__doc__
    for name in tessaly.__all__:
        value = getattr(tessaly, name)
        if callable(value):
            assert value.__doc__ and value.__doc__.strip(), name


def mypy_program(tmp_path, module, *args):
    """Runs mypy's `module` (mypy, mypy.stubtest) with the built package on
    its path, in tmp_path, where it keeps its cache."""
    if importlib.util.find_spec("mypy") is None:
        pytest.skip("mypy is missing: apt-get install mypy")
    environment = dict(os.environ, MYPYPATH=str(PACKAGE.parent))
    return subprocess.run([sys.executable, "-m", module, *args], cwd=tmp_path, env=environment,
                          capture_output=True, text=True, timeout=300, check=False)


def test_stubtest_finds_the_stub_true_to_the_extension(tmp_path):
    """Every name, class, property and __all__ of the stub as the extension
    has it at run time."""
    done = mypy_program(tmp_path, "mypy.stubtest", "tessaly")
    assert done.returncode == 0, done.stdout + done.stderr


# What runs, and what raises TypeError at run time: a type checker refuses
# the lines marked "refused", and only those.
PROGRAM = """\
from tessaly import *
import json
import tessaly
report: Report = check("{}", "pisp")
findings: list[Finding] = report.findings
where: Board | None = board()
table: list[float] = resample_table([1.0, 2.0, 3.0, 4.0], 2, 2, 3, 3)
text: str = convert_pisp(convert(json.dumps(TEMPLATE), force=True), force=True)
errors: list[type[Error]] = [TuningError, StoredDataError, BusError]
tessaly.Board()  # refused
Report()  # refused
Finding(report)  # refused
"""


def test_a_type_checker_refuses_what_raises(tmp_path):
    (tmp_path / "program.py").write_text(PROGRAM)
    done = mypy_program(tmp_path, "mypy", "--strict", "--no-error-summary", "program.py")
    refused = {number for number, line in enumerate(PROGRAM.splitlines(), 1) if line.endswith("# refused")}
    flagged = {int(match) for match in re.findall(r"^program\.py:(\d+): error:", done.stdout, re.MULTILINE)}
    assert flagged == refused, done.stdout + done.stderr
    scope = {}
    lines = PROGRAM.splitlines()
    exec("\n".join(line for line in lines if not line.endswith("# refused")), scope)
    for line in lines:
        if line.endswith("# refused"):
            with pytest.raises(TypeError):
                exec(line, scope)


@pytest.mark.parametrize("name", ["convert", "convert_pisp", "check", "board", "resample_table", "Report.__str__",
                                  "Finding.__repr__", "Board.__repr__", "export", "Module.__init__",
                                  "Module.__enter__", "Module.info", "Module.read_tuning", "Module.write_json",
                                  "Module.changes"])
def test_help_shows_the_types_of_the_package(name):
    """help() shows each parameter and result by the type it is, and the
    classes by the package's names."""
    function = tessaly
    for part in name.split("."):
        function = getattr(function, part)
    signature = function.__doc__.splitlines()[0]
    assert not re.search(r"\b(handle|object)\b|_tessaly", signature), signature


@pytest.mark.parametrize("name, shown", [
    ("Module.__init__", "(self: tessaly.Module, bus: int | str | os.PathLike[str] = 1) -> None"),
    ("Module.__enter__", "(self: tessaly.Module) -> tessaly.Module"),
    ("Module.info", "(self: tessaly.Module, index: int) -> int"),
    ("Module.read_tuning", "(self: tessaly.Module) -> dict"),
    ("Module.write_json", "(self: tessaly.Module, text: str | bytes, verify: bool = True, backup: bool = True) "
                          "-> Optional[str]"),
    ("Module.changes", "(self: tessaly.Module, text: str | bytes) -> Optional[tessaly.Diff]"),
    ("export", "(bus: int | str | os.PathLike[str] = 1, target: Optional[str] = None, *, force: bool = False, "
               "add_hdr_modes: bool = False) -> dict"),
])
def test_help_shows_the_module_as_the_stub_types_it(name, shown):
    function = tessaly
    for part in name.split("."):
        function = getattr(function, part)
    assert function.__doc__.splitlines()[0] == name.split(".")[-1] + shown
