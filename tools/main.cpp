// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly: reads, stores and converts the tuning file of a camera module.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/signals.hpp"
#include "commands/help_text.hpp"
#include "commands/registry.hpp"
#include "module/module_options.hpp"

#ifndef TESSALY_VERSION
#define TESSALY_VERSION "unknown"
#endif

namespace tessaly {

namespace {

const Command* const kCommands[] = {
    &kProbeCommand,
    &kReadCommand,
    &kWriteCommand,
    &kConvertCommand,
    &kTemplateCommand,
    &kCheckCommand,
    &kDetectCommand,
    &kExportCommand,
};

void printOverview() {
    std::string text = "Usage: tessaly COMMAND [OPTIONS]\n"
                       "   or: tessaly COMMAND --help\n"
                       "\n"
                       "Reads, stores and converts the camera tuning file that a camera module's\n"
                       "controller keeps, at I2C address %ADDRESS% on one of the board's buses.\n"
                       "\n"
                       "Commands:\n";
    for (const Command* command : kCommands) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-10s %s\n", command->name, command->summary);
        text += line;
    }
    text += "\n"
            "The module commands (probe, read, write, export) take --bus N, or --simulate\n"
            "to run against the emulated module instead of hardware (also\n"
            "TESSALY_SIMULATE=1); detect looks at every bus.\n"
            "Data goes to standard output; messages, the library's own among them, and\n"
            "progress go to standard error.\n"
            "\n"
            "Options:\n"
            "  -h, --help     show this help\n"
            "  -V, --version  show the version\n"
            "\n"
            "Exit status:\n"
            "  0    success\n"
            "  1    the module, a file or a conversion failed, or a write was not\n"
            "       confirmed; also when standard output cannot be written\n"
            "  2    the command line is wrong\n"
            "  130  a write was abandoned by a second interrupt during the update\n";
    writeStandardOutput(expandHelp(text));
}

void printCommandHelp(const Command& command) {
    writeStandardOutput(expandHelp(command.help));
}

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

// Throws UsageError for a name that is no command.
const Command& findCommand(const std::string& name) {
    for (const Command* command : kCommands) {
        if (name == command->name) {
            return *command;
        }
    }
    throw UsageError("", (name[0] == '-' ? "unknown option '" : "unknown command '") + name + "'");
}

int dispatch(int argc, char** argv) {
    if (argc < 2) {
        throw UsageError("", "no command given");
    }
    const std::string first = argv[1];
    if (first == "-h" || first == "--help" || (first == "help" && argc == 2)) {
        printOverview();
        return kExitOk;
    }
    if (first == "-V" || first == "--version") {
        writeStandardOutput("tessaly " TESSALY_VERSION "\n");
        return kExitOk;
    }
    if (first == "help") {
        printCommandHelp(findCommand(argv[2]));
        return kExitOk;
    }
    const Command& command = findCommand(first);
    Invocation invocation{std::vector<std::string>(argv + 2, argv + argc), argv};
    if (asksForHelp(invocation.args)) {
        printCommandHelp(command);
        return kExitOk;
    }
    return command.run(invocation);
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
