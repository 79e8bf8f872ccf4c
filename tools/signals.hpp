// How the tool ends on the signals a terminal or a supervisor sends: the
// temporary output file is removed, a signal that was ignored when the tool
// started stays ignored, and while the module is being updated the first
// interrupting signal is held rather than obeyed.
#ifndef TESSALY_SIGNALS_HPP
#define TESSALY_SIGNALS_HPP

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

}  // namespace tessaly

#endif  // TESSALY_SIGNALS_HPP
