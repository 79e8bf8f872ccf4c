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
#include "src/check/targets.hpp"

namespace tessaly {

namespace {

// Runs the convert subcommand as a chain in which each step takes the text of the one before: read
// and prepare the input, convert its layout, add HDR modes on request, put the result into the
// form to be handed out, check it and commit it. The prepared input stays alive to the end because
// the last check compares the result with it. Problems leave the chain as exceptions, UsageError
// for the command line and Failure for the rest, so the commit is reached only when every earlier
// step has returned.
std::vector<OptionSpec> convertOptions() {
    return {
        {"to", 't', "LAYOUT",
         "vc4 (also called bcm2835, its target) or pisp\n"
         "(default: pisp)"},
        {"output", 'o', "FILE", "write into FILE, which is replaced only on success"},
        libraryTextOption(),
        prettyOption(),
        {"repair", 0, nullptr, "remove trailing commas from IN first, naming the lines"},
        {"add-hdr-modes", 0, nullptr,
         "pisp only: add to \"rpi.hdr\" the modes of the built-in\n"
         "template that it lacks, after its own"},
        {"force", 0, nullptr,
         "convert IN even when it repeats a key, and write\n"
         "the result even when libcamera would not load it"},
    };
}

int runConvert(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    // When the list is not empty here it holds at least two names, so reading the second one is
    // within bounds.
    if (args.positional().size() != 1) {
        throw UsageError("convert", args.positional().empty()
                                        ? "no input file given"
                                        : "unexpected argument '" + args.positional()[1] + "'");
    }
    // The layout may be given under either of its names, and both lead to one target. An unknown
    // name yields no value and is refused before any file is read.
    const std::optional<std::string> target = targetOfPipeline(args.value("to", "pisp"));
    if (!target) {
        throw UsageError("convert",
                         "unknown layout '" + args.value("to") + "' for --to: vc4 or pisp (bcm2835 names vc4)");
    }
    // Brings an alias back to the layout's own name: --to bcm2835 gives the target bcm2835 and
    // from it the layout "vc4", the word that the conversion and the messages below use.
    const std::string wanted = layoutOfTarget(*target);
    // Compared by target rather than by the word typed, so an alias of vc4 is refused too, and
    // --add-hdr-modes without --to passes because the default is pisp.
    if (args.has("add-hdr-modes") && *target != kTargetPisp) {
        throw UsageError("convert", "--add-hdr-modes adds the HDR modes of pisp: it cannot go with --to vc4");
    }
    const std::string file = args.positional().front();
    const std::string shownFile = file == "-" ? std::string("<stdin>") : file;
    // Set up before the input is read, so a wrong output option is reported without doing the
    // conversion first. Nothing is handed to it until the commit.
    Output output(fileOption("convert", args, "output"));
    // Here force only lets repeated keys through; text that is not JSON is still a Failure, and a
    // trailing comma needs --repair.
    const std::unique_ptr<Document> original = duringStep("checking " + shownFile, [&] {
        return prepareTuningText(shownFile, readInputFile(file), args.has("repair"), args.has("force"));
    });
    // The last argument is advice that may be shown if the conversion is refused. Text from
    // standard input has no name to repeat, so the user is told to supply it again; a file name is
    // quoted so that one with a space stays a single word when the command is pasted into a shell.
    std::string converted = convertLayout(*original, shownFile, wanted,
                                     file == "-" ? std::string("to see what libcamera makes of it, give the same text to: "
                                                               "tessaly check -")
                                                 : "to see what libcamera makes of it: tessaly check " + singleQuotedShellWord(file));
    // This must follow the conversion, because the modes are added to a text in the pisp layout.
    // It also applies to an input that had that layout already.
    if (args.has("add-hdr-modes")) {
        converted = withHdrModes(converted, shownFile);
    }
    // The check below and the commit both use this Document, so the line numbers in the findings
    // are those of the text that is written. Changing the text after this point would break that.
    const Document written = handedOutDocument(converted, args, "the result");
    duringStep("checking the result", [&] {
        reportConversionChecks(*original, written, wanted,
                               {args.value("output"), !args.has("library-text") || args.has("pretty"),
                                args.has("force")});
    });
    // This stays last: a Failure from the check above must leave before the output is committed.
    output.commit(written.text());
    return 0;
}

}  // namespace

// runConvert itself returns only 0. The statuses 1 and 2 promised in the help text come from the
// exceptions it lets out, so a new failure path should throw rather than return.
extern const Command kConvertCommand = {
    "convert",
    "convert a tuning file to the vc4 or the pisp layout",
    "Usage: tessaly convert [--to vc4|pisp] [-o FILE] [--library-text [--pretty]]\n"
    "                       [--repair] [--add-hdr-modes] [--force] IN\n"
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
    "A vc4 \"rpi.hdr\" keeps its one mode, MultiExposureUnmerged; the check\n"
    "warns that a Pi 5 application finds no SingleExposure, MultiExposure or\n"
    "Night, which --add-hdr-modes adds from the template.\n"
    "\n"
    "The result is checked as 'tessaly check' does for the target of the\n"
    "layout; its findings, and a change of the default (first) metering,\n"
    "exposure or constraint mode, are shown on standard error. A result that\n"
    "libcamera would refuse or abort on is not written unless --force is\n"
    "given; its errors name the member and the line of the result. IN must\n"
    "not repeat a key in one object, which libcamera refuses, unless --force\n"
    "is given. A trailing comma, which libcamera accepts and the library\n"
    "refuses, needs --repair.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "Exit status: 0 when the result was written, 1 when IN could not be read,\n"
    "is no JSON, repeats a key or does not convert, or libcamera would not\n"
    "load the result, 2 for a wrong command line.\n",
    convertOptions,
    runConvert,
};

}  // namespace tessaly
