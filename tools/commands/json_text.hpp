// SPDX-License-Identifier: LGPL-2.1-or-later
// What the tool checks of a JSON text as the library reads it. (--pretty
// indents with the checking library's JSON scan: indentedJson.)
#ifndef TESSALY_JSON_TEXT_HPP
#define TESSALY_JSON_TEXT_HPP

#include <optional>
#include <string>

namespace tessaly {

// What is wrong with a text, and where.
struct JsonProblem {
    unsigned long line = 0;  // counted from 1
    std::string message;     // "not JSON: <the reader's words>", or the nesting limit
};

// A problem as the tool reports it: "FILE:LINE: MESSAGE".
std::string describeProblem(const std::string& file, const JsonProblem& problem);

// Checks the text as the library reads it: the nesting guard, then the JSON
// reader. Returns the problem found, or nothing.
std::optional<JsonProblem> inspectJson(const std::string& text);

}  // namespace tessaly

#endif  // TESSALY_JSON_TEXT_HPP
