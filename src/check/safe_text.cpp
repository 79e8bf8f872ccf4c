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

// `text` copied, each UTF-8 sequence as it is, unless `escape` writes a
// replacement for it: `escape(out, sequence, valid)` gets the sequence and
// whether it is a valid one (a byte that starts none is one byte long), and
// returns whether it wrote one.
// The code point of a valid sequence that YAML does not allow written in a
// text, so that libyaml would refuse it unescaped: a C1 control, the
// byte-order mark, U+FFFE or U+FFFF; else 0.
unsigned unwritableInYaml(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 2 && byte(0) == 0xC2 && byte(1) <= 0x9F) {
        return byte(1);
    }
    if (sequence.size() == 3 && byte(0) == 0xEF) {
        const unsigned code = 0xF000U | (byte(1) & 0x3FU) << 6U | (byte(2) & 0x3FU);
        return code == 0xFEFF || code >= 0xFFFE ? code : 0;
    }
    return 0;
}

template <typename Escape>
std::string rewritten(std::string_view text, Escape escape) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (!escape(out, text.substr(i, length != 0 ? length : 1), length != 0)) {
            out.append(text, i, length);
        }
        i += length != 0 ? length : 1;
    }
    return out;
}

}  // namespace

std::string escapedText(std::string_view text) {
    return rewritten(text, [](std::string& out, std::string_view sequence, bool valid) {
        const auto c = static_cast<unsigned char>(sequence[0]);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F || !valid) {
            out += hexByte(c, "\\x%02X");
        } else {
            return false;
        }
        return true;
    });
}

std::string printableText(std::string_view text) {
    return rewritten(text, [](std::string& out, std::string_view sequence, bool valid) {
        const auto c = static_cast<unsigned char>(sequence[0]);
        if (c < 0x20 || c == 0x7F || !valid) {
            out += hexByte(c, "\\x%02X");
            return true;
        }
        return false;
    });
}

std::string quotedJson(std::string_view text) {
    return "\"" + rewritten(text, [](std::string& out, std::string_view sequence, bool valid) {
        const auto c = static_cast<unsigned char>(sequence[0]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += hexByte(c, "\\u%04x");
        } else if (!valid) {
            out += "\xEF\xBF\xBD";
        } else if (const unsigned code = unwritableInYaml(sequence)) {
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\u%04x", code);
            out += escape;
        } else {
            return false;
        }
        return true;
    }) + "\"";
}

std::string htmlText(std::string_view text) {
    return rewritten(text, [](std::string& out, std::string_view sequence, bool valid) {
        const auto c = static_cast<unsigned char>(sequence[0]);
        switch (c) {
        case '&': out += "&amp;"; return true;
        case '<': out += "&lt;"; return true;
        case '>': out += "&gt;"; return true;
        case '"': out += "&quot;"; return true;
        case '\'': out += "&#39;"; return true;
        default: break;
        }
        const bool c1Control = sequence.size() == 2 && c == 0xC2 && static_cast<unsigned char>(sequence[1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || !valid || c1Control) {
            for (const char byte : sequence) {
                out += hexByte(static_cast<unsigned char>(byte), "\\x%02X");
            }
            return true;
        }
        return false;
    });
}

}  // namespace tessaly
