// SPDX-License-Identifier: LGPL-2.1-or-later
// How deep a JSON text may nest before anything parses it, and where the
// JSON reader starts in a text. Used by the library before each parse and by
// the tool for its own checks of a text, so that both refuse the same texts.
// Internal: not installed, nothing of it exported.
#ifndef OVELIN_TUNING_NESTING_GUARD_HPP
#define OVELIN_TUNING_NESTING_GUARD_HPP

#include <algorithm>
#include <cstddef>
#include <string>

namespace Ovelin {
namespace tuning {

// Arrays and objects nested deeper than this are refused before the JSON
// reader, which descends recursively, sees the text. Real tuning files nest
// fewer than ten levels.
constexpr int kMaxNestingDepth = 512;

// The end of the messages that refuse a text: "deeper than 512 arrays and
// objects". The library says "nesting ...", the tool "nested ...".
inline std::string beyondNestingLimit() {
    return "deeper than " + std::to_string(kMaxNestingDepth) + " arrays and objects";
}

// Where the JSON reader starts: a text whose first byte is 0xEF is taken to
// begin with a UTF-8 byte-order mark, and its first three bytes are skipped
// whatever the other two are. The reader counts lines from there.
inline std::size_t jsonTextStart(const std::string& text) {
    if (text.empty() || static_cast<unsigned char>(text[0]) != 0xEF) {
        return 0;
    }
    return std::min<std::size_t>(3, text.size());
}

// The line, counted from 1 at jsonTextStart, on which the text's arrays and
// objects first nest deeper than kMaxNestingDepth; 0 when they never do.
// Brackets inside strings do not count. On every prefix that the JSON reader
// accepts, the depth counted here is the reader's own, so a text that passes
// cannot take the reader deeper.
inline unsigned long lineBeyondNestingLimit(const std::string& text) {
    int depth = 0;
    unsigned long line = 1;
    bool inString = false;
    const std::size_t size = text.size();
    for (std::size_t i = jsonTextStart(text); i < size; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (inString) {
            if (c == '\\') {
                // The escaped character cannot end the string; a line feed
                // there is still counted.
                if (++i < size && text[i] == '\n') {
                    ++line;
                }
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNestingDepth) {
                return line;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return 0;
}

}  // namespace tuning
}  // namespace Ovelin

#endif  // OVELIN_TUNING_NESTING_GUARD_HPP
