#include "conversion.hpp"

#include <stdexcept>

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
    TuningLayout layout;
    if (const auto problem = inspectJson(text, &layout)) {
        throw Failure(name + ":" + std::to_string(problem->line) + ": not JSON: " + problem->message);
    }
    if (!layout.isObject) {
        throw Failure(name + " is no tuning file: its top level is not a JSON object");
    }
    const std::string current = describeLayout(layout);
    if (current == wanted) {
        say(name + " has the " + wanted + " layout already; it is written unchanged");
        return text;
    }
    if (wanted == "vc4" && layout.hasVersion) {
        throw Failure(name + " has the " + current + " layout, which does not convert to vc4");
    }
    // A copy, so that a conversion that throws leaves nothing half done.
    std::string converted = text;
    try {
        if (!layout.hasVersion && facadeWithoutModule()->convert(converted) != 0) {
            throw Failure(name + " was not converted to the version-2 layout");
        }
        if (wanted == "pisp" && Ovelin::OvelinUtils::convertPISP(converted) != 0) {
            throw Failure(name + " was not converted to the pisp layout");
        }
    } catch (const Failure&) {
        throw;
    } catch (const std::runtime_error& e) {
        throw Failure("cannot convert " + name + " from " + current + " to " + wanted + ": " + e.what());
    }
    return converted;
}

}  // namespace tessaly
