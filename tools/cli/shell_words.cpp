// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli/shell_words.hpp"

#include <cstdio>
#include <string_view>

#include "src/check/safe_text.hpp"

namespace tessaly {

std::string singleQuotedShellWord(const std::string& word) {
    // An empty word is quoted too, as '', since bare it would vanish from the command.
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789_./:=+,@%-") == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and reopens
        // them: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string pythonStringLiteral(const std::string& text) {
    const std::string_view view(text);
    std::string literal = "\"";
    std::size_t start = 0;  // the run of UTF-8 that is not yet written
    for (std::size_t at = 0; at < view.size();) {
        const std::size_t length = utf8SequenceLength(view, at);
        if (length != 0) {
            at += length;
            continue;
        }
        literal += escapedText(view.substr(start, at - start));
        char escape[sizeof "\\udcff"];
        std::snprintf(escape, sizeof escape, "\\udc%02x", static_cast<unsigned char>(view[at]));
        literal += escape;
        // Steps over this one byte only, so the next is tested afresh as the start of a sequence.
        start = ++at;
    }
    return literal + escapedText(view.substr(start)) + "\"";
}

}  // namespace tessaly
