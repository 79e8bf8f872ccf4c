# SPDX-License-Identifier: LGPL-2.1-or-later
# Type hints of the package tessaly, whose names come from the extension
# tessaly._tessaly. tests/python/test_package.py holds them to the extension.
import os
from types import TracebackType
from typing import Any, Literal, NoReturn, Optional, Sequence, Union

__version__: str
__all__ = [
    "Module",
    "export",
    "convert",
    "convert_pisp",
    "check",
    "board",
    "resample_table",
    "TEMPLATE",
    "Finding",
    "Report",
    "Board",
    "Error",
    "BusError",
    "NoModuleError",
    "TransferError",
    "UpdateError",
    "VerifyError",
    "StoredDataError",
    "TuningError",
    "TuningWarning",
]

TEMPLATE: dict[str, Any]

_Text = Union[str, bytes]

class Error(Exception):
    hints: list[str]

class BusError(Error):
    errno: int

class NoModuleError(Error):
    identity: Optional[int]

class TransferError(Error):
    errno: Optional[int]
    step: str

class UpdateError(Error):
    status: Optional[int]
    detail: Optional[int]

class VerifyError(Error):
    offset: int

class StoredDataError(Error): ...

class TuningError(Error, ValueError):
    finding: Optional[Finding]
    report: Optional[Report]

class TuningWarning(UserWarning): ...

# The metaclass of the extension's classes.
class _ExtensionType(type): ...

# Finding, Report and Board come from check() and board(): they have no
# constructor, and a call of the class raises TypeError. Their __init__
# takes an argument that no value can be, so that a type checker refuses
# the call too.

class Finding(metaclass=_ExtensionType):
    def __init__(self, _never: NoReturn, /, *args: NoReturn, **kwargs: NoReturn) -> None: ...
    @property
    def severity(self) -> Literal["error", "warning", "note"]: ...
    @property
    def line(self) -> int: ...
    @property
    def column(self) -> int: ...
    @property
    def path(self) -> str: ...
    @property
    def what(self) -> str: ...
    @property
    def remedy(self) -> str: ...
    @property
    def message(self) -> str: ...
    @property
    def aborts(self) -> bool: ...

class Report(metaclass=_ExtensionType):
    def __init__(self, _never: NoReturn, /, *args: NoReturn, **kwargs: NoReturn) -> None: ...
    @property
    def target(self) -> str: ...
    @property
    def loads(self) -> bool: ...
    @property
    def strict_json(self) -> bool: ...
    @property
    def errors(self) -> int: ...
    @property
    def warnings(self) -> int: ...
    @property
    def notes(self) -> int: ...
    @property
    def omitted(self) -> int: ...
    @property
    def findings(self) -> list[Finding]: ...
    @property
    def summary(self) -> str: ...

class Board(metaclass=_ExtensionType):
    def __init__(self, _never: NoReturn, /, *args: NoReturn, **kwargs: NoReturn) -> None: ...
    @property
    def model(self) -> str: ...
    @property
    def target(self) -> Literal["bcm2835", "pisp"]: ...

class Module(metaclass=_ExtensionType):
    def __init__(self, bus: Union[int, str, os.PathLike[str]] = 1) -> None: ...
    @property
    def bus(self) -> int: ...
    @property
    def node(self) -> str: ...
    @property
    def closed(self) -> bool: ...
    @property
    def present(self) -> bool: ...
    @property
    def version(self) -> int: ...
    def info(self, index: int) -> int: ...
    def read_json(self) -> str: ...
    def read_tuning(self) -> dict[str, Any]: ...
    def write_json(self, text: _Text, verify: bool = True) -> None: ...
    def close(self) -> None: ...
    def __enter__(self) -> Module: ...
    def __exit__(
        self,
        exc_type: Optional[type[BaseException]],
        exc_value: Optional[BaseException],
        traceback: Optional[TracebackType],
    ) -> None: ...

def export(bus: Union[int, str, os.PathLike[str]] = 1, target: Optional[str] = None) -> dict[str, Any]: ...
def convert(text: _Text, *, name: str = "<text>", force: bool = False) -> str: ...
def convert_pisp(text: _Text, *, name: str = "<text>", force: bool = False) -> str: ...
def check(text: _Text, target: Optional[str] = None, *, name: str = "<text>") -> Report: ...
def board() -> Optional[Board]: ...
def resample_table(
    values: Sequence[float], width: int, height: int, new_width: int, new_height: int
) -> list[float]: ...
