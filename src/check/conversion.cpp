// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/conversion.hpp"

#include <stdexcept>

#include <boost/property_tree/json_parser/error.hpp>

#include "ovelin_tessaly.hpp"

namespace tessaly {

namespace {

// Turns a tuning text into the wanted layout, or explains why it can't. convertTuning() first
// rules out what can be told from the layout alone, then runs the library's conversions on a copy
// of the text, and last translates their exceptions into refusals. Each refusal is built by
// refused(), or by refusedFor() when a finding points at the member at fault. The early checks
// depend on their order, because later ones rely on what earlier ones have excluded.
Conversion refused(std::string message, std::vector<std::string> hints = {}) {
    Conversion conversion;
    conversion.message = std::move(message);
    conversion.hints = std::move(hints);
    return conversion;
}

// A text that does not convert for the reason in `finding`.
Conversion refusedFor(const std::string& name, const std::string& wanted, Finding finding) {
    Conversion conversion = refused("cannot convert " + name + " to " + wanted + ":");
    conversion.fault = std::move(finding);
    return conversion;
}

// A version-2 text whose target says no layout that converts: one that
// names none, and one that libcamera does not know; or nothing.
std::optional<Conversion> targetRefusal(const TuningLayout& layout, const std::string& name, const std::string& wanted) {
    // Texts without a version are legacy and need no target.
    if (!layout.hasVersion || isKnownTarget(layout.target)) {
        return std::nullopt;
    }
    // The hint depends on the goal: for vc4, adding the target is all there is to do, while for
    // pisp the file must be converted again afterwards.
    if (!layout.hasTarget) {
        return refused("cannot convert " + name + " to " + wanted + ": it has version 2 but names no \"target\", so "
                           "libcamera takes it for \"" + kDefaultTarget + "\" (vc4)",
                       {wanted == "vc4" ? "add \"target\": \"" + std::string(kDefaultTarget) +
                                              "\" at its top level; it then has the vc4 layout and needs no conversion"
                                        : "add \"target\": \"" + std::string(kDefaultTarget) +
                                              "\" at its top level, then convert it again"});
    }
    Finding unknown;
    unknown.severity = Severity::Error;
    unknown.path = Path().member("target");
    unknown.what = "unknown target \"" + layout.target + "\"";
    unknown.remedy = "libcamera aborts the camera process; use \"bcm2835\" or \"pisp\", in lower case";
    return refusedFor(name, wanted, unknown);
}

}  // namespace

Conversion convertTuning(const Document& document, const std::string& name, const std::string& wanted,
                         const LegacyConversion& legacyToVc4) {
    const TuningLayout layout = layoutOf(document);
    if (!layout.isObject) {
        return refused(name + " is no tuning file: its top level is not a JSON object");
    }
    if (!layout.versionIsNumber) {
        return refused("cannot convert " + name + ": its \"version\" is not a number",
                       {"libcamera reads such a file as the legacy layout and tunes nothing; write \"version\": 2.0 "
                        "for a vc4 file, or remove \"version\" from a legacy one"});
    }
    // Only versioned files need the list; a legacy file has its blocks at the top level.
    if (layout.hasVersion && !layout.algorithmsIsList) {
        return refused("cannot convert " + name + ": its \"algorithms\" is not a list",
                       {"write \"algorithms\": [ { \"rpi.black_level\": { ... } }, ... ], one object per block"});
    }
    const std::string current = describeLayout(layout);
    // Comes before the refusals below, so that a file already in the wanted layout is handed back
    // untouched, even a pisp one, which could not be converted to anything else.
    if (current == wanted) {
        Conversion unchanged;
        unchanged.result = Conversion::Result::AlreadyThere;
        unchanged.text = document.text();
        return unchanged;
    }
    if (std::optional<Conversion> refusal = targetRefusal(layout, name, wanted)) {
        return *refusal;
    }
    // After this, a wanted "vc4" means that the text is legacy.
    if (wanted == "vc4" && layout.hasVersion) {
        return refused(name + " has the " + current + " layout, which does not convert to vc4",
                       {"the library converts towards pisp only; convert the vc4 or legacy file that it was made "
                        "from instead"});
    }
    // Grids with too many values must be found before converting: conversionFault() recognises
    // only missing members, data that is no number, and grids that are too short.
    if (wanted == "pisp") {
        if (std::optional<Finding> fault = alscSizeFault(document)) {
            return refusedFor(name, wanted, std::move(*fault));
        }
    }
    // For failures that no member of the file explains; `unexplained` lets the caller tell them
    // from faults that the user can correct.
    const auto cannot = [&](const std::string& why) {
        Conversion conversion = refused("cannot convert " + name + " from " + current + " to " + wanted + ": " + why);
        conversion.unexplained = true;
        return conversion;
    };
    // A copy, so that a conversion that throws leaves nothing half done.
    Conversion converted;
    // Set in advance, but returned only at the very end: every failure below builds a Conversion
    // of its own, so half-converted text never gets out.
    converted.result = Conversion::Result::Converted;
    converted.text = document.text();
    try {
        // The two steps work on the same string, one after the other. Legacy to pisp runs both,
        // legacy to vc4 only this one, and vc4 to pisp only the next. Anything but 0 counts as a
        // failure.
        if (!layout.hasVersion && legacyToVc4(converted.text) != 0) {
            return cannot("the library left it as it was");
        }
        if (wanted == "pisp" && Ovelin::OvelinUtils::convertPISP(converted.text) != 0) {
            return cannot("the library left it as it was");
        }
    } catch (const boost::property_tree::json_parser::json_parser_error& e) {
        // Besides the input, the library parses only its built-in template,
        // which is valid JSON; a line of 0 is a tree that it could not write.
        if (e.line() == 0) {
            return cannot("the library could not write the converted text (" + e.message() + ")");
        }
        return refused(name + ":" + std::to_string(e.line()) + ": not JSON: " + e.message());
    } catch (const boost::property_tree::ptree_error& e) {
        // The search runs on the original document, not on the partly converted copy, so that the
        // path and line in the finding are those of the user's file. The exception is caught by
        // reference, which keeps the exact type that conversionFault() tells the cause by.
        std::optional<Finding> fault = conversionFault(document, e);
        if (!fault) {
            return cannot(std::string("the library refused it (") + e.what() + ")");
        }
        return refusedFor(name, wanted, std::move(*fault));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::runtime_error& e) {
        // Must stay below the property-tree handlers: their exceptions derive from
        // std::runtime_error and would end here without a place in the file.
        return cannot(e.what());
    }
    return converted;
}

}  // namespace tessaly
