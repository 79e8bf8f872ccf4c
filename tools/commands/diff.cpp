// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly diff: what changes from one tuning file to another, for libcamera.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "commands/registry.hpp"
#include "module/module_options.hpp"
#include "module/stored_text.hpp"
#include "src/check/report_text.hpp"
#include "src/diff/diff_text.hpp"
#include "src/diff/tuning_diff.hpp"

namespace tessaly {

namespace {

// diff's exit status for trouble: a file or the module that cannot be read.
constexpr int kExitTrouble = 2;

// The options that compareSides refuses without --module, because comparing two files opens no
// module. They are spelled without dashes, as args.has looks them up. A module option missing from
// this list would be accepted there and have no effect.
const char* const kModuleOnlyOptions[] = {"bus", "force", "simulate", "sim-fast", "sim-state"};

// withModuleOptions joins diff's own options with those that choose a module. Names are looked up
// by their long form in compareSides, and the same table supplies the option lines of the help.
// The JSON keys described here are produced by diffJson, so a change to that output must be
// repeated in this text.
std::vector<OptionSpec> diffOptions() {
    return withModuleOptions({
        {"module", 'm', nullptr,
         "compare the tuning file that the module stores with\n"
         "FILE: what writing FILE would change"},
        {"tolerance", 0, "RATIO",
         "take two numbers as equal when they differ by at most\n"
         "RATIO of the larger one (0.001, or 0.1%)"},
        {"json", 0, nullptr,
         "print one JSON object instead: {\"first\", \"second\",\n"
         " \"same\": true|false, \"count\", \"omitted\", \"notes\",\n"
         " \"changes\": [{\"kind\": \"added\"|\"removed\"|\"changed\"|\n"
         " \"table\"|\"reordered\", \"block\", \"member\", \"before\",\n"
         " \"after\", \"effect\", \"line_before\", \"line_after\"\n"
         " (0: not in that file), \"table\" (for a table: \"values\",\n"
         " \"changed\", \"largest\", \"index\" from 0, \"width\",\n"
         " \"height\", \"resampled\": \"first\"|\"second\"|\"\",\n"
         " \"resampled_width\", \"resampled_height\"), \"text\"}]}"},
    });
}

// Turns the argument into a plain ratio: "0.1%" loses its sign, reads as 0.1 and is divided by 100
// to give 0.001, while "0.001" is taken as it stands. There is no upper limit, so "250%" gives
// 2.5.
double parseTolerance(const std::string& text) {
    const bool percent = !text.empty() && text.back() == '%';
    const std::string number = percent ? text.substr(0, text.size() - 1) : text;
    const char* const start = number.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    const double value = std::strtod(start, &end);
    // The whole text must be one number: "%" alone leaves nothing to read, "abc" leaves end at
    // start, and "0.1x" stops before the terminator. The errno test catches "1e999", and isfinite
    // catches "inf" and "nan", which strtod accepts without an error.
    if (number.empty() || end == start || *end != '\0' || errno != 0 || !std::isfinite(value) || value < 0) {
        throw UsageError("diff", "--tolerance wants a ratio of 0 or more, such as 0.001 or 0.1%, not '" + text + "'");
    }
    return percent ? value / 100 : value;
}

// One side of the comparison, read and refused as check refuses it.
struct Side {
    std::string name;  // as the output shows it
    // Null in a default-constructed Side, and set in each one that readSide returns. Holding a
    // pointer lets compareSides declare a side first and fill it later.
    std::unique_ptr<Document> document;
};

// Parses the text and returns a side only when readFaults finds nothing, so callers may
// dereference the document without a test. Otherwise each fault is reported under the side's shown
// name before the Failure ends the command.
Side readSide(const std::string& name, std::string text) {
    Side side{name, std::make_unique<Document>(std::move(text))};
    const std::vector<Finding> faults = readFaults(*side.document);
    if (!faults.empty()) {
        for (const Finding& fault : faults) {
            say(formatFinding(name, fault));
        }
        // runDiff catches this and turns it into the status for trouble, so an unreadable file is
        // not taken for a difference.
        throw Failure(name + " does not read as a tuning file, so there is nothing to compare",
                      {"'tessaly check' says the same of it, and what else it finds"});
    }
    return side;
}

// Only the shown name changes for standard input; readInputFile still gets the "-" itself.
Side fileSide(const std::string& file) {
    const std::string name = file == "-" ? std::string("<stdin>") : file;
    return readSide(name, readInputFile(file));
}

// Checks the command line first, then reads both sides, compares them and prints the result.
// Trouble leaves as an exception, so the returned status only ever says alike or different.
int compareSides(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    const std::vector<std::string>& files = args.positional();
    const bool module = args.has("module");
    if (!module) {
        for (const char* option : kModuleOnlyOptions) {
            if (args.has(option)) {
                throw UsageError("diff", std::string("--") + option + " names a module: add --module");
            }
        }
    }
    // The module takes the place of the first file, so one FILE is left to name. With three files
    // and no --module, wanted is 2 and files[2] is the one reported; that index is used only when
    // there are too many.
    const std::size_t wanted = module ? 1 : 2;
    if (files.size() != wanted) {
        throw UsageError("diff", files.size() < wanted
                                     ? (module ? "no FILE given to compare with the module's" : "two files are needed")
                                     : "unexpected argument '" + files[wanted] + "'");
    }
    // Standard input can be read to its end only once, so a second "-" would have nothing left to
    // compare. The count check above makes both indexes valid here.
    if (!module && files[0] == "-" && files[1] == "-") {
        throw UsageError("diff", "standard input (\"-\") is named twice");
    }
    // Without --tolerance the options keep the defaults that DiffOptions gives itself.
    DiffOptions options;
    if (args.has("tolerance")) {
        options.tolerance = parseTolerance(args.value("tolerance"));
    }
    Side first;
    // The module's text is the "before" side and FILE the "after" side, so the changes read as
    // what writing FILE would do. Swapping them would turn each "added" into "removed".
    if (module) {
        const ModuleTarget target = moduleTarget("diff", args, invocation.argv);
        first = readSide("<module>", readStoredText(target));
    } else {
        first = fileSide(files[0]);
    }
    // The last argument is the second side in both forms: files[1] of two, or the single FILE
    // beside --module.
    const Side second = fileSide(files.back());
    const Diff changes =
        duringStep("comparing the files", [&] { return diff(*first.document, *second.document, options); });
    std::string out;
    if (args.has("json")) {
        out = diffJson(changes, first.name, second.name);
    } else {
        // kShownChanges limits only these lines. The summary below is made from the whole
        // comparison, so it does not depend on how many lines were shown.
        for (const std::string& line : diffLines(changes, kShownChanges)) {
            out += line + "\n";
        }
        out += first.name + " -> " + second.name + ": " + diffSummary(changes) + "\n";
    }
    writeStandardOutput(out);
    // A difference gives kExitFailed, the 1 of the help text, as a result and not an error.
    // Scripts can rely on that only because runDiff keeps failures off this status.
    return changes.same() ? kExitOk : kExitFailed;
}

// Gives diff its own status for trouble. Elsewhere in the tool a file that cannot be read ends
// with 1, which here means that the files differ.
int runDiff(const Invocation& invocation) {
    try {
        return compareSides(invocation);
    } catch (const Failure& e) {
        // The exception ends in this handler, so its message and hints have to be printed here or
        // they would be lost.
        say(e.what());
        sayHints(e.hints());
        return kExitTrouble;
    }
}

}  // namespace

// A const object at namespace scope is local to its source file by default; extern makes this one
// reachable from the others. commandHelp replaces %OPTIONS% with the lines made from diffOptions.
extern const Command kDiffCommand = {
    "diff",
    "tell what changes from one tuning file to another",
    "Usage: tessaly diff [--tolerance RATIO] [--json] FILE1 FILE2\n"
    "       tessaly diff --module [--bus N | --simulate] [options] FILE\n"
    "\n"
    "Compares two tuning files as libcamera's Raspberry Pi pipeline reads\n"
    "them (\"-\" for standard input), or, with --module, the tuning file that\n"
    "the module stores with FILE. It reads them as 'tessaly check' does and\n"
    "compares them block by block and member by member; what libcamera reads\n"
    "alike is the same: numbers are compared as numbers (1.0 and 1, \"4096\"\n"
    "and 4096 are equal; where libcamera reads an integer, 4000.0 is none),\n"
    "{} and [] alike, the legacy layout through its blocks, an AGC block\n"
    "without \"channels\" as its one channel. A block's place counts only\n"
    "where one block reads what another gives it each\n"
    "frame (rpi.ccm after rpi.awb, for instance), and the order of modes only\n"
    "where the first is the default. A vc4 and a pisp lens-shading table are\n"
    "compared by resampling the 16 x 12 one to 32 x 32, as 'tessaly convert\n"
    "--to pisp' does.\n"
    "\n"
    "Each change is one line on standard output (at most 100, then a count of\n"
    "the rest), then notes on how the files were compared, and a summary:\n"
    "  rpi.agc speed: 0.2 -> 0.25\n"
    "  rpi.sdn: removed\n"
    "  rpi.agc exposure_modes.long: added (an object of 2 entries)\n"
    "  rpi.alsc calibrations_Cr ct 5000: 1,024 values, 812 changed, largest\n"
    "    change +0.041 at column 3, row 7\n"
    "  rpi.ccm: after rpi.awb -> before rpi.awb; each frame it finds no\n"
    "    colour temperature and uses 4000 K\n"
    "  FILE1 -> FILE2: 5 changes\n"
    "Entries of a list that have a colour temperature (ct) or a lux are\n"
    "matched by it; columns and rows are counted from 1.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "A file that libcamera cannot read at all is refused with the line that\n"
    "stops it, as check names it.\n"
    "\n"
    "Exit status: 0 when libcamera reads both alike, 1 when they differ, 2 when\n"
    "a file or the module's tuning file cannot be read, or for a wrong command\n"
    "line.\n",
    diffOptions,
    runDiff,
};

}  // namespace tessaly
