// SPDX-License-Identifier: LGPL-2.1-or-later
#include "signal_watch.hpp"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include "without_gil.hpp"

namespace tessaly::python {

namespace py = pybind11;

namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler reads, set before it is installed and left alone while
// it is. Only atomics and async-signal-safe calls in the handler.
struct sigaction gPrevious[NSIG];
volatile sig_atomic_t gInstalled[NSIG];
// Set by the handler for a signal whose previous action was the default. It is a flag and not a
// count, so several arrivals are sent again as one.
volatile sig_atomic_t gKept[NSIG];
std::atomic<unsigned long> gSignals{0};
std::atomic<unsigned long> gSignalsOf[NSIG];

// The watches that live, and the updates among them.
std::mutex gMutex;
std::condition_variable gUpdatesEnded;
int gWatches = 0;
int gUpdates = 0;
std::atomic<bool> gExiting{false};

extern "C" void watchHandler(int sig, siginfo_t* info, void* context) {
    // Counted before the total, because stopRead() loads the total first: once it sees a total
    // that includes a Ctrl-C, the count for SIGINT includes it as well.
    gSignalsOf[sig].fetch_add(1);
    gSignals.fetch_add(1);
    const struct sigaction& previous = gPrevious[sig];
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr) {
            previous.sa_sigaction(sig, info, context);
        }
    } else if (previous.sa_handler == SIG_DFL) {
        gKept[sig] = 1;
    } else if (previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
    }
}

bool isWatchHandler(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == watchHandler;
}

void install() {
    for (const int sig : kWatched) {
        struct sigaction current {};
        // Saving watchHandler as its own predecessor would make it call itself without end, so a
        // handler already in place is skipped. An ignored signal stays ignored.
        if (sigaction(sig, nullptr, &current) != 0 || isWatchHandler(current) ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)) {
            continue;
        }
        // Must be stored before the handler goes in, since a signal can arrive at once and the
        // handler reads it.
        gPrevious[sig] = current;
        gKept[sig] = 0;
        struct sigaction action {};
        action.sa_sigaction = watchHandler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        // Blocks the other watched signals while one is handled, so that the handler is not
        // interrupted by a second run in the same thread.
        for (const int other : kWatched) {
            sigaddset(&action.sa_mask, other);
        }
        gInstalled[sig] = 1;
        sigaction(sig, &action, nullptr);
    }
}

// Puts the handlers back (unless the program has set its own since) and
// sends each kept signal again, now with its default action.
void uninstall() {
    for (const int sig : kWatched) {
        if (gInstalled[sig] == 0) {
            continue;
        }
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && isWatchHandler(current)) {
            sigaction(sig, &gPrevious[sig], nullptr);
        }
        gInstalled[sig] = 0;
    }
    // A loop of its own, after all handlers are back, because raise() may end the process.
    for (const int sig : kWatched) {
        if (gKept[sig] != 0) {
            gKept[sig] = 0;
            raise(sig);
        }
    }
}

bool keptToEnd() {
    for (const int sig : kWatched) {
        if (gKept[sig] != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

ReadStop::~ReadStop() {
    Py_XDECREF(type_);
    Py_XDECREF(value_);
    Py_XDECREF(trace_);
}

// Takes over the references and clears Python's error indicator, so the thread can go on without a
// pending error until raise().
void ReadStop::keep() {
    PyErr_Fetch(&type_, &value_, &trace_);
}

void ReadStop::raise() {
    if (type_ != nullptr) {
        PyErr_Restore(type_, value_, trace_);
        // PyErr_Restore() took the references over; without this the destructor would release them
        // a second time.
        type_ = value_ = trace_ = nullptr;
    } else {
        PyErr_SetNone(PyExc_KeyboardInterrupt);
    }
    throw py::error_already_set();
}

SignalWatch::SignalWatch(Kind kind, ReadStop& stop) : kind_(kind), stop_(stop) {
    const std::lock_guard<std::mutex> lock(gMutex);
    if (gWatches++ == 0) {
        install();
    }
    if (kind_ == Kind::Update) {
        ++gUpdates;
    }
    // Signals counted before this point belong to the past and do not stop this watch's read.
    seen_ = gSignals.load();
    seenInterrupts_ = gSignalsOf[SIGINT].load();
}

SignalWatch::~SignalWatch() {
    {
        const std::lock_guard<std::mutex> lock(gMutex);
        if (kind_ == Kind::Update && --gUpdates == 0) {
            gUpdatesEnded.notify_all();
        }
        // The last watch to end sends the kept signals, so the process may end inside this
        // destructor.
        if (--gWatches == 0) {
            uninstall();
        }
    }
}

bool SignalWatch::stopRead() {
    if (gExiting.load()) {
        return true;
    }
    const unsigned long signals = gSignals.load();
    if (signals == seen_) {
        return false;
    }
    const unsigned long interrupts = gSignalsOf[SIGINT].load();
    const bool interrupted = interrupts != seenInterrupts_;
    seen_ = signals;
    seenInterrupts_ = interrupts;
    if (keptToEnd()) {
        return true;
    }
    // Asked before the GIL is requested, since a thread that asks for it during finalization may
    // never return.
    if (interpreterFinalizing()) {
        return true;
    }
    const py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
        stop_.keep();
        return true;
    }
    // In the main thread the handlers have just run without raising, so the read goes on. In
    // another thread only a Ctrl-C can still stop it; a SIGTERM with a Python handler does not.
    if (_PyOS_IsMainThread() != 0 || !interrupted) {
        return false;
    }
    // PyErr_CheckSignals() runs the handlers in the main thread only.
    try {
        const py::module_ signal = py::module_::import("signal");
        if (signal.attr("getsignal")(static_cast<int>(SIGINT)).is(signal.attr("default_int_handler"))) {
            return true;
        }
    } catch (const py::error_already_set&) {
        // No signal module: nothing to stop for.
    }
    return false;
}

bool interpreterExiting() {
    return gExiting.load();
}

void parkWhileExiting() {
    // pause() returns after each handled signal, hence the loop.
    while (gExiting.load()) {
        pause();
    }
}

void defineExitWait(py::module_& module) {
    module.def("_wait_for_updates", [] {
        // Set before the wait, so that running reads stop at their next stopRead() while the
        // updates finish.
        gExiting = true;
        withoutGil([] {
            std::unique_lock<std::mutex> lock(gMutex);
            // Returns at once if no update runs; otherwise the destructor of the last Update watch
            // wakes it.
            gUpdatesEnded.wait(lock, [] { return gUpdates == 0; });
        });
    });
    py::module_::import("atexit").attr("register")(module.attr("_wait_for_updates"));
}

}  // namespace tessaly::python
