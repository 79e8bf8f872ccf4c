// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/tuning_output.hpp"

#include "cli/report.hpp"
#include "src/check/json_scan.hpp"
#include "src/check/typed_text.hpp"

namespace tessaly {

// Decides in which form a tuning text leaves the tool, and supplies the two options that choose
// it. handedOutText() gives the text, and handedOutDocument() makes the same choice for the parsed
// form.
OptionSpec libraryTextOption() {
    return {"library-text", 0, nullptr,
            "write the library's own text instead (its conversions\n"
            "write compact JSON, every value a string)"};
}

OptionSpec prettyOption() {
    return {"pretty", 0, nullptr,
            "with --library-text: indent it, each value as it is;\n"
            "the typed text is indented always"};
}

std::string handedOutText(const std::string& text, const ParsedArgs& args, const std::string& what) {
    if (!args.has("library-text")) {
        return duringStep("typing the values of " + what, [&] { return typedText(text); });
    }
    if (args.has("pretty")) {
        return duringStep("indenting " + what, [&] { return indentedJson(text); });
    }
    return text;
}

Document handedOutDocument(const std::string& text, const ParsedArgs& args, const std::string& what) {
    // This test has to stay the same as in handedOutText(), or the document would describe another
    // text than the one handed out.
    if (!args.has("library-text")) {
        return duringStep("typing the values of " + what, [&] { return typedDocument(text); });
    }
    // Only reached with --library-text, so the text parsed here is the library's own, indented or
    // not.
    return Document(handedOutText(text, args, what));
}

}  // namespace tessaly
