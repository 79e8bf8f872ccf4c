// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/convert_layout.hpp"

#include "cli/report.hpp"
#include "commands/check_output.hpp"
#include "src/check/conversion.hpp"
#include "src/exchange/facade_without_module.hpp"

namespace tessaly {

// Converts one document to the wanted layout and turns the three possible outcomes into either a
// text or a Failure. The library's converter is passed in as a callback that changes the text in
// place, so convertTuning decides when it runs.
std::string convertLayout(const Document& document, const std::string& name, const std::string& wanted,
                          const std::string& checkHint) {
    const Conversion conversion = duringStep("converting " + name + " to " + wanted, [&] {
        return convertTuning(document, name, wanted,
                             [](std::string& text) { return exchange::facadeWithoutModule()->convert(text); });
    });
    switch (conversion.result) {
    // Not an error: the caller gets a text to write as after a conversion, and only the message
    // tells the difference.
    case Conversion::Result::AlreadyThere:
        say(name + " has the " + wanted + " layout already; its tree is written unchanged");
        return conversion.text;
    case Conversion::Result::Converted:
        return conversion.text;
    case Conversion::Result::Refused:
        break;
    }
    // Copied because conversion is const. The hints run from the specific to the general: the
    // finding at fault first, then the conversion's own hints, and the advice to run a check last,
    // only when the refusal has no explanation.
    std::vector<std::string> hints = conversion.hints;
    if (conversion.fault) {
        hints.insert(hints.begin(), formatFinding(name, *conversion.fault));
    }
    if (conversion.unexplained) {
        hints.push_back(checkHint);
    }
    throw Failure(conversion.message, hints);
}

}  // namespace tessaly
