// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly export: the module's tuning file, made ready for this board's
// libcamera pipeline and written where a program can be pointed at it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/check/board.hpp"
#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/shell_words.hpp"
#include "commands/check_output.hpp"
#include "commands/command_checks.hpp"
#include "commands/convert_layout.hpp"
#include "commands/registry.hpp"
#include "commands/tuning_output.hpp"
#include "module/module_options.hpp"
#include "module/simulate.hpp"
#include "module/stored_text.hpp"
#include "src/check/conversion.hpp"
#include "src/check/tuning_check.hpp"

namespace tessaly {

namespace {

// Where the stock tuning files of libcamera lie, as packaged and as built
// from source; export never writes there.
constexpr const char* kStockFolders[] = {"/usr/share/libcamera", "/usr/local/share/libcamera"};

// Compares text only, so the path must already be absolute with its links followed. The added
// slash keeps neighbours out: "/usr/share/libcamera/a.json" is inside "/usr/share/libcamera", but
// "/usr/share/libcamera-old/a.json" is not.
bool insideFolder(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder + "/", 0) == 0;
}

// The board that the device tree describes, each file that could not be
// read named in a warning.
std::optional<Board> boardOfThisMachine() {
    std::vector<std::string> warnings;
    // detectBoard fills the list of warnings as it goes, so they are printed after the call,
    // whether or not a board was found.
    std::optional<Board> board = detectBoard(warnings);
    for (const std::string& warning : warnings) {
        say("warning: " + warning);
    }
    return board;
}

// The value of --sim-board, when it is given.
std::optional<std::string> simBoardOption(const ParsedArgs& args) {
    // An empty optional means that the option was not given, which stays distinct from a name that
    // was given but is empty.
    return args.has("sim-board") ? std::optional<std::string>(args.value("sim-board")) : std::nullopt;
}

// The pipeline of this board: --target, else the emulated board of a
// --simulate run when one is named, else the board's device tree.
std::string chooseTarget(const ParsedArgs& args, bool simulated) {
    // An explicit --target wins, and no board is looked at or announced. targetOfPipeline maps the
    // alias vc4 to bcm2835. The fallback to the raw value does not come into play from runExport,
    // which refuses unknown names first.
    if (args.has("target")) {
        return targetOfPipeline(args.value("target")).value_or(args.value("target"));
    }
    // Two levels of optional keep two answers apart. An empty outer one means that no emulated
    // board was named, so the device tree decides. A filled outer one with an empty inner one
    // means an emulated machine that is no Raspberry Pi, which ends in the error below without a
    // look at the real device tree.
    const std::optional<std::optional<Board>> emulated =
        simulated ? emulatedBoard("export", simBoardOption(args)) : std::nullopt;
    const std::optional<Board> board = emulated ? *emulated : boardOfThisMachine();
    if (!board) {
        std::vector<std::string> hints = {"the Raspberry Pi 5 has pisp; the Pi 4 and the boards before it have bcm2835"};
        if (simulated) {
            hints.push_back("with --simulate, --sim-board " + emulatedBoardNames() + " names an emulated board");
        }
        throw UsageError("export",
                         "this machine is no Raspberry Pi that the tool knows: name the pipeline with --target " +
                             knownTargets(),
                         hints);
    }
    say("board: " + board->model + ", pipeline " + board->target);
    return board->target;
}

// These names are the ones that runExport and its helpers look up. --sim-board is declared here,
// beside export's other options, because the board decides the pipeline; runExport accepts it only
// in a simulated run.
std::vector<OptionSpec> exportOptions() {
    return withModuleOptions({
        {"target", 't', "TARGET",
         "the pipeline: bcm2835 (also called vc4) or pisp\n"
         "(default: this board's)"},
        {"output", 'o', "FILE",
         "write into FILE (default: tessaly-TARGET.json in the\n"
         "current folder), which is replaced only on success"},
        {"repair", 0, nullptr, "remove trailing commas from the stored text first"},
        {"add-hdr-modes", 0, nullptr,
         "pisp only: add to \"rpi.hdr\" the modes of the built-in\n"
         "template that it lacks, after its own"},
        libraryTextOption(),
        {"sim-board", 0, "BOARD",
         "with --simulate: the emulated board, one of pi5,\n"
         "pi4, pi3, pi2, pi1 or none (no Raspberry Pi); also\n"
         "OVELIN_SIM_BOARD=BOARD. Without it the device tree\n"
         "decides, as on hardware"},
    });
}

// Refuses what it can from the command line and the target path before it reads the module, then
// converts, checks and writes. The commit comes last, so a failure at any earlier step ends the
// run before the new text is handed over to the output file.
int runExport(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (!args.positional().empty()) {
        throw UsageError("export", "unexpected argument '" + args.positional().front() + "'");
    }
    // Checked here for hardware and simulated runs alike, before a module is chosen. chooseTarget
    // would pass an unknown name on unchanged, and the default file name and the layout are both
    // derived from it.
    if (args.has("target") && !targetOfPipeline(args.value("target"))) {
        throw UsageError("export", "unknown target '" + args.value("target") + "' for --target: " + knownTargets() +
                                       " (vc4 names bcm2835)");
    }
    const bool simulating = simulateOptions("export", args).requested;
    if (args.has("sim-board")) {
        if (!simulating) {
            throw UsageError("export", "--sim-board names an emulated board: it needs --simulate");
        }
        // The result is dropped: the call is made now so that a board name it refuses ends the
        // command before a module is chosen. chooseTarget asks again for the board itself.
        emulatedBoard("export", simBoardOption(args));
    }
    // Standard output carries the instructions printed at the end, and those need a path that
    // other programs can open.
    if (args.value("output") == "-") {
        throw UsageError("export", "export writes a file that programs are pointed at: name it with -o FILE");
    }
    // On hardware the pipeline is known before any bus is opened; a simulated
    // run learns it in the process that runs on the emulator.
    std::string target = simulating ? std::string() : chooseTarget(args, false);
    const ModuleTarget module = moduleTarget("export", args, invocation.argv);
    if (simulating) {
        target = chooseTarget(args, true);
    }

    // This has to wait until the target is settled, since without --target it comes from the
    // board. Aliases are resolved by now, so one comparison is enough.
    if (args.has("add-hdr-modes") && target != kTargetPisp) {
        throw UsageError("export", "--add-hdr-modes adds the HDR modes of pisp, and the export is for " + target);
    }

    // The default name uses the resolved target, so --target vc4 writes tessaly-bcm2835.json.
    const std::string path = fileOption("export", args, "output", "tessaly-" + target + ".json");
    // The stock folders are compared with the resolved path, so a symbolic link in the current
    // folder that leads into one of them is refused too. The same path is printed at the end,
    // which lets the programs be started from any folder.
    const std::string absolute = resolvedPath(path);
    for (const char* stock : kStockFolders) {
        if (insideFolder(absolute, stock)) {
            throw Failure("refusing to write " + absolute + ": the stock tuning files under " + std::string(stock) +
                              " stay as they are",
                          {"write the file elsewhere (the default is tessaly-" + target +
                           ".json in the current folder) and point the programs at it"});
        }
    }
    // Made before the module is read, but it gets its text only from the commit further down. A
    // throw in between skips that commit.
    Output output(path);

    const std::string storedName = "the module's tuning file";
    // --force counts twice in this command: here it is handed on for the stored text, where the
    // help names repeated keys, and later it lets a file through that would not load.
    const std::unique_ptr<Document> stored = duringStep("checking " + storedName, [&] {
        return prepareTuningText(storedName, readStoredText(module), args.has("repair"), args.has("force"));
    });
    // layoutOfTarget turns the pipeline name into the layout name that convertLayout expects,
    // "vc4" or "pisp". The last argument is the hint for a failed conversion: a pipeline of
    // commands that reads this same module and passes its text to check.
    std::string converted = convertLayout(*stored, storedName, layoutOfTarget(target),
                                          "to see what libcamera makes of the stored text: " +
                                              moduleCommand("read", module) + " | tessaly check -");
    // Runs after the conversion because the modes belong to the pisp layout. The earlier test
    // ensures that the target is pisp whenever this option is set.
    if (args.has("add-hdr-modes")) {
        converted = withHdrModes(converted, storedName);
    }
    // The last change to the text. The same object is checked and then committed, so the report
    // describes exactly what is written; a later edit to the text would break that.
    const Document exported = handedOutDocument(converted, args, "the exported file");
    // What libcamera will make of the file, and, when the conversion changed
    // it, the default AGC modes that programs setting none now get instead.
    const FileReport report{path, duringStep("checking the result", [&] {
                                return checkConverted(*stored, exported, layoutOfTarget(target));
                            })};
    // Printed before the decision below, so the findings are seen whether the file is refused,
    // written or forced. They go to standard error and leave standard output to the instructions.
    printReport(report, stderr);
    if (!report.report.loads() && !args.has("force")) {
        throw Failure("the exported file would not load on " + target + "; nothing was written",
                      {"--force writes it all the same"});
    }
    // With --force this is reached even when the report says that the file would not load, and the
    // command still returns success.
    output.commit(exported.text());

    // The lines that point programs at the file, by its path from the root
    // with its symbolic links followed.
    writeStandardOutput("wrote " + absolute + " for the " + target + " pipeline\n"
                        "\n"
                        "Point libcamera at it, for one program:\n"
                        "  LIBCAMERA_RPI_TUNING_FILE=" + singleQuotedShellWord(absolute) + " rpicam-hello\n"
                        "  rpicam-still --tuning-file " + singleQuotedShellWord(absolute) + " -o picture.jpg\n"
                        "or in Python:\n"
                        "  Picamera2(tuning=" + pythonStringLiteral(absolute) + ")\n");
    return kExitOk;
}

}  // namespace

// The help names the stock folders, the default file name and the targets in plain words, so they
// must be kept in step with kStockFolders, runExport and the known targets. Only %OPTIONS% follows
// the code by itself, through exportOptions.
extern const Command kExportCommand = {
    "export",
    "write the module's tuning file for this board's libcamera",
    "Usage: tessaly export [--bus N | --simulate] [--target bcm2835|pisp]\n"
    "                      [-o FILE] [--force] [--repair] [--library-text]\n"
    "                      [--add-hdr-modes] [--sim-board BOARD]\n"
    "\n"
    "Reads the tuning file that the camera module stores, converts it to the\n"
    "libcamera pipeline of this board (legacy to vc4, and for pisp vc4 to\n"
    "pisp), checks that libcamera will load it, and writes it into FILE, with\n"
    "numbers and booleans where libcamera reads them, as its own files are\n"
    "(--library-text: the library's text, every value a string). The\n"
    "check's findings go to standard error, with each default AGC mode that\n"
    "the conversion changes. A file that libcamera would not load, or a stored\n"
    "text that repeats a key, is refused unless --force is given. Then it\n"
    "prints how to point libcamera at the file:\n"
    "\n"
    "  LIBCAMERA_RPI_TUNING_FILE=FILE rpicam-hello\n"
    "  rpicam-still --tuning-file FILE -o picture.jpg\n"
    "  Picamera2(tuning=\"FILE\")\n"
    "\n"
    "The pipeline is pisp on a Raspberry Pi 5 and bcm2835 (vc4) on the Pi 4 and\n"
    "the boards before it, as /proc/device-tree/compatible tells; on another\n"
    "machine name it with --target. The stock files under /usr/share/libcamera\n"
    "and /usr/local/share/libcamera are never replaced.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "Exit status: 0 when the file was written, 1 when the module is missing,\n"
    "the read or the conversion failed, or libcamera would not load the result\n"
    "(its errors are shown; --force writes it all the same), 2 for a wrong\n"
    "command line or an unknown board without --target.\n",
    exportOptions,
    runExport,
};

}  // namespace tessaly
