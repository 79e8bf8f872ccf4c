// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly read: the stored tuning file, as JSON text.
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "commands/json_text.hpp"
#include "commands/registry.hpp"
#include "commands/tuning_output.hpp"
#include "module/module_options.hpp"
#include "module/stored_text.hpp"
#include "src/check/json_scan.hpp"

namespace tessaly {

namespace {

// Downloads the text that the module stores and hands it out as it is, or rewritten with --pretty.
// The rewriting falls back step by step: a text with a JSON problem stays untouched, one without
// goes through handedOutText(), and one that cannot be typed there is only indented. Both
// fallbacks print a warning and still count as success.
std::vector<OptionSpec> readOptions() {
    return withModuleOptions({
        {"output", 'o', "FILE",
         "write the text into FILE, which is replaced only\n"
         "when the whole file has been read"},
        {"pretty", 0, nullptr,
         "write it as libcamera's own files are: indented,\n"
         "numbers and booleans typed, digits kept"},
        {"library-text", 0, nullptr,
         "with --pretty: indent the stored text only, every\n"
         "value as it was written"},
    });
}

int runRead(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (!args.positional().empty()) {
        throw UsageError("read", "unexpected argument '" + args.positional().front() + "'");
    }
    const ModuleTarget target = moduleTarget("read", args, invocation.argv);
    // Nothing is committed until the text is final, so a download that throws never reaches
    // commit().
    Output output(fileOption("read", args, "output"));

    std::string text = readStoredText(target);
    if (args.has("pretty")) {
        // A problem found here keeps the text away from the steps below, which have to parse it.
        if (const auto problem = duringStep("checking the stored text", [&] { return inspectJson(text); })) {
            say("warning: " + describeProblem("the stored text", *problem) + "; it is written as it is");
        } else {
            try {
                // The assignment happens only once handedOutText() has returned, so after a throw
                // the handler still has the stored text to indent. Exceptions other than
                // std::invalid_argument end the command with nothing committed.
                text = handedOutText(text, args, "the stored text");
            } catch (const std::invalid_argument& unread) {
                // Typed as libcamera reads it is no help where libcamera cannot.
                say(std::string("warning: libcamera cannot read the stored text (") + unread.what() +
                    "); it is indented with its values as they are");
                text = duringStep("indenting the stored text", [&] { return indentedJson(text); });
            }
        }
    }
    output.commit(text);
    return 0;
}

}  // namespace

extern const Command kReadCommand = {
    "read",
    "print the tuning file that the module stores",
    "Usage: tessaly read [--bus N | --simulate] [-o FILE] [--pretty [--library-text]]\n"
    "\n"
    "Reads the tuning file that the camera module stores and prints it as JSON\n"
    "text, byte for byte as it was stored, on standard output or into FILE:\n"
    "what 'tessaly write' takes back. --pretty writes it as libcamera's own\n"
    "files are instead, with numbers and booleans where libcamera reads them;\n"
    "with --library-text it only indents the stored text.\n"
    "The module sends it in %BLOCK_BYTES%-byte blocks %BLOCK_PAUSE% apart; on a terminal, standard\n"
    "error shows how far the read has come.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "Exit status: 0 when the file was read, 1 when the module is missing,\n"
    "stores nothing or the read failed, 2 for a wrong command line.\n",
    readOptions,
    runRead,
};

}  // namespace tessaly
