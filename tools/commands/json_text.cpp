// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/json_text.hpp"

#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "src/tuning/nesting_guard.hpp"

namespace tessaly {

namespace {

// A text that the JSON reader refused on `line`, saying `readerMessage`.
JsonProblem notJson(unsigned long line, const std::string& readerMessage) {
    return JsonProblem{line, "not JSON: " + readerMessage};
}

// The nesting guard that the library applies before each parse, alone: a
// text nested deeper than the library takes, or nothing. Cheap.
std::optional<JsonProblem> nestingProblem(const std::string& text) {
    if (const unsigned long line = Ovelin::tuning::lineBeyondNestingLimit(text)) {
        return JsonProblem{line, "nested " + Ovelin::tuning::beyondNestingLimit()};
    }
    return std::nullopt;
}

}  // namespace

std::string describeProblem(const std::string& file, const JsonProblem& problem) {
    return file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

std::optional<JsonProblem> inspectJson(const std::string& text) {
    if (auto problem = nestingProblem(text)) {
        return problem;
    }
    try {
        boost::property_tree::ptree tree;
        std::istringstream stream(text);
        boost::property_tree::read_json(stream, tree);
    } catch (const boost::property_tree::json_parser_error& e) {
        return notJson(e.line(), e.message());
    }
    return std::nullopt;
}

}  // namespace tessaly
