// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly template: the built-in pisp tuning template.
#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "commands/registry.hpp"
#include "src/check/json_scan.hpp"
#include "ovelin_tessaly.hpp"

namespace tessaly {

namespace {

std::vector<OptionSpec> templateOptions() {
    return {
        {"output", 'o', "FILE", "write into FILE instead of standard output"},
        {"pretty", 0, nullptr, "indent the JSON text"},
    };
}

int runTemplate(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (!args.positional().empty()) {
        throw UsageError("template", "unexpected argument '" + args.positional().front() + "'");
    }
    Output output(fileOption("template", args, "output"));
    output.commit(args.has("pretty") ? duringStep("indenting the template", [] { return indentedJson(json_template); })
                                    : json_template);
    return 0;
}

}  // namespace

extern const Command kTemplateCommand = {
    "template",
    "print the built-in pisp tuning template",
    "Usage: tessaly template [-o FILE] [--pretty]\n"
    "\n"
    "Prints the tuning template for the pisp target that the library carries:\n"
    "a complete tuning file in the flat legacy layout. The pisp conversion\n"
    "takes its \"rpi.dpc\" and \"rpi.denoise\" blocks and its AGC metering modes\n"
    "from it.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%",
    templateOptions,
    runTemplate,
};

}  // namespace tessaly
