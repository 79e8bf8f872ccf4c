// What the tool checks and shows of a JSON text, without changing a byte of
// its values.
#ifndef TESSALY_JSON_TEXT_HPP
#define TESSALY_JSON_TEXT_HPP

#include <optional>
#include <string>

namespace tessaly {

// The layout of a tuning file, as far as the tool needs to know it.
struct TuningLayout {
    bool isObject = false;   // the top level is a JSON object
    bool hasVersion = false; // it has a top-level "version": the version-2 layout
    std::string target;      // its top-level "target", when it has one
};

struct JsonProblem {
    unsigned long line = 0;  // counted from 1
    std::string message;     // the parser's description
};

// Parses the text as JSON. Returns the problem the parser found, or nothing
// and fills `layout`.
std::optional<JsonProblem> inspectJson(const std::string& text, TuningLayout* layout = nullptr);

// "legacy", "vc4", "pisp", or "version 2 for target 'X'".
std::string describeLayout(const TuningLayout& layout);

// The same JSON text indented by four blanks per level, one member per line;
// arrays of plain values are filled onto lines of about 100 columns. Every
// string, number and word stays exactly as written. `text` must be valid JSON.
std::string indentJson(const std::string& text);

}  // namespace tessaly

#endif  // TESSALY_JSON_TEXT_HPP
