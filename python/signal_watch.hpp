// SPDX-License-Identifier: LGPL-2.1-or-later
// How a Module's exchanges meet the signals that a terminal or a supervisor
// sends (SIGINT, SIGTERM, SIGHUP), from any thread: a read stops soon after
// one, and an update, once started, is finished before the process may end,
// whatever the other threads do; then the signal is delivered.
//
// While a watch lives, each of these signals that is not ignored passes
// through a handler of the watch's own: it counts the signal, then hands it
// to the handler that was there (Python's, which raises KeyboardInterrupt
// or runs the program's handler in the main thread); a signal whose action
// was the default (the end of the process) is kept instead and sent again
// once the last watch has ended.
#ifndef TESSALY_PYTHON_SIGNAL_WATCH_HPP
#define TESSALY_PYTHON_SIGNAL_WATCH_HPP

#include <Python.h>

#include <pybind11/pybind11.h>

namespace tessaly::python {

// What stopped a read: the error that a signal's handler raised, kept until
// the GIL is taken again. Made and ended with the GIL.
class ReadStop {
public:
    ReadStop() = default;
    ~ReadStop();
    ReadStop(const ReadStop&) = delete;
    ReadStop& operator=(const ReadStop&) = delete;

    // Keeps the error that is set now. Needs the GIL.
    void keep();
    // Raises the kept error (KeyboardInterrupt without one). Needs the GIL.
    [[noreturn]] void raise();

private:
    PyObject* type_ = nullptr;
    PyObject* value_ = nullptr;
    PyObject* trace_ = nullptr;
};

// Thrown out of a read that stopRead() stopped, to be raised with the GIL.
struct ReadStopped {};

class SignalWatch {
public:
    enum class Kind { Read, Update };

    // Made and ended without the GIL; a stopped read keeps its error in `stop`.
    SignalWatch(Kind kind, ReadStop& stop);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // For a read, asked between its blocks without the GIL: whether to stop
    // it. A signal that came since the last question is looked at with the
    // GIL: in the main thread Python runs its handler, and a handler that
    // raises stops the read; in another thread a Ctrl-C whose handler is
    // Python's default one stops it with KeyboardInterrupt; a signal kept to
    // end the process stops it. The interpreter's exit stops it too.
    bool stopRead();

private:
    Kind kind_;
    ReadStop& stop_;
    unsigned long seen_;
    unsigned long seenInterrupts_;
};

// Whether the interpreter is exiting: its exit waits for the updates that
// run, and a thread whose exchange ends after it began parks there (it may
// take the GIL no more).
bool interpreterExiting();

// Never returns while the interpreter is exiting; a daemon thread's
// exchange that has ended waits here for the process to end.
void parkWhileExiting();

// Registers the wait for the updates at the interpreter's exit (atexit).
void defineExitWait(pybind11::module_& module);

}  // namespace tessaly::python

#endif  // TESSALY_PYTHON_SIGNAL_WATCH_HPP
