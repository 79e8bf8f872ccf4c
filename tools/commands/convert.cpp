// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly convert: a tuning file into the vc4 or the pisp layout.
#include <optional>
#include <string>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/shell_words.hpp"
#include "commands/command_checks.hpp"
#include "commands/convert_layout.hpp"
#include "commands/registry.hpp"
#include "commands/tuning_output.hpp"
#include "src/check/board.hpp"

namespace tessaly {

namespace {

std::vector<OptionSpec> convertOptions() {
    return {
        {"to", 't', "LAYOUT",
         "vc4 (also called bcm2835, its target) or pisp\n"
         "(default: pisp)"},
        {"output", 'o', "FILE", "write into FILE, which is replaced only on success"},
        libraryTextOption(),
        prettyOption(),
        {"repair", 0, nullptr, "remove trailing commas from IN first, naming the lines"},
        {"force", 0, nullptr, "convert IN even when it repeats a key"},
    };
}

int runConvert(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (args.positional().size() != 1) {
        throw UsageError("convert", args.positional().empty()
                                        ? "no input file given"
                                        : "unexpected argument '" + args.positional()[1] + "'");
    }
    const std::optional<std::string> target = targetOfPipeline(args.value("to", "pisp"));
    if (!target) {
        throw UsageError("convert",
                         "unknown layout '" + args.value("to") + "' for --to: vc4 or pisp (bcm2835 names vc4)");
    }
    const std::string wanted = layoutOfTarget(*target);
    const std::string file = args.positional().front();
    const std::string shownFile = file == "-" ? std::string("<stdin>") : file;
    Output output(fileOption("convert", args, "output"));
    const std::unique_ptr<Document> original = duringStep("checking " + shownFile, [&] {
        return prepareTuningText(shownFile, readInputFile(file), args.has("repair"), args.has("force"));
    });
    const std::string converted = convertLayout(*original, shownFile, wanted,
                                     file == "-" ? std::string("to see what libcamera makes of it, give the same text to: "
                                                               "tessaly check -")
                                                 : "to see what libcamera makes of it: tessaly check " + singleQuotedShellWord(file));
    const Document written(handedOutText(converted, args, "the result"));
    duringStep("checking the result", [&] { reportConversionChecks(*original, written, wanted, args.value("output")); });
    output.commit(written.text());
    return 0;
}

}  // namespace

extern const Command kConvertCommand = {
    "convert",
    "convert a tuning file to the vc4 or the pisp layout",
    "Usage: tessaly convert [--to vc4|pisp] [-o FILE] [--library-text [--pretty]]\n"
    "                       [--repair] [--force] IN\n"
    "\n"
    "Converts the tuning file IN (\"-\" for standard input) and prints the\n"
    "result on standard output or into FILE. It touches no module.\n"
    "\n"
    "  legacy -> vc4    the flat legacy layout into version 2 for bcm2835\n"
    "  vc4 -> pisp      lens-shading grids resampled to 32 x 32, the AGC\n"
    "                   metering modes and the \"rpi.dpc\" and \"rpi.denoise\"\n"
    "                   blocks taken from the built-in pisp template\n"
    "  legacy -> pisp   both, one after the other\n"
    "\n"
    "A file that has the requested layout already is said so, and its tree is\n"
    "written unchanged. The text is written as libcamera's own tuning files\n"
    "are: what libcamera reads as a number is a JSON number, what it reads as\n"
    "a boolean is true or false, each value's digits stay as they were, and\n"
    "the layout is theirs, so that a diff against libcamera's file for the\n"
    "sensor shows what differs. --library-text writes the library's own text\n"
    "instead, in which every value is a string; libcamera reads both alike.\n"
    "\n"
    "The result is checked as 'tessaly check' does for the target of the\n"
    "layout; its findings, and a change of the default (first) metering,\n"
    "exposure or constraint mode, are shown on standard error, and the result\n"
    "is written all the same. IN must not repeat a key in one object, which\n"
    "libcamera refuses, unless --force is given. A trailing comma, which\n"
    "libcamera accepts and the library refuses, needs --repair.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "Exit status: 0 when the result was written, 1 when IN could not be read,\n"
    "is no JSON, repeats a key or does not convert, 2 for a wrong command line.\n",
    convertOptions,
    runConvert,
};

}  // namespace tessaly
