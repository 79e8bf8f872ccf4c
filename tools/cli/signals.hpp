// SPDX-License-Identifier: LGPL-2.1-or-later
// How the tool ends on the signals a terminal or a supervisor sends: the
// temporary output file is removed, a signal that was ignored when the tool
// started stays ignored, and while the module is being updated the first
// interrupting signal is held rather than obeyed.
#ifndef TESSALY_SIGNALS_HPP
#define TESSALY_SIGNALS_HPP

#include <chrono>
#include <string>

namespace tessaly {

// Installs the tool's handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and
// SIGPIPE, each unless it was ignored when the program started (so that
// `nohup tessaly ...` keeps working). Call once, at the start of main. A
// handled signal removes the registered temporary file, then ends the program
// by the same signal, as if no handler had been there.
void installSignalHandlers();

// The one file that a terminating signal removes (a temporary output file);
// registering another replaces it. Paths longer than PATH_MAX are not kept.
void removeOnSignal(const std::string& path);
void forgetRemoveOnSignal();

// What is printed on standard error while interrupting signals are held.
struct HoldNotice {
    // On the first SIGINT, SIGTERM or SIGHUP: `warning`, the whole seconds
    // left until `end`, then `warningTail`, as one line.
    std::string warning;
    std::string warningTail;
    // On the second one, before the program exits with kExitAbandoned.
    std::string abandoned;
    std::chrono::steady_clock::time_point end;
};

// The exit status of a program abandoned by a second interrupting signal.
constexpr int kExitAbandoned = 130;

// From holdInterrupts() to releaseInterrupts(), the first SIGINT, SIGTERM or
// SIGHUP prints the notice's warning and the program goes on; a second one
// prints the abandon line, removes the temporary file and exits with
// kExitAbandoned. SIGQUIT and SIGPIPE, and every signal outside the window,
// behave as installSignalHandlers() describes. A signal ignored at the start
// stays ignored. The calling thread blocks the held signals meanwhile, so
// that no handler cuts one of its pauses short; a thread of the window's
// own takes them.
void holdInterrupts(const HoldNotice& notice);
void releaseInterrupts();

}  // namespace tessaly

#endif  // TESSALY_SIGNALS_HPP
