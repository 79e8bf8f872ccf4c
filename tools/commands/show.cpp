// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly show: a tuning file as one self-contained HTML page of pictures.
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/shell_words.hpp"
#include "commands/registry.hpp"
#include "commands/target_option.hpp"
#include "document.hpp"
#include "report_text.hpp"
#include "tuning_check.hpp"
#include "tuning_page.hpp"

namespace tessaly {

namespace {

std::vector<OptionSpec> showOptions() {
    return {
        {"output", 'o', "FILE",
         "write the page into FILE, which is replaced only\n"
         "when the page is complete (default: standard output)"},
        {"target", 't', "TARGET",
         "check for bcm2835 (also called vc4) or pisp instead\n"
         "of the file's own target; its grid sizes the tables"},
    };
}

int runShow(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (args.positional().size() != 1) {
        throw UsageError("show", args.positional().empty() ? "no file given"
                                                           : "unexpected argument '" + args.positional()[1] + "'");
    }
    const std::string target = targetOption("show", args);
    const std::string file = args.positional().front();
    const std::string shownFile = file == "-" ? std::string("<stdin>") : file;
    Output output(fileOption("show", args, "output"));
    const Document document(readInputFile(file));
    const Report report = duringStep("checking " + shownFile, [&] { return check(document, target); });
    if (document.tree().fault()) {
        for (const Finding& finding : report.findings) {
            say(formatFinding(shownFile, finding));
        }
        throw Failure(shownFile + " cannot be read as libcamera reads a tuning file; no page was written",
                      {"correct the text at the line named; " +
                       std::string(file == "-" ? "tessaly check - says the same of the same text"
                                               : "tessaly check " + singleQuotedShellWord(file) + " says the same")});
    }
    output.commit(duringStep("drawing the page", [&] { return tuningPage(shownFile, document, report); }));
    return kExitOk;
}

}  // namespace

extern const Command kShowCommand = {
    "show",
    "draw a tuning file as one HTML page of pictures",
    "Usage: tessaly show [-o FILE] [--target bcm2835|pisp] IN\n"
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
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "Exit status: 0 when the page was written (whatever the check found), 1\n"
    "when IN cannot be read or is no text that libcamera reads (its line is\n"
    "named, as check names it, and no page is written), 2 for a wrong command\n"
    "line.\n",
    showOptions,
    runShow,
};

}  // namespace tessaly
