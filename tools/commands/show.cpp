// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly show: a tuning file as one self-contained HTML page of pictures.
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/shell_words.hpp"
#include "commands/registry.hpp"
#include "commands/target_option.hpp"
#include "src/check/document.hpp"
#include "src/check/report_text.hpp"
#include "src/check/tuning_check.hpp"
#include "src/diff/tuning_diff.hpp"
#include "src/show/tuning_page.hpp"

namespace tessaly {

namespace {

// Draws one tuning file, or two side by side, as a single page. Each input passes through
// readShown(), which reads it, refuses it or checks it, and returns the document together with its
// report. runShow() hands these to tuningPage(), or with --vs compares the two documents first and
// hands everything to comparisonPage(). The page is committed only after it has been drawn, so a
// refused file or a failed step commits nothing.
std::vector<OptionSpec> showOptions() {
    return {
        {"output", 'o', "FILE",
         "write the page into FILE, which is replaced only\n"
         "when the page is complete (default: standard output)"},
        {"vs", 0, "FILE",
         "draw IN and FILE side by side, block by block, with\n"
         "what 'tessaly diff IN FILE' finds marked"},
        {"target", 't', "TARGET",
         "check for bcm2835 (also called vc4) or pisp instead\n"
         "of the file's own target; its grid sizes the tables"},
    };
}

// A file to draw, read; one that libcamera cannot read at all is refused
// with its lines, as check names them, and no page is written. A file to
// compare is refused for a repeated key as well, as diff refuses it; a page
// of one file shows that key among its findings.
struct ShownText {
    std::string name;  // as the page shows it
    // Held by pointer, so that moving a ShownText leaves the Document itself where it is.
    std::unique_ptr<Document> document;
    Report report;
};

ShownText readShown(const std::string& file, const std::string& target, bool compared) {
    ShownText shown;
    shown.name = file == "-" ? std::string("<stdin>") : file;
    shown.document = std::make_unique<Document>(readInputFile(file));
    const std::vector<Finding> faults = readFaults(*shown.document);
    // For a single file, faults that leave the tree without a fault() of its own pass on to the
    // check and are not printed here; the loop runs only on a refusal.
    if (!faults.empty() && (compared || shown.document->tree().fault())) {
        for (const Finding& fault : faults) {
            say(formatFinding(shown.name, fault));
        }
        // The file name is quoted for the shell, so that the hinted command can be pasted even
        // when the name has spaces. Standard input has been used up by now, so its hint speaks of
        // giving the same text again.
        throw Failure(shown.name + " cannot be read as libcamera reads a tuning file; no page was written",
                      {"correct the text at the line named; " +
                       std::string(file == "-" ? "tessaly check - says the same of the same text"
                                               : "tessaly check " + singleQuotedShellWord(file) + " says the same")});
    }
    // An empty target leaves the choice to the file, as targetOption() defines it.
    shown.report = duringStep("checking " + shown.name, [&] { return check(*shown.document, target); });
    return shown;
}

int runShow(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    // Exactly one file is taken here, since the second one comes through --vs. For "show a b c"
    // the message names 'b', the first argument too many.
    if (args.positional().size() != 1) {
        throw UsageError("show", args.positional().empty() ? "no file given"
                                                           : "unexpected argument '" + args.positional()[1] + "'");
    }
    const std::string target = targetOption("show", args);
    const std::string file = args.positional().front();
    const std::string other = fileOption("show", args, "vs");
    // Standard input can be read to its end only once; a second read would find nothing left to
    // compare.
    if (file == "-" && other == "-") {
        throw UsageError("show", "standard input (\"-\") is named twice");
    }
    Output output(fileOption("show", args, "output"));
    // With --vs the first file is held to the stricter rule for compared files too, not just the
    // second.
    const ShownText first = readShown(file, target, args.has("vs"));
    if (!args.has("vs")) {
        output.commit(duringStep("drawing the page",
                                 [&] { return tuningPage(first.name, *first.document, first.report); }));
        // What the check found is part of the page and does not change the exit status.
        return kExitOk;
    }
    // Both files are checked for the same --target; without one, each is checked for its own.
    const ShownText second = readShown(other, target, true);
    // The file IN comes first and the --vs file second, here and in comparisonPage() below.
    // Swapping them in one place only would turn the marked changes round.
    const Diff changes = duringStep("comparing the files", [&] { return diff(*first.document, *second.document); });
    output.commit(duringStep("drawing the page", [&] {
        return comparisonPage({first.name, *first.document, first.report}, {second.name, *second.document, second.report},
                              changes);
    }));
    return kExitOk;
}

}  // namespace

extern const Command kShowCommand = {
    "show",
    "draw a tuning file as one HTML page of pictures",
    "Usage: tessaly show [-o FILE] [--target bcm2835|pisp] IN\n"
    "       tessaly show [-o FILE] [--target bcm2835|pisp] IN --vs FILE\n"
    "\n"
    "Draws the tuning file IN (\"-\" for standard input) as one HTML page, on\n"
    "standard output or into FILE. The page is self-contained: its pictures\n"
    "are inline SVG, it runs no script and fetches nothing, so that it opens\n"
    "from a mail or a folder in any browser, and it prints. It touches no\n"
    "module.\n"
    "\n"
    "The file is read as libcamera reads it, and checked as 'tessaly check'\n"
    "checks it. Each algorithm block is drawn beside the check's findings\n"
    "about it: its plain members as a table; the lens-shading tables of\n"
    "\"rpi.alsc\" (calibrations_Cr and calibrations_Cb of each colour\n"
    "temperature, luminance_lut) as heat maps of the target's grid (16 x 12\n"
    "on bcm2835, 32 x 32 on pisp) on one colour scale; the colour matrices of\n"
    "\"rpi.ccm\" by colour temperature; the ct_curve of \"rpi.awb\"; the\n"
    "exposure profiles of \"rpi.agc\" (gain against exposure time, one line a\n"
    "mode) and its metering weights as a grid; and every curve (gamma_curve,\n"
    "y_target, prior and the others) as a plot. Texts of the file are shown\n"
    "with control characters as \\xNN. A huge file gives a page of bounded\n"
    "size: what is over its limits is named, not drawn.\n"
    "\n"
    "With --vs FILE the page holds the two files side by side, a row for each\n"
    "block (matched by name), with the changes that 'tessaly diff IN FILE'\n"
    "finds listed above the block and marked on its members and pictures.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "Exit status: 0 when the page was written (whatever the check found), 1\n"
    "when a file cannot be read or is no text that libcamera reads (its line\n"
    "is named, as check names it, and no page is written), 2 for a wrong\n"
    "command line.\n",
    showOptions,
    runShow,
};

}  // namespace tessaly
