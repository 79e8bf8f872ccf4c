// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/convert_layout.hpp"

#include "cli/report.hpp"
#include "commands/check_output.hpp"
#include "src/check/conversion.hpp"
#include "src/check/hdr_modes.hpp"
#include "src/check/safe_text.hpp"
#include "src/exchange/facade_without_module.hpp"

namespace tessaly {

std::string convertLayout(const Document& document, const std::string& name, const std::string& wanted,
                          const std::string& checkHint) {
    const Conversion conversion = duringStep("converting " + name + " to " + wanted, [&] {
        return convertTuning(document, name, wanted,
                             [](std::string& text) { return exchange::facadeWithoutModule()->convert(text); });
    });
    switch (conversion.result) {
    case Conversion::Result::AlreadyThere:
        say(name + " has the " + wanted + " layout already; its tree is written unchanged");
        return conversion.text;
    case Conversion::Result::Converted:
        return conversion.text;
    case Conversion::Result::Refused:
        break;
    }
    std::vector<std::string> hints = conversion.hints;
    if (conversion.fault) {
        hints.insert(hints.begin(), formatFinding(name, *conversion.fault));
    }
    if (conversion.unexplained) {
        hints.push_back(checkHint);
    }
    throw Failure(conversion.message, hints);
}

std::string withHdrModes(const std::string& text, const std::string& name) {
    AddedHdrModes added = duringStep("adding the HDR modes", [&] { return withTemplateHdrModes(text); });
    if (!added.hasBlock) {
        say(name + " has no \"rpi.hdr\" block: --add-hdr-modes adds none");
    } else if (!added.modes.empty()) {
        std::string names;
        for (std::size_t i = 0; i < added.modes.size(); ++i) {
            names += (i == 0 ? "" : i + 1 == added.modes.size() ? " and " : ", ") + ("\"" + escapedText(added.modes[i]) + "\"");
        }
        say(name + ": --add-hdr-modes added " + names + " to \"rpi.hdr\" from the built-in template");
    }
    return std::move(added.text);
}

}  // namespace tessaly
