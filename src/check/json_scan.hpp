// SPDX-License-Identifier: LGPL-2.1-or-later
// A tuning text as strict JSON, which the tool's library, `convert` and
// `write` need: one pass that finds the first thing that is not JSON and
// every trailing comma before it (libcamera accepts those, the library does
// not), and the repair that removes them.
#ifndef TESSALY_CHECK_JSON_SCAN_HPP
#define TESSALY_CHECK_JSON_SCAN_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/check/path.hpp"

namespace tessaly {

struct TrailingComma {
    std::size_t offset;   // of the comma in the text
    std::uint32_t line;   // counted from 1
    std::uint32_t column;
    Path path;            // the list or object that it ends
};

struct JsonFault {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string problem;  // "',' or '}' was expected", ...
    bool tooDeep = false;  // the library's nesting limit, not the grammar
};

struct JsonScan {
    std::optional<JsonFault> fault;        // the first thing that is not JSON, trailing commas aside
    std::vector<TrailingComma> trailingCommas;  // before the fault, in the order of the text
    bool strict() const { return !fault && trailingCommas.empty(); }
};

// The tokens of a text, in order, as the scan meets them: a bracket, a
// string (with its quotation marks) or a number or word, a comma or a colon,
// each as written. A trailing comma is not passed on.
class JsonTokens {
public:
    enum class Kind { Open, Close, String, Scalar, Comma, Colon };
    virtual ~JsonTokens() = default;
    virtual void token(Kind kind, std::string_view written) = 0;
};

// Scans `text`, as the library reads it: a UTF-8 byte-order mark is skipped,
// and arrays and objects nested deeper than the library takes are a fault.
// Each token goes to `tokens`, when given, up to the fault.
JsonScan scanJson(std::string_view text, JsonTokens* tokens = nullptr);

// The same JSON text indented by four blanks per level, one member per
// line; lists of plain values are filled onto lines of about 100 columns.
// Every string, number and word stays exactly as written, trailing commas
// are left out, and a byte-order mark that the library skips is left out.
// A text that is no JSON is given back as it is.
std::string indentedJson(std::string_view text);

struct RepairedText {
    std::string text;
    std::vector<std::uint32_t> lines;  // the lines whose trailing commas were removed
};

// Removes the trailing commas that the scan finds; nothing else changes.
RepairedText removeTrailingCommas(const std::string& text);

// "removed the trailing commas on lines 3, 17 and 40" (empty when none was).
std::string describeRepair(const RepairedText& repaired);

// "line 3", or "lines 3, 17 and 40": each line once, in the order given.
std::string linesPhrase(const std::vector<std::uint32_t>& lines);

}  // namespace tessaly

#endif  // TESSALY_CHECK_JSON_SCAN_HPP
