// SPDX-License-Identifier: LGPL-2.1-or-later
#include "conversion.hpp"

#include <stdexcept>

#include <boost/property_tree/json_parser/error.hpp>

#include "board.hpp"
#include "conversion_fault.hpp"
#include "facade_without_module.hpp"
#include "json_text.hpp"
#include "libcamera_rules.hpp"
#include "ovelin_tessaly.hpp"
#include "report.hpp"

namespace tessaly {

std::string layoutOfTarget(const std::string& target) {
    return target == kTargetVc4 ? "vc4" : target;
}

namespace {

// A text that does not convert for the reason in `finding`, shown as `check`
// shows it.
[[noreturn]] void refuseFor(const std::string& name, const std::string& wanted, const Finding& finding) {
    throw Failure("cannot convert " + name + " to " + wanted + ":", {formatFinding(CheckReport{name, "", {}}, finding)});
}

// Refuses a version-2 text whose target says no layout that converts: one
// that names none, and one that libcamera does not know.
void checkTarget(const TuningLayout& layout, const std::string& name, const std::string& wanted) {
    if (!layout.hasVersion || layout.target == kTargetVc4 || layout.target == kTargetPisp) {
        return;
    }
    if (!layout.hasTarget) {
        throw Failure("cannot convert " + name + " to " + wanted + ": it has version 2 but names no \"target\", so "
                          "libcamera takes it for \"" + kDefaultTarget + "\" (vc4)",
                      {wanted == "vc4" ? "add \"target\": \"" + std::string(kDefaultTarget) +
                                             "\" at its top level; it then has the vc4 layout and needs no conversion"
                                       : "add \"target\": \"" + std::string(kDefaultTarget) +
                                             "\" at its top level, then convert it again"});
    }
    refuseFor(name, wanted, makeFinding(RuleId::UnknownTarget, 0, "target", {layout.target}));
}

}  // namespace

std::string convertLayout(const std::string& text, const std::string& name, const std::string& wanted,
                          const std::string& checkHint) {
    // The nesting is checked first, so that a problem found later is one
    // of the JSON syntax.
    if (const auto problem = nestingProblem(text)) {
        throw Failure(describeProblem(name, *problem));
    }
    const auto refuse = [&](const JsonProblem& problem) {
        throw Failure(describeProblem(name, problem), {rule(RuleId::NotJson).remedy});
    };
    // The text is parsed once: by the library when it converts, by the tool
    // when it does not.
    const auto check = [&] {
        if (const auto problem = duringStep("checking " + name, [&] { return inspectJson(text); })) {
            refuse(*problem);
        }
    };
    const TuningLayout layout = scanLayout(text);
    if (!layout.isObject) {
        check();
        throw Failure(name + " is no tuning file: its top level is not a JSON object");
    }
    const std::string current = describeLayout(layout);
    if (current == wanted) {
        check();
        say(name + " has the " + wanted + " layout already; it is written unchanged");
        return text;
    }
    checkTarget(layout, name, wanted);
    if (wanted == "vc4" && layout.hasVersion) {
        check();
        throw Failure(name + " has the " + current + " layout, which does not convert to vc4",
                      {"the library converts towards pisp only; convert the vc4 or legacy file that it was made "
                       "from instead"});
    }
    // A copy, so that a conversion that throws leaves nothing half done.
    std::string converted = text;
    const auto cannot = [&](const std::string& why) {
        return Failure("cannot convert " + name + " from " + current + " to " + wanted + ": " + why,
                       {checkHint});
    };
    try {
        duringStep("converting " + name + " to " + wanted, [&] {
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
        refuse(notJson(e.line(), e.message()));
    } catch (const boost::property_tree::ptree_error& e) {
        const std::optional<Finding> fault =
            duringStep("checking " + name, [&] { return conversionFault(text, e); });
        if (!fault) {
            throw cannot(std::string("the library refused it (") + e.what() + ")");
        }
        refuseFor(name, wanted, *fault);
    } catch (const Failure&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw cannot(e.what());
    }
    return converted;
}

}  // namespace tessaly
