// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly: reads, stores and converts the tuning file of a camera module.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/signals.hpp"
#include "commands/help_text.hpp"
#include "commands/registry.hpp"

#ifndef TESSALY_VERSION
#define TESSALY_VERSION "unknown"
#endif

namespace tessaly {

namespace {

bool asksForHelp(const std::vector<std::string>& args) {
    for (const std::string& word : args) {
        if (word == "--") {
            return false;
        }
        if (word == "-h" || word == "--help") {
            return true;
        }
    }
    return false;
}

int dispatch(int argc, char** argv) {
    if (argc < 2) {
        throw UsageError("", "no command given");
    }
    const std::string first = argv[1];
    if (first == "-h" || first == "--help" || (first == "help" && argc == 2)) {
        writeStandardOutput(overviewHelp());
        return kExitOk;
    }
    if (first == "-V" || first == "--version") {
        writeStandardOutput("tessaly " TESSALY_VERSION "\n");
        return kExitOk;
    }
    if (first == "help") {
        writeStandardOutput(commandHelp(findCommand(argv[2])));
        return kExitOk;
    }
    const Command& command = findCommand(first);
    const std::vector<std::string> words(argv + 2, argv + argc);
    if (asksForHelp(words)) {
        writeStandardOutput(commandHelp(command));
        return kExitOk;
    }
    // The table that the command's help lists is the one that reads its options.
    return command.run(Invocation{parseArgs(command.name, command.options(), words), argv});
}

// Opens "/dev/null" read-only on each of descriptors 0, 1 and 2 that is
// closed, before anything else opens a file: otherwise the first file opened
// (a lock file, a backup) would take its number and receive the output meant
// for it. A write to a stdout reserved so fails, as it would on the closed
// descriptor, and a stdin reserved so reads as empty.
void reserveStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // open() takes the lowest free number, which is fd.
            open("/dev/null", O_RDONLY);  // kept across exec, for the emulated run
        }
    }
}

}  // namespace

}  // namespace tessaly

int main(int argc, char** argv) {
    using namespace tessaly;
    reserveStandardDescriptors();
    // Line buffering, so that the library's lines reach the tool as they are
    // printed while standard output is redirected during a call.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    installSignalHandlers();
    try {
        const int status = dispatch(argc, argv);
        finishStandardOutput();
        return status;
    } catch (const UsageError& e) {
        const std::string help = e.command().empty() ? "tessaly --help" : "tessaly " + e.command() + " --help";
        say(std::string(e.what()) + " (try '" + help + "')");
        sayHints(e.hints());
        return kExitUsage;
    } catch (const Failure& e) {
        say(e.what());
        sayHints(e.hints());
        return kExitFailed;
    } catch (const std::bad_alloc&) {
        say(std::string("out of memory while running 'tessaly ") + (argc > 1 ? argv[1] : "") + "'");
        return kExitFailed;
    } catch (const std::exception& e) {
        say(e.what());
        return kExitFailed;
    } catch (...) {
        say("an unexpected error ended the command");
        return kExitFailed;
    }
}
