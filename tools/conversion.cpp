// SPDX-License-Identifier: LGPL-2.1-or-later
#include "conversion.hpp"

#include <stdexcept>

#include <boost/property_tree/json_parser/error.hpp>

#include "board.hpp"
#include "facade_without_module.hpp"
#include "json_text.hpp"
#include "ovelin_tessaly.hpp"
#include "report.hpp"

namespace tessaly {

std::string layoutOfTarget(const std::string& target) {
    return target == kTargetVc4 ? "vc4" : target;
}

std::string convertLayout(const std::string& text, const std::string& name, const std::string& wanted) {
    const auto refuse = [&](const JsonProblem& problem) { throw Failure(describeProblem(name, problem)); };
    // The text is parsed once: by the library when it converts, by the tool
    // when it does not.
    const auto check = [&] {
        if (const auto problem = duringStep("checking " + name, [&] { return inspectJson(text); })) {
            refuse(*problem);
        }
    };
    if (const auto problem = nestingProblem(text)) {
        refuse(*problem);
    }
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
    if (wanted == "vc4" && layout.hasVersion) {
        check();
        throw Failure(name + " has the " + current + " layout, which does not convert to vc4");
    }
    // A copy, so that a conversion that throws leaves nothing half done.
    std::string converted = text;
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
        // which is valid JSON.
        refuse(notJson(e.line(), e.message()));
    } catch (const Failure&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw Failure("cannot convert " + name + " from " + current + " to " + wanted + ": " + e.what());
    }
    return converted;
}

}  // namespace tessaly
