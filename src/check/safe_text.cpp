// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/safe_text.hpp"

#include <cstdio>

namespace tessaly {

namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

std::string hexByte(unsigned char c, const char* format) {
    char out[8];
    std::snprintf(out, sizeof out, format, unsigned{c});
    return out;
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = byte(at);
    if (c < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the allowed range of the second byte: no overlong form, no surrogate
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(at + i))) {
            return 0;
        }
    }
    return length;
}

namespace {

// The code point of a valid UTF-8 sequence.
char32_t codePointOf(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 1) {
        return byte(0);
    }
    static const unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t point = byte(0) & kLeadBits[sequence.size()];
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        point = (point << 6) | (byte(i) & 0x3F);
    }
    return point;
}

// A character that a terminal acts on rather than shows: the C0 and C1
// controls and DEL, the line and paragraph separators, and the marks that
// reorder text (which could make a line read otherwise than it is).
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A character that YAML does not allow written in a text, so that libyaml
// would refuse it unescaped: a C1 control, the byte-order mark, U+FFFE or
// U+FFFF.
bool unwritableInYaml(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

std::string codePointText(char32_t c, const char* format) {
    char out[12];
    std::snprintf(out, sizeof out, format, static_cast<unsigned>(c));
    return out;
}

// `text` copied, each UTF-8 sequence as it is, unless `escape` writes a
// replacement for it: `escape(out, c, valid)` gets the sequence's code
// point, or for a byte that starts no valid sequence (it is then one byte
// long) that byte with `valid` false, and returns whether it wrote one.
template <typename Escape>
std::string rewritten(std::string_view text, Escape escape) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        const char32_t c = length != 0 ? codePointOf(text.substr(i, length)) : static_cast<unsigned char>(text[i]);
        if (!escape(out, c, length != 0)) {
            out.append(text, i, length);
        }
        i += length != 0 ? length : 1;
    }
    return out;
}

// A control character or a byte that is not UTF-8 as \xNN (a byte, or a
// C0 control or DEL) or \uNNNN (a character beyond them).
void escapeUnsafe(std::string& out, char32_t c, bool valid) {
    out += !valid || c < 0x80 ? hexByte(static_cast<unsigned char>(c), "\\x%02X") : codePointText(c, "\\u%04X");
}

}  // namespace

std::string escapedText(std::string_view text) {
    return rewritten(text, [](std::string& out, char32_t c, bool valid) {
        if (valid && (c == '\\' || c == '"')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (valid && c == '\n') {
            out += "\\n";
        } else if (valid && c == '\t') {
            out += "\\t";
        } else if (valid && c == '\r') {
            out += "\\r";
        } else if (!valid || isControl(c)) {
            escapeUnsafe(out, c, valid);
        } else {
            return false;
        }
        return true;
    });
}

std::string printableText(std::string_view text) {
    return rewritten(text, [](std::string& out, char32_t c, bool valid) {
        if (!valid || isControl(c)) {
            escapeUnsafe(out, c, valid);
            return true;
        }
        return false;
    });
}

std::string quotedJson(std::string_view text) {
    return "\"" + rewritten(text, [](std::string& out, char32_t c, bool valid) {
        if (!valid) {
            out += "\xEF\xBF\xBD";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (isControl(c) || unwritableInYaml(c)) {
            out += codePointText(c, "\\u%04x");
        } else {
            return false;
        }
        return true;
    }) + "\"";
}

std::string htmlText(std::string_view text) {
    return rewritten(text, [](std::string& out, char32_t c, bool valid) {
        if (valid) {
            switch (c) {
            case '&': out += "&amp;"; return true;
            case '<': out += "&lt;"; return true;
            case '>': out += "&gt;"; return true;
            case '"': out += "&quot;"; return true;
            case '\'': out += "&#39;"; return true;
            default: break;
            }
        }
        if (!valid || isControl(c)) {
            escapeUnsafe(out, c, valid);
            return true;
        }
        return false;
    });
}

}  // namespace tessaly
