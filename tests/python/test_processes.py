# SPDX-License-Identifier: LGPL-2.1-or-later
"""tessaly in the life of a Python process: other threads that run during a
long call, children that subprocess and multiprocessing make, and the end of
the interpreter while a daemon thread is in a call."""
import json
import subprocess
import sys
import threading
import time

import pytest

import tessaly
from conftest import DATA, emulator_environment


def large_tuning():
    """A vc4 tuning file of about 10 MB: 7,500 lens-shading tables."""
    tuning = json.loads((DATA / "vc4-v2" / "imx477.json").read_text())
    alsc = next(entry["rpi.alsc"] for entry in tuning["algorithms"] if "rpi.alsc" in entry)
    table = alsc["calibrations_Cr"][0]["table"]
    alsc["calibrations_Cr"] = [{"ct": 2000 + step, "table": table} for step in range(7500)]
    return json.dumps(tuning)


@pytest.fixture(scope="module")
def large():
    return large_tuning()


def call(function, text):
    try:
        function(text)
    except tessaly.Error:
        pass


@pytest.mark.parametrize("function", [tessaly.check, tessaly.convert, tessaly.convert_pisp],
                         ids=["check", "convert", "convert_pisp"])
def test_other_threads_run_during_a_long_call(function, large):
    """A thread that counts, a millisecond's sleep between its steps, keeps
    counting while another thread checks or converts a large text: the call
    does not hold the GIL. Held, the counter would get one step at most."""
    steps = 0
    stop = threading.Event()

    def count():
        nonlocal steps
        while not stop.is_set():
            steps += 1
            time.sleep(0.001)

    counter = threading.Thread(target=count)
    counter.start()
    try:
        time.sleep(0.01)
        before = steps
        call(function, large)
        during = steps - before
    finally:
        stop.set()
        counter.join()
    assert during >= 10, f"the counter made {during} steps during the call"


# The main thread ends while a daemon thread makes call after call; the
# end of the interpreter takes a while, freeing much, so that the thread
# comes back from a call while it lasts.
# The call is an expression of `text` and `module`, the emulated module on
# bus 1.
DAEMON = r"""
import sys, threading, tessaly
call = compile(sys.argv[1], "<call>", "eval")
text = '{"a": [' + '1,' * 100_000 + '1]}'
module = tessaly.Module(1)
inside = threading.Event()
def work():
    while True:
        inside.set()
        try:
            eval(call)
        except tessaly.Error:
            pass
threading.Thread(target=work, daemon=True).start()
inside.wait()
garbage = [[] for _ in range(1_000_000)]
"""


@pytest.mark.parametrize("call", ["tessaly.check(text)", "tessaly.convert(text)", "tessaly.convert_pisp(text)",
                                  "module.version", "module.read_json()", "module.read_tuning()",
                                  "module.changes(text)"],
                         ids=["check", "convert", "convert_pisp", "version", "read_json", "read_tuning", "changes"])
def test_the_interpreter_ends_while_a_daemon_thread_is_in_a_call(tmp_path, call):
    """A daemon thread that comes back from the call while the interpreter
    ends does not abort the process ("terminate called without an active
    exception", status 134): it ends with status 0 and says nothing, 15
    times out of 15, each on an emulated module of its own."""
    folders = [tmp_path / str(run) for run in range(15)]
    for folder in folders:
        folder.mkdir()
    runs = [subprocess.Popen([sys.executable, "-c", DAEMON, call], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             env=emulator_environment(folder), text=True) for folder in folders]
    outcomes = [(run.communicate(timeout=180)[0], run.returncode) for run in runs]
    assert outcomes == [("", 0)] * len(runs)


# The daemon thread comes back from a call while the main thread holds the
# GIL in one long operation (an integer power, which lets no other thread
# in), and waits for the GIL as finalization begins. Without site, nor
# threading therefore, the main thread goes into finalization without
# running Python code, which would hand the GIL over first; the thread is
# still waiting when CPython ends the threads that wait. convert and
# convert_pisp raise for this text: the thread comes back with an error.
WAITING = r"""
import _thread, sys, tessaly
function = getattr(tessaly, sys.argv[1])
text = '{"a": [' + '1,' * 100_000 + '1]}'
inside = _thread.allocate_lock()
inside.acquire()
def work():
    inside.release()
    while True:
        try:
            function(text)
        except tessaly.Error:
            pass
garbage = [[] for _ in range(1_000_000)]
_thread.start_new_thread(work, ())
inside.acquire()
power = 7 ** 3_000_000
"""


@pytest.mark.parametrize("function", ["check", "convert", "convert_pisp"])
def test_the_interpreter_ends_while_a_daemon_thread_waits_for_the_gil(function):
    """A daemon thread that waits for the GIL after a call, with its result
    or its error, when the interpreter begins to end, waits on until the
    process ends: the process ends with status 0 and says nothing, 5 times
    out of 5."""
    runs = [subprocess.Popen([sys.executable, "-S", "-c", WAITING, function], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True) for _ in range(5)]
    outcomes = [(run.communicate(timeout=180)[0], run.returncode) for run in runs]
    assert outcomes == [("", 0)] * len(runs)


def test_children_leave_the_modules_descriptor(emulated):
    """A child of multiprocessing's "spawn" and one of subprocess with
    pass_fds run in the parent's memory until they exec; what they close
    there is theirs, and the Module goes on working."""
    outcome = emulated(r"""
import multiprocessing, os, subprocess, sys
module = tessaly.Module(1)
before = module.version
child = multiprocessing.get_context("spawn").Process(target=os.getpid)
child.start()
child.join()
after_spawn = module.version
read, write = os.pipe()
subprocess.run([sys.executable, "-c", ""], pass_fds=(write,), check=True)
result = [before, after_spawn, module.version, child.exitcode]
""")
    assert outcome.error is None, outcome
    before, after_spawn, after_run, exitcode = outcome.result
    assert before == after_spawn == after_run and exitcode == 0
