# SPDX-License-Identifier: LGPL-2.1-or-later
"""tessaly.Module on the emulated module: the main path, the names of a bus,
every failure as the exception that says what failed and why, and the GIL
released while a file is stored."""
import errno
import json
import re
import zlib
from pathlib import Path

import pytest

import tessaly
from conftest import DATA

STORED = (DATA / "vc4-v2" / "imx477.json").read_text()
SMALL = '{"version": 2.0}'


def test_the_fresh_module_is_read():
    """This interpreter's module: present, its version word, and the file it
    stores, as text and as a dict."""
    with tessaly.Module(1) as module:
        assert module.present
        assert module.version == 0x00010006
        assert module.read_json() == STORED
        assert module.read_tuning() == json.loads(STORED)


@pytest.mark.parametrize("bus", [1, "1", "0x1", "i2c-1", "/dev/i2c-1", Path("/dev/i2c-1")],
                         ids=["int", "str", "hex", "i2c-1", "node", "path"])
def test_a_bus_as_the_tool_takes_it(bus):
    with tessaly.Module(bus) as module:
        assert (module.bus, module.node, module.present) == (1, "/dev/i2c-1", True)


@pytest.mark.parametrize("bus, message", [
    ("i2c-x", "invalid bus 'i2c-x': give N, i2c-N or /dev/i2c-N"),
    ("/dev/i2c-0x1", "invalid bus '/dev/i2c-0x1': give N, i2c-N or /dev/i2c-N"),
    ("", "invalid bus '': give N, i2c-N or /dev/i2c-N"),
    (" 1", "invalid bus ' 1': give N, i2c-N or /dev/i2c-N"),
    ("-1", "invalid bus '-1': give N, i2c-N or /dev/i2c-N"),
    ("0x1g", "invalid bus number '0x1g' in '0x1g'"),
    ("2147483648", "bus number '2147483648' is too large (at most 2147483647)"),
    ("0x80000000", "bus number '0x80000000' is too large (at most 2147483647)"),
    ("/dev/i2c-99999999999999999999", "bus number '99999999999999999999' is too large (at most 2147483647)"),
    (-1, "bus number -1 is out of range (0 to 2147483647)"),
    (2**31, "bus number 2147483648 is out of range (0 to 2147483647)"),
    (2**64, "bus number 18446744073709551616 is out of range (0 to 2147483647)"),
    ("i2c-1\x00x", "invalid bus 'i2c-1\\x00x': a bus name holds no NUL character"),
])
def test_a_bus_that_is_no_bus(bus, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        tessaly.Module(bus)


@pytest.mark.parametrize("bus", [1.0, None, b"1", True, [1]], ids=["float", "None", "bytes", "bool", "list"])
def test_a_bus_of_another_type(bus):
    with pytest.raises(TypeError, match="bus must be an int, a str or a path"):
        tessaly.Module(bus)


@pytest.mark.parametrize("bus", [5, "2147483647"])
def test_a_bus_node_that_does_not_exist(bus):
    with pytest.raises(tessaly.BusError, match=r"^/dev/i2c-\d+ does not exist\n  enable the board's I2C") as raised:
        tessaly.Module(bus)
    assert raised.value.errno == errno.ENOENT


def test_a_closed_module_refuses_every_operation():
    with tessaly.Module(1) as module:
        pass
    assert module.closed and repr(module) == "<tessaly.Module /dev/i2c-1 (closed)>"
    for operation in (lambda: module.present, lambda: module.version, lambda: module.info(3), module.read_json,
                      module.read_tuning, lambda: module.write_json(SMALL)):
        with pytest.raises(ValueError, match="closed tessaly.Module"):
            operation()
    module.close()


@pytest.mark.parametrize("text", ["", " \n\t", b""], ids=["empty", "blanks", "empty-bytes"])
def test_a_text_that_the_module_could_not_give_back(text):
    with tessaly.Module(1) as module, pytest.raises(ValueError, match="which the module could not give back"):
        module.write_json(text)


@pytest.mark.parametrize("index, error, message", [
    (-1, ValueError, "info index -1 is out of range (0 to 4294967295)"),
    (2**32, ValueError, "info index 4294967296 is out of range (0 to 4294967295)"),
    (2**64, ValueError, "info index 18446744073709551616 is out of range (0 to 4294967295)"),
    ("3", TypeError, "info index must be an int, not str"),
    (3.0, TypeError, "info index must be an int, not float"),
    (True, TypeError, "info index must be an int, not bool"),
])
def test_an_info_index_out_of_range(index, error, message):
    """As a bus number: a wrong type is a TypeError, an int outside the
    range a ValueError that names it."""
    with tessaly.Module(1) as module, pytest.raises(error, match=re.escape(message)):
        module.info(index)


def test_a_file_is_stored_and_read_back(emulated):
    outcome = emulated(f"""
module = tessaly.Module(1)
text = tessaly.convert_pisp({STORED!r})
module.write_json(text.encode())
result = [module.read_json() == text, module.read_tuning()["target"]]
""")
    assert outcome.result == [True, "pisp"], outcome


def test_the_info_words(emulated):
    outcome = emulated("module = tessaly.Module(1); result = [module.info(3), module.info(7)]",
                       INFO="3=0x20,7=0xFFFFFFFF")
    assert outcome.result == [0x20, 0xFFFFFFFF], outcome


VERSION = "result = tessaly.Module(1).version"
PRESENT = "result = tessaly.Module(1).present"
READ = "result = tessaly.Module(1).read_json()"
# Without a backup, whose reads come first (their faults are BACKUP_FAILURES).
WRITE = f"tessaly.Module(1).write_json({SMALL!r}, backup=False)"
OPENED = "the update was opened, so the module may hold no usable tuning file"
KEPT = "nothing was stored: the module keeps its tuning file"

# Each failure of the module, and what the caller gets: (settings, stored
# blob, scenario, exception, its attributes, a part of its message).
FAILURES = {
    "no-module": ({"BUSES": None, "EMPTY_BUSES": "1"}, None, VERSION, "NoModuleError", {"identity": None},
                  "no module answers at address 0x0c on /dev/i2c-1"),
    "no-module-present": ({"BUSES": None, "EMPTY_BUSES": "1"}, None, PRESENT, None, False, ""),
    "another-device": ({"ID": "0x31"}, None, VERSION, "NoModuleError", {"identity": 0x31},
                       "a device answers at 0x0c on /dev/i2c-1 but it is not the module (identity 0x31)"),
    "another-device-present": ({"ID": "0x31"}, None, PRESENT, None, False, ""),
    "no-permission": ({"BUSES": None, "FORBIDDEN_BUSES": "1"}, None, VERSION, "BusError", {"errno": errno.EACCES},
                      "no permission to open /dev/i2c-1\n  join the i2c group"),
    "identity-fails": ({"FAIL": "rdwr=1"}, None, VERSION, "TransferError",
                       {"errno": errno.EIO, "step": "reading the module's identity"},
                       "reading the module's identity on /dev/i2c-1 failed: Input/output error (EIO)"),
    "identity-fails-present": ({"FAIL": "rdwr=1"}, None, PRESENT, "TransferError", {"errno": errno.EIO}, ""),
    "version-fails": ({"FAIL": "rdwr=2"}, None, VERSION, "TransferError",
                      {"errno": errno.EIO, "step": "reading the version word"}, "try again"),
    "select-fails": ({"FAIL": "select=1"}, None, VERSION, "TransferError",
                     {"step": "selecting the address 0x0c"}, "failed: Input/output error (EIO)"),
    # The identity is asked once: a transfer that the kernel reports
    # incomplete is a failed one. The failure value of the library may be a
    # true word.
    "identity-partial": ({"FAIL": "partial=1"}, None, VERSION, "TransferError",
                         {"errno": None, "step": "reading the module's identity"}, "the transfer did not complete"),
    "version-is-the-failure-value": ({"VERSION": "0xFFFFFFFE"}, None, VERSION, None, 0xFFFFFFFE, ""),
    "identity-partial-read": ({"FAIL": "partial=1"}, None, READ, "TransferError", {"errno": None}, ""),
    "too-large-to-hold": ({"SIZE": "0x7FFFFFC1"}, None, READ, "StoredDataError", {},
                          "announces a stored size of 2147483585 bytes, more than can be held"),
    "block-fails": ({"FAIL": "rdwr=5"}, None, READ, "TransferError",
                    {"errno": errno.EIO, "step": "reading block 3 of the stored data"}, ""),
    "nothing-stored": ({"SIZE": "0xFFFFFFFF"}, None, READ, "StoredDataError", {},
                       "stores no tuning file (its size register says that nothing is stored)"),
    "zero-bytes": ({"SIZE": "0"}, None, READ, "StoredDataError", {},
                   "stores no tuning file (its size register says that it stores 0 bytes)"),
    "no-inflate": ({}, b"no zlib stream", READ, "StoredDataError", {}, "stores does not inflate: "),
    "inflates-to-nothing": ({}, zlib.compress(b""), READ, "StoredDataError", {}, "inflates to an empty text"),
    "not-utf8": ({}, zlib.compress(b'{"a":"\xff"}'), READ, "StoredDataError", {"offset": 6},
                 "the module's tuning file on /dev/i2c-1 is no UTF-8 text (from byte 6 on)\n  read_bytes() gives"),
    "flag-fails": ({"FAIL": "write=1"}, None, WRITE, "TransferError", {"step": "opening the update"}, KEPT),
    "checksum-fails": ({"FAIL": "write=2"}, None, WRITE, "TransferError", {"step": "sending the checksum"}, OPENED),
    "frame-fails": ({"FAIL": "rdwr=2"}, None, WRITE, "TransferError", {"step": "sending the data frames"}, OPENED),
    # SMALL's blob is one full frame and a last one: the combined transfers
    # are the identity read, two frames, then the two polls.
    "verdict-lost": ({"FAIL": "rdwr=4,rdwr=5"}, None, WRITE, "TransferError",
                     {"errno": errno.EIO, "step": "waiting for the module's verdict"}, OPENED),
    "write-to-no-module": ({"ID": "0x31"}, None, WRITE, "NoModuleError", {"identity": 0x31}, KEPT),
    "checksum-refused": ({"STATUS": "2", "DETAIL": "7"}, None, WRITE, "UpdateError", {"status": 2, "detail": 7},
                         "refused the update: the data does not match its checksum (status 0x00000002, detail 7)"),
    "no-room": ({"STATUS": "3"}, None, WRITE, "UpdateError", {"status": 3, "detail": 0},
                "refused the update: it has no room for the data (status 0x00000003, detail 0)"),
    "no-verdict": ({"STATUS": "1,1"}, None, WRITE, "UpdateError", {"status": 1, "detail": None},
                   "gave no verdict within 10.0 s (its status: 0x00000001)"),
    "read-back-differs": ({"COMMIT": "keep"}, None, WRITE, "VerifyError", {"offset": 1},
                          "reported the update stored, but the text read back differs from the one sent, from byte 1"),
    "read-back-fails": ({"COMMIT": "damage"}, None, WRITE, "StoredDataError", {},
                        "reported the update stored, but reading it back failed: the data"),
    "not-verified": ({"COMMIT": "keep"}, None,
                     f"module = tessaly.Module(1); module.write_json({SMALL!r}, verify=False); "
                     "result = module.read_json()", None, STORED, ""),
    # The read-back compares the bytes: what the module kept is as long as
    # the text sent.
    "read-back-same-length": ({"COMMIT": "keep"}, zlib.compress(SMALL.replace("2", "3").encode()), WRITE,
                              "VerifyError", {"offset": SMALL.index("2")}, "bytes read back, 16 sent"),
}


@pytest.mark.parametrize("settings, stored, scenario, error, expected, message", FAILURES.values(),
                         ids=FAILURES.keys())
def test_a_failure_says_what_failed_and_why(emulated, settings, stored, scenario, error, expected, message):
    """Each failure is the tessaly.Error subclass of its cause, with its
    attributes; and none of the library's lines reach standard output."""
    outcome = emulated(scenario, stored, **settings)
    assert outcome.error == error, outcome
    if error is None:
        assert outcome.result == expected
        return
    assert issubclass(getattr(tessaly, error), tessaly.Error)
    assert {key: outcome.attributes.get(key) for key in expected} == expected, outcome
    assert message in outcome.message, outcome
    assert outcome.message.splitlines()[1:] == ["  " + hint for hint in outcome.attributes["hints"]]


def test_a_store_releases_the_gil(emulated):
    """While one thread stores a file (in real time: about 6 s for a small
    one), another runs Python, and what it prints through the C library
    reaches standard output while the library's lines do not."""
    outcome = emulated(f"""
import ctypes, threading, time
module = tessaly.Module(1)
writer = threading.Thread(target=module.write_json, args=({SMALL!r},))
writer.start()
time.sleep(0.3)
ticks, until = 0, time.monotonic() + 0.5
while time.monotonic() < until:
    ticks += 1
libc = ctypes.CDLL(None)
libc.printf(b"printed while the module is updated\\n")
libc.fflush(None)
alive = writer.is_alive()
writer.join()
result = [alive, ticks > 1000, module.read_json()]
""", TIME="real", expect_printed=True)
    assert outcome.printed == ["printed while the module is updated"], outcome
    assert outcome.result == [True, True, SMALL], outcome


def test_a_signal_waits_for_the_end_of_a_store(emulated):
    """A Ctrl-C that comes while the module is updated (in real time) cuts
    none of the library's pauses short: the update takes its full 6.1 s, the
    file is stored, and KeyboardInterrupt comes once the call has ended."""
    outcome = emulated(f"""
import signal, threading, time
module = tessaly.Module(1)
threading.Timer(1.5, signal.pthread_kill, (threading.get_ident(), signal.SIGINT)).start()
start = time.monotonic()
try:
    module.write_json({SMALL!r})
    interrupted = False
except KeyboardInterrupt:
    interrupted = True
result = [interrupted, round(time.monotonic() - start, 1), module.read_json()]
""", TIME="real")
    interrupted, seconds, stored = outcome.result
    assert (interrupted, stored) == (True, SMALL), outcome
    assert seconds >= 6.1, outcome
