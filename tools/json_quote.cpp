// SPDX-License-Identifier: LGPL-2.1-or-later
#include "json_quote.hpp"

#include <cstdio>

namespace tessaly {

// Copies the text byte by byte and escapes only what JSON forbids raw, so UTF-8 sequences pass
// through unchanged.
std::string quoteJson(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned{static_cast<unsigned char>(c)});
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace tessaly
