// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/simulate.hpp"

#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <vector>

#include "cli/report.hpp"
#include "module/bus_number.hpp"
#include "module/exchange_fault.hpp"
#include "src/exchange/state_dir.hpp"

#ifndef TESSALY_SIM_FILE
// The name serves twice: findEmulator joins it to a directory, and enterSimulation looks for a
// loaded object whose file name begins with it. It must therefore be a bare file name without a
// slash, and a library named by TESSALY_SIM_LIBRARY needs a file name that begins with it too, or
// the started process stops.
#define TESSALY_SIM_FILE "libovelin_i2c_sim.so"
#endif
// Where the emulator lies, relative to the program's directory: in the build
// tree and under the install prefix.
#ifndef TESSALY_SIM_BUILD_DIR
#define TESSALY_SIM_BUILD_DIR "../sim"
#endif
#ifndef TESSALY_SIM_INSTALL_DIR
// Joined to the program's directory as it stands: for /usr/bin/tessaly the candidate is
// /usr/bin/../lib/tessaly/ followed by the emulator's file name.
#define TESSALY_SIM_INSTALL_DIR "../lib/tessaly"
#endif

namespace tessaly {

namespace {

// Set in the started process to its own pid, which execv keeps: a process
// that finds its pid there runs on the emulator already. A value inherited
// from anywhere else does not match.
constexpr const char* kChildMarker = "TESSALY_SIM_CHILD";
// The emulator's settings that the started process inherits.
constexpr const char* kStateVariable = "OVELIN_SIM_STATE";
// enterSimulation writes "virtual" or "real" here; simulationInForce compares only with "virtual",
// so an unset or other value counts as real time.
constexpr const char* kTimeVariable = "OVELIN_SIM_TIME";
constexpr const char* kVirtualTime = "virtual";
// The emulator's buses: with the module, without one, and without access.
constexpr const char* kBusesVariable = "OVELIN_SIM_BUSES";
// emulatedBuses joins the three lists into one set. For enterSimulation, one of them being set,
// even to an empty value, is enough to leave the whole layout alone.
constexpr const char* kBusSettings[] = {kBusesVariable, "OVELIN_SIM_EMPTY_BUSES", "OVELIN_SIM_FORBIDDEN_BUSES"};
// The emulated board of a run, for export.
constexpr const char* kBoardVariable = "OVELIN_SIM_BOARD";

std::string programPath() {
    char path[PATH_MAX];
    // readlink writes no terminating NUL, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        throw Failure("cannot find the program's own file: " + errnoText(errno));
    }
    return std::string(path, static_cast<std::size_t>(length));
}

bool exists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a library counts, while a directory of that name
    // does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string findEmulator() {
    // The override has no fallback: when it is set but names no regular file, even because it is
    // empty, the search stops here instead of quietly taking another emulator.
    if (const char* override = std::getenv("TESSALY_SIM_LIBRARY")) {
        if (!exists(override)) {
            throw Failure(std::string("the module emulator named by TESSALY_SIM_LIBRARY does not exist: ") +
                          override);
        }
        return override;
    }
    const std::string program = programPath();
    // The slash stays on the directory, so "/opt/b/tessaly" gives "/opt/b/".
    const std::string dir = program.substr(0, program.rfind('/') + 1);
    // The build tree comes first, so a freshly built program prefers the emulator built with it to
    // an installed one.
    for (const char* relative : {TESSALY_SIM_BUILD_DIR, TESSALY_SIM_INSTALL_DIR}) {
        std::string candidate = dir + relative + "/" + TESSALY_SIM_FILE;
        if (exists(candidate)) {
            return candidate;
        }
    }
    throw Failure("the module emulator " + std::string(TESSALY_SIM_FILE) + " was not found beside " +
                      program,
                  {"install it with the tool, or name it with TESSALY_SIM_LIBRARY=/path/to/" +
                   std::string(TESSALY_SIM_FILE)});
}

std::string basenameOf(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare file name comes back
    // whole.
    return path.substr(path.rfind('/') + 1);
}

// The paths of the loaded objects whose file names begin with `prefix`.
std::vector<std::string> loadedObjects(const char* prefix) {
    struct Search {
        const char* prefix;
        std::vector<std::string> found;
    } search{prefix, {}};
    // The C interface takes a plain function pointer, so the lambda captures nothing and reaches
    // the search through the data pointer. Returning 0 keeps the walk going; another value would
    // end it at that object.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // The main program is reported with an empty name and is passed over.
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
                const std::string name = info->dlpi_name;
                if (basenameOf(name).rfind(s->prefix, 0) == 0) {
                    s->found.push_back(name);
                }
            }
            return 0;
        },
        &search);
    return search.found;
}

// LD_PRELOAD with the emulator in it. A program built with AddressSanitizer
// needs its runtime first in the list of initial libraries, so the runtime
// that this process runs with stays in front.
std::string preloadList(const std::string& emulator) {
    std::vector<std::string> entries;
    for (const std::string& runtime : loadedObjects("libasan.so")) {
        entries.push_back(runtime);
    }
    entries.push_back(emulator);
    // Libraries that the user preloads already are kept, after the emulator. With the emulator at
    // /c/libovelin_i2c_sim.so, "/a/libovelin_i2c_sim.so:/b/libx.so" becomes
    // "/c/libovelin_i2c_sim.so:/b/libx.so".
    if (const char* existing = std::getenv("LD_PRELOAD")) {
        std::string word;
        // The loop has no end condition because the terminating NUL must also close the last word;
        // the break comes after that word is handled.
        for (const char* p = existing;; ++p) {
            if (*p == ':' || *p == ' ' || *p == '\0') {
                // An empty word, from doubled or trailing separators, counts as known and is
                // dropped. Entries are compared by file name alone, so a second copy of the
                // emulator or the sanitizer runtime from another directory is left out.
                bool known = word.empty();
                for (const std::string& entry : entries) {
                    known = known || basenameOf(entry) == basenameOf(word);
                }
                if (!known) {
                    entries.push_back(word);
                }
                word.clear();
                if (*p == '\0') {
                    break;
                }
            } else {
                word += *p;
            }
        }
    }
    std::string list;
    for (const std::string& entry : entries) {
        list += (list.empty() ? "" : ":") + entry;
    }
    return list;
}

// Set once enterSimulation has found this process on the emulator.
bool g_inSimulation = false;

bool inSimulatedChild() {
    const char* marker = std::getenv(kChildMarker);
    return marker != nullptr && std::to_string(getpid()) == marker;
}

}  // namespace

bool inSimulation() {
    return g_inSimulation;
}

bool simulateFromEnvironment(const std::string& command) {
    const char* value = std::getenv("TESSALY_SIMULATE");
    if (value == nullptr || value[0] == '\0') {
        return false;
    }
    std::string word(value);
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char may hold.
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* yes : {"1", "yes", "true", "on"}) {
        if (word == yes) {
            return true;
        }
    }
    for (const char* no : {"0", "no", "false", "off"}) {
        if (word == no) {
            return false;
        }
    }
    throw UsageError(command, "TESSALY_SIMULATE='" + std::string(value) +
                                  "' is neither 1, yes, true, on nor 0, no, false, off");
}

std::string defaultStatePath() {
    return exchanged([] { return exchange::stateDir("name a state file with --sim-state FILE"); }) +
           "/sim-module.state";
}

std::set<int> emulatedBuses(const std::string& command) {
    std::set<int> buses;
    for (const char* name : kBusSettings) {
        const char* list = std::getenv(name);
        if (list == nullptr) {
            continue;
        }
        std::stringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
            // Blanks are cut from both ends: in "1, 3 ,,4" the second item " 3 " becomes "3", and
            // the empty third item is skipped.
            const std::size_t first = item.find_first_not_of(" \t");
            if (first == std::string::npos) {
                continue;
            }
            item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
            buses.insert(parseBusNumber(command, name, item));
        }
    }
    return buses;
}

void checkBusSettings(const std::string& command) {
    // The set is dropped; the call is made for the exception that parsing may throw.
    emulatedBuses(command);
}

std::optional<std::optional<Board>> emulatedBoard(const std::string& command,
                                                  const std::optional<std::string>& option) {
    const char* variable = std::getenv(kBoardVariable);
    // Only the variable treats empty as unset. An option given with an empty value is still looked
    // up as a name.
    if (!option && (variable == nullptr || variable[0] == '\0')) {
        return std::nullopt;
    }
    const std::string name = option ? *option : std::string(variable);
    std::optional<std::optional<Board>> board = emulatedBoardNamed(name);
    // This tests the outer optional, an unknown name. A known "none" has a filled outer and an
    // empty inner one and passes.
    if (!board) {
        const std::string from = option ? std::string(" for --sim-board") : std::string(" in ") + kBoardVariable;
        throw UsageError(command, "unknown board '" + name + "'" + from + ": " + emulatedBoardNames());
    }
    return board;
}

SimulateOptions simulationInForce() {
    SimulateOptions options;
    // Set without any check, so the result means something only in the process started on the
    // emulator.
    options.requested = true;
    const char* time = std::getenv(kTimeVariable);
    options.fast = time != nullptr && std::strcmp(time, kVirtualTime) == 0;
    const char* state = std::getenv(kStateVariable);
    options.statePath = state != nullptr ? state : "";
    return options;
}

bool enterSimulation(const SimulateOptions& options, std::optional<int> bus, char** argv) {
    if (!options.requested) {
        return false;
    }
    // Both processes come through here with the same argv. The first finds no marker with its pid,
    // sets up the environment below and calls execv; the second finds the marker and ends in this
    // branch.
    if (inSimulatedChild()) {
        // With the marker gone, a second call in this process would start the program again, so
        // this function is to be called once per process.
        unsetenv(kChildMarker);
        g_inSimulation = true;
        // The dynamic linker only warns about a preload that it cannot load and runs the program
        // anyway, so the loaded objects are asked, not LD_PRELOAD.
        if (loadedObjects(TESSALY_SIM_FILE).empty()) {
            // Never go on without the emulator: the command would reach real hardware.
            const char* preload = std::getenv("LD_PRELOAD");
            throw Failure("the module emulator was not loaded (LD_PRELOAD=" +
                          std::string(preload != nullptr ? preload : "") + "); nothing was done");
        }
        return true;
    }

    // Found before the environment is touched, so a missing emulator throws with the variables
    // unchanged.
    const std::string emulator = findEmulator();
    std::string state = options.statePath;
    if (state.empty()) {
        state = defaultStatePath();
        // Only the default path gets its folders made; a path that the caller gave is passed on as
        // it is.
        exchanged([&] { exchange::makeDirectories(state.substr(0, state.rfind('/')), "for the emulated module's state"); });
    }
    setenv("LD_PRELOAD", preloadList(emulator).c_str(), 1);
    setenv(kStateVariable, state.c_str(), 1);
    setenv(kTimeVariable, options.fast ? kVirtualTime : "real", 1);
    // A bus layout already declared in the environment is kept, so that
    // missing, empty and forbidden buses can be set up around the tool.
    if (std::none_of(std::begin(kBusSettings), std::end(kBusSettings),
                     [](const char* name) { return std::getenv(name) != nullptr; })) {
        // Without a declared layout the module sits on the requested bus, or on bus 1 when none
        // was named.
        setenv(kBusesVariable, std::to_string(bus.value_or(1)).c_str(), 1);
    }
    setenv(kChildMarker, std::to_string(getpid()).c_str(), 1);
    const std::string program = programPath();
    // execv hands on the current environment, with the settings made above, and returns only when
    // it fails, so the throw below needs no condition.
    execv(program.c_str(), argv);
    throw Failure("cannot start " + program + " on the module emulator: " + errnoText(errno));
}

}  // namespace tessaly
