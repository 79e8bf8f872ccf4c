# SPDX-License-Identifier: LGPL-2.1-or-later
"""What keeps the module's tuning file safe while a Python program talks to
it, as `tessaly write` keeps it: the backup of what an update replaces, the
lock that the tool takes too, the signals that stop a read and never cut an
update from any thread, and the calls that never wait with the GIL held."""
import os
import re
import signal
import stat
import subprocess
import select
import sys
import zlib

import pytest

import tessaly
from conftest import DATA, emulator_environment

STORED = (DATA / "vc4-v2" / "imx477.json").read_text()
NEW = '{"version": 2.0, "a": 1}'
BACKUP_NAME = re.compile(r"tuning-\d{8}-\d{6}-i2c-1-emulated-0x00010006(_\d\d)?\.json")


def backups(tmp_path):
    folder = tmp_path / "state" / "tessaly" / "backups"
    return sorted(folder.iterdir()) if folder.is_dir() else []


def test_a_write_keeps_a_backup_that_the_tool_restores(emulated, tool, tmp_path):
    outcome = emulated(f"result = [tessaly.Module(1).write_json({NEW!r}), tessaly.Module(1).read_json()]")
    path, now = outcome.result
    assert now == NEW and [str(backup) for backup in backups(tmp_path)] == [path], outcome
    assert BACKUP_NAME.fullmatch(os.path.basename(path)), path
    assert stat.S_IMODE(os.stat(path).st_mode) == 0o600
    assert open(path).read() == STORED
    # The backup is the tool's: the restore that the tool prints puts it back.
    state = tmp_path / "module.state"
    environment = {"XDG_STATE_HOME": str(tmp_path / "state")}
    restore = subprocess.run([os.environ["TESSALY"], "write", "--simulate", "--sim-fast", "--sim-state", str(state),
                              "--yes", "--raw", "--no-backup", path], env={**os.environ, **environment},
                             capture_output=True, timeout=180, check=False)
    assert restore.returncode == 0, restore.stderr
    assert emulated("result = tessaly.Module(1).read_json()").result == STORED


@pytest.mark.parametrize("scenario, settings", [
    (f"result = tessaly.Module(1).write_json({NEW!r}, backup=False)", {}),
    # The module announces that it stores nothing: nothing to keep.
    (f"result = tessaly.Module(1).write_json({NEW!r}, verify=False)", {"SIZE": "0xFFFFFFFF"}),
], ids=["backup=False", "nothing-stored"])
def test_a_write_without_a_backup(emulated, tmp_path, scenario, settings):
    assert emulated(scenario, **settings).result is None
    assert backups(tmp_path) == []


# A write whose backup cannot be made writes nothing: (stored blob, settings,
# further environment, code before the write, error, part of its message).
NO_BACKUP = {
    "stored-size-unread": (None, {"FAIL": "rdwr=2"}, {}, "", "TransferError",
                           "reading the stored size on /dev/i2c-1 failed: Input/output error (EIO)\n"
                           "  nothing was stored: the module keeps its tuning file"),
    "does-not-inflate": (b"no zlib stream", {}, {}, "", "StoredDataError",
                         "reading the backup failed: the data that the module on /dev/i2c-1 stores does not inflate"),
    "no-folder": (None, {}, {}, "open(os.environ['XDG_STATE_HOME'], 'w').close()", "Error",
                  "/state/tessaly' for the backup: Not a directory"),
    "not-synced": (None, {}, "fsync", "", "Error", "cannot write the backup '"),
}


@pytest.mark.parametrize("stored, settings, environment, before, error, message", NO_BACKUP.values(),
                         ids=NO_BACKUP.keys())
def test_no_backup_no_update(emulated, tmp_path, stored, settings, environment, before, error, message):
    if environment == "fsync":
        environment = {"LD_PRELOAD": os.environ["LD_PRELOAD"] + ":" + os.environ["FSYNC_FAULT"],
                       "OVELIN_FSYNC_FAULT_UNDER": str(tmp_path / "state"),
                       "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    outcome = emulated(f"""
import os
{before}
module = tessaly.Module(1)
try:
    module.write_json({NEW!r})
    failure = None
except tessaly.Error as error:
    failure = [type(error).__name__, str(error)]
result = [failure, open(os.environ["OVELIN_SIM_STATE"], "rb").read().hex()]
""", stored, environment_too=environment, **settings)
    failure, kept = outcome.result
    assert failure and failure[0] == error and message in failure[1], outcome
    kept = bytes.fromhex(kept)
    assert kept == stored if stored is not None else zlib.decompressobj().decompress(kept) == STORED.encode()
    assert [backup for backup in backups(tmp_path) if backup.is_file()] == []


def child(tmp_path, code, **settings):
    """An interpreter on the emulated module of tmp_path in real time,
    running `code`, its output piped; it prints "started" when it has begun.
    Its transfers go to tmp_path/"bus.log"."""
    environment = emulator_environment(tmp_path, TIME="real", TRANSCRIPT=str(tmp_path / "bus.log"), **settings)
    return subprocess.Popen([sys.executable, "-c", "import tessaly, sys, threading, time\n" + code],
                            env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def finish(process, timeout):
    """The output of the process once it has ended; killed after `timeout` s."""
    try:
        return process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise


def wait_for_start(process):
    assert process.stdout.readline() == "started\n", process.stderr.read()


def pause(seconds):
    """A pause in real time: this interpreter runs on the emulator in
    virtual time, which skips its sleeps."""
    select.select([], [], [], seconds)


# The transfers that start a download and an update.
READ_OUT = "write 1 0x0c: 06 19 00 40 00 01"
UPDATE_FLAG = "write 1 0x0c: 06 16 00 10 00 01"


def wait_for_transfer(tmp_path, transfer):
    """Waits until the child's bus log holds `transfer` (at most 30 s)."""
    log = tmp_path / "bus.log"
    for _ in range(600):
        if log.exists() and transfer in log.read_text():
            return
        pause(0.05)
    pytest.fail(f"the bus log never showed {transfer!r}")


def test_a_python_write_waits_for_the_tool_then_gives_up_naming_it(tmp_path):
    state = tmp_path / "module.state"
    small = tmp_path / "small.json"
    small.write_text('{"a":1}\n')
    tool = subprocess.Popen([os.environ["TESSALY"], "write", "--simulate", "--sim-state", str(state), "--yes",
                             "--no-backup", str(small)], env={**os.environ, "XDG_STATE_HOME": str(tmp_path / "state")},
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    for line in tool.stderr:  # the tool holds the lock once it has begun the update
        if line.startswith("[set_tuning_data] Write update flag."):
            break
    python = child(tmp_path, f"""
print("started", flush=True)
try:
    tessaly.Module(1).write_json({NEW!r})
except tessaly.BusyError as error:
    print(error.holder); print(str(error).splitlines()[0])
""")
    wait_for_start(python)
    holder, message = finish(python, 60)[0].splitlines()
    finish(tool, 60)
    assert tool.returncode == 0
    assert holder == f"process {tool.pid} (tessaly)"
    assert message == f"/dev/i2c-1 (emulated) is in use by {holder}"
    assert zlib.decompress(state.read_bytes()) == small.read_bytes()


# The tool on the emulated module as --simulate starts it, and on the
# preloaded emulator as on a real bus (whose own lock TESSALY_LOCK_DIR
# stands in for): both wait for the lock that the Python program holds.
@pytest.mark.parametrize("on_bus", [False, True], ids=["simulate", "preloaded"])
def test_the_tool_waits_for_a_python_write_then_gives_up_naming_it(tmp_path, on_bus):
    python = child(tmp_path, f"""
print("started", flush=True)
tessaly.Module(1).write_json({NEW!r}, backup=False)
""")
    wait_for_start(python)
    state = tmp_path / "module.state"
    lock = tmp_path / "module.state.lock"
    for _ in range(100):  # the lock file names the Python process once it holds it
        if lock.exists() and lock.read_text().strip() == str(python.pid):
            break
        pause(0.1)
    if on_bus:
        (tmp_path / "locks").mkdir()
        environment = dict(os.environ, OVELIN_SIM_STATE=str(state), TESSALY_LOCK_DIR=str(tmp_path / "locks"),
                           TESSALY_SYSFS_ROOT=str(tmp_path / "no-sys"),
                           ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0")
        command = [os.environ["TESSALY"], "probe", "--bus", "1"]
    else:
        environment = None
        command = [os.environ["TESSALY"], "probe", "--simulate", "--sim-fast", "--sim-state", str(state)]
    tool = subprocess.run(command, capture_output=True, text=True, timeout=60, check=False, env=environment)
    finish(python, 60)
    assert python.returncode == 0
    assert tool.returncode == 1, tool.stderr
    assert f"tessaly: /dev/i2c-1 (emulated) is in use by process {python.pid} (python3)" in tool.stderr


# A read of a module that announces 2 GiB would take about 28 hours: these
# stop within a second of the signal, or the test's timeout fails them.
HUGE = {"SIZE": "0x7FFFFFC0"}
READS = {
    "main-thread": ("""
print("started", flush=True)
try:
    tessaly.Module(1).read_json()
except KeyboardInterrupt:
    print("interrupted")
""", signal.SIGINT, 0, "interrupted"),
    "worker-thread": ("""
reader = threading.Thread(target=tessaly.Module(1).read_bytes)
reader.start()
print("started", flush=True)
reader.join()
""", signal.SIGINT, -signal.SIGINT, ""),
    "sigterm": ("""
print("started", flush=True)
tessaly.Module(1).read_bytes()
""", signal.SIGTERM, -signal.SIGTERM, ""),
}


@pytest.mark.parametrize("code, sent, status, printed", READS.values(), ids=READS.keys())
def test_a_signal_stops_a_read(tmp_path, code, sent, status, printed):
    process = child(tmp_path, code, **HUGE)
    wait_for_start(process)
    wait_for_transfer(tmp_path, READ_OUT)
    pause(0.5)
    process.send_signal(sent)
    out, err = finish(process, 20)
    assert (process.returncode, out.strip()) == (status, printed), err


# An update in real time (about 6 s for NEW), and what the program does while
# it runs: the signal comes 0.5 s into the update, and the module stores NEW
# when the process has ended.
UPDATES = {
    "worker-joined-sigint": ("""
writer = threading.Thread(target=tessaly.Module(1).write_json, args=(NEW,), kwargs={"backup": False})
writer.start()
print("started", flush=True)
writer.join()
""", signal.SIGINT, -signal.SIGINT),
    "worker-joined-sigterm": ("""
writer = threading.Thread(target=tessaly.Module(1).write_json, args=(NEW,), kwargs={"backup": False})
writer.start()
print("started", flush=True)
writer.join()
""", signal.SIGTERM, -signal.SIGTERM),
    "main-thread-sigterm": ("""
print("started", flush=True)
tessaly.Module(1).write_json(NEW, backup=False)
""", signal.SIGTERM, -signal.SIGTERM),
    # The main thread ends at once; the interpreter's exit waits.
    "daemon-at-exit": ("""
writer = threading.Thread(target=tessaly.Module(1).write_json, args=(NEW,), kwargs={"backup": False}, daemon=True)
writer.start()
print("started", flush=True)
time.sleep(1)
""", None, 0),
    "daemon-at-exit-sigint": ("""
writer = threading.Thread(target=tessaly.Module(1).write_json, args=(NEW,), kwargs={"backup": False}, daemon=True)
writer.start()
print("started", flush=True)
time.sleep(60)
""", signal.SIGINT, -signal.SIGINT),
}


@pytest.mark.parametrize("code, sent, status", UPDATES.values(), ids=UPDATES.keys())
def test_an_update_is_never_cut(emulated, tmp_path, code, sent, status):
    process = child(tmp_path, f"NEW = {NEW!r}\n" + code)
    wait_for_start(process)
    wait_for_transfer(tmp_path, UPDATE_FLAG)
    pause(0.5)
    if sent is not None:
        process.send_signal(sent)
    _, err = finish(process, 60)
    assert process.returncode == status, err
    assert "terminate called" not in err and "Fatal Python error" not in err, err
    assert emulated("result = tessaly.Module(1).read_json()").result == NEW


def test_closed_and_repr_do_not_wait_for_a_write(emulated):
    """While another thread stores a file, closed and repr answer at once,
    and close() waits without the GIL: the main thread counts meanwhile."""
    outcome = emulated(f"""
import threading, time
module = tessaly.Module(1)
writer = threading.Thread(target=module.write_json, args=({NEW!r},), kwargs={{"backup": False}})
writer.start()
time.sleep(0.5)
answers = [module.closed, repr(module), writer.is_alive()]
closer = threading.Thread(target=module.close)
closer.start()
time.sleep(0.1)
ticks, until = 0, time.monotonic() + 0.5
while time.monotonic() < until:
    ticks += 1
waiting = [closer.is_alive(), writer.is_alive(), ticks > 1000]
writer.join(); closer.join()
result = [answers, waiting, module.closed]
""", TIME="real")
    assert outcome.result == [[False, "<tessaly.Module /dev/i2c-1>", True], [True, True, True], True], outcome


def test_a_with_block_passes_its_exception_on():
    with pytest.raises(KeyError, match="inside"):
        with tessaly.Module(1) as module:
            raise KeyError("inside")
    assert module.closed


def test_read_bytes_gives_what_read_json_refuses(emulated):
    outcome = emulated("module = tessaly.Module(1); result = list(module.read_bytes())",
                       zlib.compress(b'{"a":"\xff"}'))
    assert bytes(outcome.result) == b'{"a":"\xff"}'
