# SPDX-License-Identifier: LGPL-2.1-or-later
"""The package as a type checker and a reader of help() meet it: the stub
__init__.pyi declares what the extension defines, with the same parameters,
py.typed marks the package as typed, and every public name has its
documentation."""
import ast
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


@pytest.mark.parametrize("name", ["info", "read_json", "read_tuning", "write_json", "close"])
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
