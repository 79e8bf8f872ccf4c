// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly template: the built-in pisp tuning template.
#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "commands/registry.hpp"
#include "commands/tuning_output.hpp"
#include "ovelin_tessaly.hpp"

namespace tessaly {

namespace {

// Prints the tuning template that the library carries as json_template, without touching a module.
// The text goes through handedOutText(), so --library-text and --pretty act on it as they do in
// the other commands that share that function.
std::vector<OptionSpec> templateOptions() {
    return {
        {"output", 'o', "FILE", "write into FILE instead of standard output"},
        libraryTextOption(),
        prettyOption(),
    };
}

int runTemplate(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (!args.positional().empty()) {
        throw UsageError("template", "unexpected argument '" + args.positional().front() + "'");
    }
    Output output(fileOption("template", args, "output"));
    // Without options the values are typed. --pretty alone changes nothing, because
    // handedOutText() looks at it only together with --library-text. The text is made before
    // commit() is called, so a failure while typing it commits nothing.
    output.commit(handedOutText(json_template, args, "the template"));
    return 0;
}

}  // namespace

extern const Command kTemplateCommand = {
    "template",
    "print the built-in pisp tuning template",
    "Usage: tessaly template [-o FILE] [--library-text [--pretty]]\n"
    "\n"
    "Prints the tuning template for the pisp target that the library carries:\n"
    "a complete tuning file in the flat legacy layout. The pisp conversion\n"
    "takes its \"rpi.dpc\" and \"rpi.denoise\" blocks and its AGC metering modes\n"
    "from it. It is written with numbers and booleans as libcamera's own files\n"
    "are; --library-text writes the library's text, every value a string.\n"
    "\n"
    "Options:\n"
    "%OPTIONS%",
    templateOptions,
    runTemplate,
};

}  // namespace tessaly
