// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/help_text.hpp"

#include <cstdio>
#include <utility>

#include "cli/command_line.hpp"
#include "commands/registry.hpp"
#include "module/bus_access.hpp"
#include "module/transfer_timing.hpp"

namespace tessaly {

namespace {

// `text` with every placeholder replaced: %ADDRESS% ("0x0c"), %BLOCK_BYTES%,
// %BLOCK_PAUSE%, %FRAME_BYTES%, %FRAME_PAUSE%, %FLAG_PAUSE%, %POLL_PAUSE%
// and %VERDICT_WAIT% ("64", "3 ms", "16", "10 ms", "1 s", "5 s", "10 s").
std::string expandHelp(std::string text) {
    // The figures are built from the protocol's constants at each call, so a changed size or pause
    // shows in the help without an edit to the texts. A placeholder that is not listed here is
    // printed as it stands.
    const std::pair<const char*, std::string> values[] = {
        {"%ADDRESS%", moduleAddress()},
        {"%BLOCK_BYTES%", std::to_string(kBlockBytes)},
        {"%BLOCK_PAUSE%", pauseText(kBlockPause)},
        {"%FRAME_BYTES%", std::to_string(kFrameBytes)},
        {"%FRAME_PAUSE%", pauseText(kFramePause)},
        {"%FLAG_PAUSE%", pauseText(kFlagPause)},
        {"%POLL_PAUSE%", pauseText(kPollPause)},
        {"%VERDICT_WAIT%", pauseText(kVerdictWait)},
    };
    for (const auto& [placeholder, value] : values) {
        const std::string name(placeholder);
        // The search resumes behind the inserted value, so a value that contained its own
        // placeholder could not loop for ever. With "%ADDRESS%" at position 10 replaced by "0x0c",
        // it goes on at 14.
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

}  // namespace

// The command list is built from allCommands, so a command registered there appears with its name
// and summary and needs no edit here.
std::string overviewHelp() {
    std::string text = "Usage: tessaly COMMAND [OPTIONS]\n"
                       "   or: tessaly COMMAND --help\n"
                       "\n"
                       "Reads, stores and converts the camera tuning file that a camera module's\n"
                       "controller keeps, at I2C address %ADDRESS% on one of the board's buses.\n"
                       "\n"
                       "Commands:\n";
    for (const Command* command : allCommands()) {
        // Holds one line with its terminator. For a name of up to 10 characters the spaces, the
        // name column and the newline take 14, which leaves 145 for the summary; snprintf cuts
        // anything longer, the newline first.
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
            "The tuning files that convert, export, template and read --pretty write\n"
            "have numbers and booleans where libcamera reads them, as libcamera's own\n"
            "files do; --library-text gives the library's text, every value a string.\n"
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
    return expandHelp(text);
}

// The option lines go in before the figures are expanded, so a placeholder inside an option's
// description is replaced too. In the opposite order it would be printed raw. The text is a copy,
// and the command's own help keeps its placeholders.
std::string commandHelp(const Command& command) {
    std::string text = command.help;
    const std::string placeholder = "%OPTIONS%";
    const std::size_t at = text.find(placeholder);
    // A help text without %OPTIONS% is valid and gets no option lines. Only the first occurrence
    // is replaced.
    if (at != std::string::npos) {
        text.replace(at, placeholder.size(), optionLines(command.options()));
    }
    return expandHelp(text);
}

}  // namespace tessaly
