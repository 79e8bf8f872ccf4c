// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly check: whether libcamera's Raspberry Pi pipeline loads tuning files.
#include <cerrno>
#include <cstdio>
#include <vector>

#include <algorithm>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "commands/check_output.hpp"
#include "commands/registry.hpp"
#include "commands/target_option.hpp"
#include "src/check/tuning_check.hpp"

namespace tessaly {

namespace {

// Runs the check subcommand: each file named on the command line is read, rid of its trailing
// commas on request, checked and reported before the next one is read. runCheck carries two
// results from file to file: the number of reports printed, which shapes the JSON array, and
// whether every file so far loads, which becomes the exit status. A file that cannot be read costs
// only its own report, while a wrong command line ends the run before a file is opened. runCheck
// asks for the options by the long names declared here, so both places must change together.
std::vector<OptionSpec> checkOptions() {
    return {
        {"target", 't', "TARGET",
         "check for bcm2835 (also called vc4: up to the Pi 4)\n"
         "or pisp (Pi 5) instead of the file's own target"},
        {"json", 0, nullptr,
         "print a JSON array instead, one object per file:\n"
         "{\"file\", \"target\", \"loads\": true|false,\n"
         " \"json\": true|false (strict JSON), \"errors\",\n"
         " \"warnings\", \"notes\", \"omitted\": counts,\n"
         " \"findings\": [{\"file\", \"line\" (0: the whole\n"
         " file), \"column\", \"severity\": \"error\"|\"warning\"|\n"
         " \"note\", \"aborts\": true|false, \"path\" (\"\": the\n"
         " whole file), \"message\", \"what\", \"remedy\"}]}"},
        {"repair", 0, nullptr,
         "remove trailing commas first, as convert --repair\n"
         "and write --repair do, and say on which lines"},
    };
}

int runCheck(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (args.positional().empty()) {
        throw UsageError("check", "no file given");
    }
    const std::string target = targetOption("check", args);
    // Standard input can be read to its end only once, so a second "-" would find nothing left. It
    // is refused before the first report goes out.
    if (std::count(args.positional().begin(), args.positional().end(), "-") > 1) {
        throw UsageError("check", "standard input (\"-\") is named more than once");
    }
    // Each report is printed as soon as it is made, so that many files take
    // the memory of one.
    std::size_t printed = 0;
    bool allLoad = true;
    for (const std::string& file : args.positional()) {
        const std::string shownFile = file == "-" ? std::string("<stdin>") : file;
        std::string text;
        try {
            text = readInputFile(file);
        } catch (const Failure& e) {
            // The loop goes on after a failed read: with files a, b and c where b is missing, a
            // and c are still reported and the run ends with kExitFailed. printed is not raised,
            // so if a is the missing one, b still counts as the first report.
            say(e.what());
            allLoad = false;
            continue;
        }
        std::string repair;
        if (args.has("repair")) {
            RepairedText repaired = removeTrailingCommas(text);
            // Described before the text is moved out of repaired, while the whole result is still
            // intact.
            repair = describeRepair(repaired);
            text = std::move(repaired.text);
        }
        FileReport report{shownFile, checkText(std::move(text), target)};
        if (!repair.empty()) {
            Finding note;
            note.what = "--repair " + repair;
            // The note goes to the front so that the limit of kPrintedFindings cannot cut it off.
            // The count rises with it because printReport subtracts the lines it printed from the
            // counts: with no other finding and notes left at 0, that would be 0 - 1 in an
            // unsigned type, a huge number of further findings.
            report.report.findings.insert(report.report.findings.begin(), note);
            ++report.report.notes;
        }
        // Once false, this stays false, so a later file that loads cannot hide an earlier one that
        // does not.
        allLoad = allLoad && report.report.loads();
        if (args.has("json")) {
            std::fputs(reportAsJson(report, printed == 0).c_str(), stdout);
        } else {
            printReport(report, stdout);
        }
        ++printed;
    }
    if (args.has("json")) {
        // This is reached even when every read failed; the flag then says that no report came
        // before the end of the array.
        std::fputs(jsonArrayEnd(printed == 0), stdout);
    }
    // Standard output is buffered, so a full disk may show only at the flush, and ferror also
    // catches an earlier write that failed. Without this test the exit status could be 0 although
    // reports were lost.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw Failure("writing to standard output failed: " + errnoText(errno));
    }
    return allLoad ? kExitOk : kExitFailed;
}

}  // namespace

// A const object at namespace scope has internal linkage by default; extern makes it visible to
// other source files. The 100 in the help text is kPrintedFindings, so the two must change
// together.
extern const Command kCheckCommand = {
    "check",
    "tell whether libcamera loads tuning files",
    "Usage: tessaly check [--target bcm2835|pisp] [--json] [--repair] FILE...\n"
    "\n"
    "Tells whether libcamera's Raspberry Pi pipeline loads each FILE (\"-\" for\n"
    "standard input), for the target the file names or the one given, and\n"
    "what it would silently do otherwise than the file means. It reads the\n"
    "file as libcamera does, with the same YAML reader: comments, single\n"
    "quotes and trailing commas are accepted, and a key that appears twice in\n"
    "one object is found at any level. Then it applies the rules of every\n"
    "algorithm block as libcamera reads it. It touches no module.\n"
    "\n"
    "Each finding is one line on standard output (at most 100 per file, then\n"
    "a count of the rest):\n"
    "  FILE:LINE: KIND: PATH: what, and what to do\n"
    "where PATH is the member, such as\n"
    "  algorithms[7].\"rpi.agc\".channels[0].metering_modes.matrix.weights\n"
    "LINE and PATH are left out for the whole file, and KIND is one of:\n"
    "  error    libcamera refuses the file, or aborts the camera program\n"
    "  warning  it loads, but a value or block is not used as written\n"
    "  note     it loads as written, but it is not strict JSON: convert and\n"
    "           write need it as JSON (--repair removes trailing commas)\n"
    "Then one line per file: \"FILE: loads on pisp (2 warnings)\",\n"
    "\"FILE: does not load on pisp (1 error)\", or, for a file whose own target\n"
    "libcamera does not know, \"FILE: does not load (unknown target \"PiSP\";\n"
    "1 error)\".\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "A file that cannot be read is named on standard error and left out.\n"
    "\n"
    "Exit status: 0 when every FILE loads (warnings allowed), 1 when any does\n"
    "not or cannot be read, 2 for a wrong command line.\n",
    checkOptions,
    runCheck,
};

}  // namespace tessaly
