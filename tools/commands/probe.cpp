// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly probe: is the module there, its version word and info words.
#include <cstdio>
#include <sstream>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/status_line.hpp"
#include "commands/registry.hpp"
#include "module/bus_access.hpp"
#include "module/bus_number.hpp"
#include "module/library_output.hpp"
#include "module/module_options.hpp"
#include "ovelin_tessaly.hpp"
#include "src/check/safe_text.hpp"

namespace tessaly {

namespace {

// Asks the module on one bus for its version word and for chosen info words, and prints them as
// text lines or as one JSON object. runProbe() settles the --info list first, then looks for the
// module, and only then makes the library object. Both forms of the result grow side by side as
// words arrive, and --json picks one when it is printed. A word that cannot be read still lets the
// result so far out, and then the failure goes on to the caller as an exception.
std::vector<unsigned> infoIndexes(const std::string& list) {
    std::vector<unsigned> indexes;
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ',')) {
        indexes.push_back(static_cast<unsigned>(parseNumber("probe", "--info", item, 0xFFFFFFFFul)));
    }
    // getline() gives no empty last item, so "0,1," yields just 0 and 1 and the trailing comma has
    // to be looked for in the list itself. An empty list yields no item; that test stands first,
    // so back() is not called on an empty string.
    if (indexes.empty() || list.back() == ',') {
        throw UsageError("probe", "--info needs a list of indexes such as 3 or 0,1,7");
    }
    return indexes;
}

// The result as one JSON object for programs: the bus, whether the module
// answers, its version word and the info words asked for, as numbers.
class JsonReport {
public:
    // The object is left open here, without its closing brace, so that the other methods can
    // append members.
    JsonReport(const ModuleTarget& target, bool present)
        : text_("{\"bus\": " + std::to_string(target.bus) + ", \"node\": \"" + busNode(target.bus) +
                "\", \"emulated\": " + (target.simulated ? "true" : "false") +
                ", \"present\": " + (present ? "true" : "false")) {}
    void error(const std::string& reason) { text_ += ", \"error\": " + quotedJson(reason); }
    void version(unsigned word) { text_ += ", \"version\": " + std::to_string(word); }
    void info(unsigned index, unsigned word) {
        // The first word opens the array and later ones only add a comma; text() closes it. Any
        // other member has to be added before the first info word, or it would land inside the
        // array.
        text_ += (infoCount_++ == 0 ? ", \"info\": [" : ", ");
        text_ += "{\"index\": " + std::to_string(index) + ", \"value\": " + std::to_string(word) + "}";
    }
    // Closes a copy and leaves text_ open, so the result is complete JSON at any point, also after
    // a read that failed half way.
    std::string text() const { return text_ + (infoCount_ > 0 ? "]" : "") + "}\n"; }

private:
    std::string text_;
    unsigned infoCount_ = 0;
};

std::vector<OptionSpec> probeOptions() {
    return withModuleOptions({
        {"info", 'i', "I[,J...]",
         "also read the info words with these indexes\n"
         "(decimal or 0x hex, separated by commas)"},
        {"json", 0, nullptr,
         "print one JSON object instead, with numbers:\n"
         "{\"bus\": 1, \"node\": \"/dev/i2c-1\", \"emulated\": false,\n"
         "\"present\": true, \"version\": 65542,\n"
         "\"info\": [{\"index\": 3, \"value\": 32}]}\n"
         "(without module: \"present\": false, the reason as\n"
         "\"error\", and exit status 1)"},
    });
}

int runProbe(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (!args.positional().empty()) {
        throw UsageError("probe", "unexpected argument '" + args.positional().front() + "'");
    }
    const std::vector<unsigned> indexes =
        args.has("info") ? infoIndexes(args.value("info")) : std::vector<unsigned>();
    const bool json = args.has("json");
    ModuleTarget target;
    // Tells the handler below whether moduleTarget() returned. If it threw, target still has its
    // defaults and is filled from the options for the JSON object.
    bool targetKnown = false;
    ModuleCheck check;
    try {
        target = moduleTarget("probe", args, invocation.argv);
        targetKnown = true;
        requireBusNode(target.bus);
        check = checkModule(target.bus);
        requireModule(target, check);
    } catch (const Failure& e) {
        // A program that asked for JSON gets its object, with the reason, too.
        if (json) {
            if (!targetKnown) {
                target.bus = args.has("bus") ? parseBus("probe", args.value("bus")) : 1;
                target.simulated = simulateOptions("probe", args).requested;
            }
            JsonReport missing(target, false);
            missing.error(e.what());
            writeStandardOutput(missing.text());
        }
        throw;
    }
    JsonReport jsonReport(target, true);

    std::string report = "module: present on " + describeTarget(target) + "\n";
    // Looks at the reports when it is called, not here, so it prints what has been gathered by
    // then. Only the two failure paths use it.
    const auto printReport = [&] { std::fputs(json ? jsonReport.text().c_str() : report.c_str(), stdout); };
    StatusLine status;
    // Made before the library object, and restored on each path below before the result is
    // printed; a new path that prints needs the same call.
    LibraryOutput library(status);
    Ovelin::OvelinUtils module(target.bus);
    const int version = module.getVersion();
    if (version == -2) {
        library.restore();
        printReport();
        throw Failure("reading the version word failed (a word of 0xfffffffe reads the same)");
    }
    report += "version: " + hexWord(static_cast<unsigned>(version)) + "\n";
    jsonReport.version(static_cast<unsigned>(version));
    for (unsigned index : indexes) {
        const int word = module.readInfo(index);
        // Failure is -1 here, not -2 as for the version. With --info 0,1,7 and a failure at 1, the
        // version and word 0 are printed before the throw.
        if (word == -1) {
            library.restore();
            printReport();
            throw Failure("reading info word " + std::to_string(index) +
                          " failed (a word of 0xffffffff reads the same)");
        }
        // The cast keeps a word with its top bit set from printing as negative: 0x80000000 gives
        // 2147483648.
        report += "info " + std::to_string(index) + ": " + hexWord(static_cast<unsigned>(word)) + " (" +
                  std::to_string(static_cast<unsigned>(word)) + ")\n";
        jsonReport.info(index, static_cast<unsigned>(word));
    }
    library.restore();
    writeStandardOutput(json ? jsonReport.text() : report);
    return 0;
}

}  // namespace

extern const Command kProbeCommand = {
    "probe",
    "tell whether the module answers; its version word and info words",
    "Usage: tessaly probe [--bus N | --simulate] [--info I[,J...]] [--json]\n"
    "\n"
    "Tells whether the camera module answers at address %ADDRESS% on the bus and\n"
    "prints its version word and, with --info, the info words asked for, one\n"
    "line each:\n"
    "\n"
    "  module: present on /dev/i2c-1\n"
    "  version: 0x00010006\n"
    "  info 3: 0x00000020 (32)\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "Exit status: 0 when the module answered every question, 1 when it is\n"
    "missing or a read failed, 2 for a wrong command line.\n",
    probeOptions,
    runProbe,
};

}  // namespace tessaly
