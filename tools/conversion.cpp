// SPDX-License-Identifier: LGPL-2.1-or-later
#include "conversion.hpp"

#include <stdexcept>

#include <boost/property_tree/json_parser/error.hpp>

#include "check_output.hpp"
#include "facade_without_module.hpp"
#include "ovelin_tessaly.hpp"
#include "report.hpp"

namespace tessaly {

namespace {

// A text that does not convert for the reason in `finding`, shown as `check`
// shows it.
[[noreturn]] void refuseFor(const std::string& name, const std::string& wanted, const Finding& finding) {
    throw Failure("cannot convert " + name + " to " + wanted + ":", {formatFinding(name, finding)});
}

// Refuses a version-2 text whose target says no layout that converts: one
// that names none, and one that libcamera does not know.
void checkTarget(const TuningLayout& layout, const std::string& name, const std::string& wanted) {
    // Passes a legacy text, which has no version and so needs no target, and the two known
    // targets. Whether the wanted layout can be reached from there is left to the caller.
    if (!layout.hasVersion || layout.target == kTargetVc4 || layout.target == kTargetPisp) {
        return;
    }
    // The advice depends on what is wanted: for vc4, adding the target is all that is needed,
    // while for pisp the file has to be converted again afterwards.
    if (!layout.hasTarget) {
        throw Failure("cannot convert " + name + " to " + wanted + ": it has version 2 but names no \"target\", so "
                          "libcamera takes it for \"" + kDefaultTarget + "\" (vc4)",
                      {wanted == "vc4" ? "add \"target\": \"" + std::string(kDefaultTarget) +
                                             "\" at its top level; it then has the vc4 layout and needs no conversion"
                                       : "add \"target\": \"" + std::string(kDefaultTarget) +
                                             "\" at its top level, then convert it again"});
    }
    // Built as a finding so that refuseFor shows it with its path and remedy, in the same form as
    // the faults that the other checks return.
    Finding unknown;
    unknown.severity = Severity::Error;
    unknown.path = Path().member("target");
    unknown.what = "unknown target \"" + layout.target + "\"";
    unknown.remedy = "libcamera aborts the camera process; use \"bcm2835\" or \"pisp\", in lower case";
    refuseFor(name, wanted, unknown);
}

}  // namespace

// Rules out step by step what cannot be converted, then runs the library on a copy and turns its
// exceptions into messages about the file. The document is not changed on any path.
std::string convertLayout(const Document& document, const std::string& name, const std::string& wanted,
                          const std::string& checkHint) {
    const std::string& text = document.text();
    const TuningLayout layout = layoutOf(document);
    if (!layout.isObject) {
        throw Failure(name + " is no tuning file: its top level is not a JSON object");
    }
    if (!layout.versionIsNumber) {
        throw Failure("cannot convert " + name + ": its \"version\" is not a number",
                      {"libcamera reads such a file as the legacy layout and tunes nothing; write \"version\": 2.0 "
                       "for a vc4 file, or remove \"version\" from a legacy one"});
    }
    if (layout.hasVersion && !layout.algorithmsIsList) {
        throw Failure("cannot convert " + name + ": its \"algorithms\" is not a list",
                      {"write \"algorithms\": [ { \"rpi.black_level\": { ... } }, ... ], one object per block"});
    }
    const std::string current = describeLayout(layout);
    // Must come before the refusals below: a pisp file wanted as pisp would otherwise go through
    // the conversion again. The original text is returned, with its spacing and comments on layout
    // intact.
    if (current == wanted) {
        say(name + " has the " + wanted + " layout already; it is written unchanged");
        return text;
    }
    checkTarget(layout, name, wanted);
    // A file that is vc4 already has returned above and an unknown target was refused, so what is
    // left here with a version is pisp.
    if (wanted == "vc4" && layout.hasVersion) {
        throw Failure(name + " has the " + current + " layout, which does not convert to vc4",
                      {"the library converts towards pisp only; convert the vc4 or legacy file that it was made "
                       "from instead"});
    }
    if (wanted == "pisp") {
        // Looked for before the library runs, so that the message can name the place in the file.
        if (const std::optional<Finding> fault = alscSizeFault(document)) {
            refuseFor(name, wanted, *fault);
        }
    }
    // A copy, so that a conversion that throws leaves nothing half done.
    std::string converted = text;
    // Returns the Failure instead of throwing it, so each handler below still has a visible throw.
    const auto cannot = [&](const std::string& why) {
        return Failure("cannot convert " + name + " from " + current + " to " + wanted + ": " + why,
                       {checkHint});
    };
    try {
        duringStep("converting " + name + " to " + wanted, [&] {
            // The steps build on each other: legacy to vc4 takes this one alone, vc4 to pisp the
            // second alone, and legacy to pisp both, with the second working on the result of the
            // first.
            if (!layout.hasVersion && facadeWithoutModule()->convert(converted) != 0) {
                throw Failure(name + " was not converted to the version-2 layout");
            }
            if (wanted == "pisp" && Ovelin::OvelinUtils::convertPISP(converted) != 0) {
                throw Failure(name + " was not converted to the pisp layout");
            }
        });
    } catch (const boost::property_tree::json_parser::json_parser_error& e) {
        // Besides the input, the library parses only its built-in template,
        // which is valid JSON; a line of 0 is a tree that it could not write.
        if (e.line() == 0) {
            throw cannot("the library could not write the converted text (" + e.message() + ")");
        }
        throw Failure(name + ":" + std::to_string(e.line()) + ": not JSON: " + e.message());
    } catch (const boost::property_tree::ptree_error& e) {
        // Looks for the cause in the original document, which still has the user's own layout.
        // Only when no cause is found there is the library's wording shown.
        const std::optional<Finding> fault =
            duringStep("checking " + name, [&] { return conversionFault(document, e); });
        if (!fault) {
            throw cannot(std::string("the library refused it (") + e.what() + ")");
        }
        refuseFor(name, wanted, *fault);
    } catch (const Failure&) {
        // Passed on as it is, since it already names the file; the handler below would wrap a
        // Failure in a second message if it is a runtime_error.
        throw;
    } catch (const std::runtime_error& e) {
        throw cannot(e.what());
    }
    return converted;
}

}  // namespace tessaly
