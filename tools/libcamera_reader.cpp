// SPDX-License-Identifier: LGPL-2.1-or-later
#include "libcamera_reader.hpp"

#include <cstdio>

#include "tuning/tuning_tree.hpp"

namespace tessaly {

// A linear search in text order, so of repeated keys the first one wins. The pointer leads into
// members and is good only until that vector changes.
const JsonMember* JsonValue::find(const std::string& key) const {
    for (const JsonMember& member : members) {
        if (member.key == key) {
            return &member;
        }
    }
    return nullptr;
}

// A key is a plain word when it is not empty, does not start with a digit and has only ASCII
// letters, digits and underscores. So ct under "a" gives a.ct, while rpi.agc gives a."rpi.agc",
// where the quotes keep the dot in the key apart from the dots of the path. With an empty parent
// there is no leading dot.
std::string memberPath(const std::string& parent, const std::string& key) {
    bool word = !key.empty() && !(key[0] >= '0' && key[0] <= '9');
    for (const char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        word = word && plain;
    }
    std::string shown;
    if (word) {
        shown = key;
    } else {
        shown = "\"";
        for (const char c : key) {
            if (c == '"' || c == '\\') {
                shown += '\\';
            }
            shown += c;
        }
        shown += '"';
    }
    return parent.empty() ? shown : parent + "." + shown;
}

std::string nestedTooDeep() {
    return "nested " + Ovelin::tuning::beyondNestingLimit();
}

std::string shownValue(const JsonValue& value) {
    if (value.kind == JsonValue::Kind::Array) {
        return "an array";
    }
    if (value.kind == JsonValue::Kind::Object) {
        return "an object";
    }
    return "\"" + value.text + "\"";
}

std::string elementPath(const std::string& parent, std::size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

namespace {

// Thrown by Reader::fail() and caught in readLibcameraJson(), which copies its fields into the
// result; it does not leave this file.
struct ReadError {
    unsigned long line;
    std::string message;
    bool tooDeep;
};

// A recursive descent parser over one text. at_ is the next unread character; value(), string()
// and number() start on the first character of their item and leave at_ just behind its last. Only
// skipBlanks() advances line_, which is enough because string() refuses a raw line break. Any
// error leaves through fail(), so no method returns a half-read value.
class Reader {
public:
    Reader(const std::string& text, LibcameraJson& result) : text_(text), result_(result) {
        // A UTF-8 byte order mark at the start is skipped, since it would otherwise be taken for
        // the start of a value.
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            at_ = 3;
        }
    }

    JsonValue document() {
        skipBlanks();
        if (at_ >= text_.size()) {
            fail("the text is empty");
        }
        JsonValue root = value("", 0);
        skipBlanks();
        if (at_ < text_.size()) {
            fail("text after the end of the JSON value");
        }
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& message, bool tooDeep = false) const {
        throw ReadError{line_, message, tooDeep};
    }

    void skipBlanks() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++at_;
        }
    }

    // Returns '\0' at the end of the text, which matches no character that the grammar looks for.
    // Where the message should tell the end from a wrong character, the callers compare at_ with
    // the size.
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    JsonValue value(const std::string& path, int depth) {
        JsonValue result;
        result.line = line_;
        const char c = peek();
        if (c == '{' || c == '[') {
            // depth counts the arrays and objects around this value. The test comes before the
            // descent, so the recursion, and with it the stack, stays bounded by the library's
            // limit however deep the text nests.
            if (depth + 1 > Ovelin::tuning::kMaxNestingDepth) {
                fail(nestedTooDeep(), true);
            }
            if (c == '{') {
                object(result, path, depth + 1);
            } else {
                array(result, path, depth + 1);
            }
        } else if (c == '"') {
            result.kind = JsonValue::Kind::String;
            result.text = string();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            result.kind = JsonValue::Kind::Number;
            result.text = number();
        } else {
            result.kind = JsonValue::Kind::Word;
            // Only the word itself is matched. For "nullx" the value is null, and the x is then
            // refused by whoever expects a comma, a bracket or the end of the text.
            for (const char* word : {"true", "false", "null"}) {
                if (text_.compare(at_, std::char_traits<char>::length(word), word) == 0) {
                    result.text = word;
                    at_ += result.text.size();
                    return result;
                }
            }
            fail(at_ >= text_.size() ? "the text ends where a value should be" : "a value was expected here");
        }
        return result;
    }

    // After the opening bracket: blanks, then either the closing bracket or
    // the next item. A comma right before the closing bracket is the
    // trailing comma that libcamera accepts.
    bool closes(char bracket, const std::string& path, unsigned long commaLine, bool afterComma) {
        skipBlanks();
        if (peek() != bracket) {
            return false;
        }
        // afterComma is false on the first pass, so "[]" closes without a report, while "[1,]"
        // arrives here with true and is recorded. "[,]" does not close here: the comma goes to
        // value(), which refuses it.
        if (afterComma) {
            result_.trailingCommas.push_back({path, commaLine});
        }
        ++at_;
        return true;
    }

    // After an item: a comma, whose line is kept, or the closing bracket.
    bool afterItem(char bracket, const char* container, unsigned long& commaLine) {
        skipBlanks();
        if (peek() == ',') {
            // Kept now because the blanks after the comma may hold line breaks, and by then line_
            // has moved on.
            commaLine = line_;
            ++at_;
            return true;
        }
        // The closing bracket is only checked here, not consumed. The next closes() call steps
        // over it, with afterComma false.
        if (peek() != bracket) {
            fail(at_ >= text_.size() ? std::string("the text ends inside ") + container
                                     : std::string("',' or '") + bracket + "' was expected");
        }
        return false;
    }

    void object(JsonValue& result, const std::string& path, int depth) {
        result.kind = JsonValue::Kind::Object;
        ++at_;
        unsigned long commaLine = 0;
        bool afterComma = false;
        while (!closes('}', path, commaLine, afterComma)) {
            if (peek() != '"') {
                fail(at_ >= text_.size() ? "the text ends inside an object" : "a key in quotation marks was expected");
            }
            JsonMember member;
            // Taken before the key and the blanks after it are read, as the value may start on a
            // later line.
            member.line = line_;
            member.key = string();
            skipBlanks();
            if (peek() != ':') {
                fail("':' was expected after the key");
            }
            ++at_;
            skipBlanks();
            const std::string childPath = memberPath(path, member.key);
            if (const JsonMember* earlier = result.find(member.key)) {
                result_.duplicates.push_back({childPath, member.key, earlier->line, member.line});
            }
            member.value = value(childPath, depth);
            result.members.push_back(std::move(member));
            afterComma = afterItem('}', "an object", commaLine);
        }
    }

    void array(JsonValue& result, const std::string& path, int depth) {
        result.kind = JsonValue::Kind::Array;
        ++at_;
        unsigned long commaLine = 0;
        bool afterComma = false;
        while (!closes(']', path, commaLine, afterComma)) {
            // The size before the push is the index of the new element, so the first one gets the
            // path "[0]".
            result.elements.push_back(value(elementPath(path, result.elements.size()), depth));
            afterComma = afterItem(']', "an array", commaLine);
        }
    }

    // Reads exactly four digits and leaves at_ behind them. "00e9" gives 0xE9, each digit shifting
    // the earlier ones up by four bits.
    unsigned hexDigits() {
        if (at_ + 4 > text_.size()) {
            fail("a \\u escape needs four hexadecimal digits");
        }
        unsigned code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text_[at_++];
            code <<= 4U;
            if (c >= '0' && c <= '9') {
                code |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                code |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                code |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail("a \\u escape needs four hexadecimal digits");
            }
        }
        return code;
    }

    // Writes a code point as one to four bytes, with six bits in each byte after the first. 0xE9
    // becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
    static void appendUtf8(std::string& out, unsigned code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0U | (code >> 6U));
            out += static_cast<char>(0x80U | (code & 0x3FU));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0U | (code >> 12U));
            out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
            out += static_cast<char>(0x80U | (code & 0x3FU));
        } else {
            out += static_cast<char>(0xF0U | (code >> 18U));
            out += static_cast<char>(0x80U | ((code >> 12U) & 0x3FU));
            out += static_cast<char>(0x80U | ((code >> 6U) & 0x3FU));
            out += static_cast<char>(0x80U | (code & 0x3FU));
        }
    }

    // The decoded content of the string that starts at the quotation mark.
    std::string string() {
        std::string out;
        for (++at_; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return out;
            }
            // Compared as unsigned, or the bytes of UTF-8 characters would count as control
            // characters where char is signed.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail(c == '\n' ? "the string does not end on its line" : "a control character inside a string");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character of the text ends the loop and reaches the failure
            // below it.
            if (++at_ >= text_.size()) {
                break;
            }
            switch (text_[at_]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                ++at_;
                unsigned code = hexDigits();
                if (code >= 0xD800 && code < 0xDC00 && text_.compare(at_, 2, "\\u") == 0) {
                    at_ += 2;
                    const unsigned low = hexDigits();
                    if (low >= 0xDC00 && low < 0xE000) {
                        code = 0x10000 + ((code - 0xD800) << 10U) + (low - 0xDC00);
                    } else {
                        // The second escape is not a low surrogate, so the two do not combine: the
                        // first code is written by itself and the second takes its place for the
                        // append below.
                        appendUtf8(out, code);
                        code = low;
                    }
                }
                appendUtf8(out, code);
                // hexDigits() stopped behind the last digit; one step back lets the loop's own
                // increment land on the next unread character.
                --at_;
                break;
            }
            default:
                fail("an unknown escape in a string");
            }
        }
        fail("the text ends inside a string");
    }

    // Follows the JSON grammar for numbers and returns the characters as written, with no
    // conversion, so no precision is lost and no range applies.
    std::string number() {
        const std::size_t start = at_;
        auto digits = [&] {
            const std::size_t first = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
            if (at_ == first) {
                fail("a digit was expected in the number");
            }
        };
        if (peek() == '-') {
            ++at_;
        }
        // A leading zero stands alone. In "012" the number ends after the 0, and the caller then
        // fails on the 1.
        if (peek() == '0') {
            ++at_;
        } else {
            digits();
        }
        if (peek() == '.') {
            ++at_;
            digits();
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') {
                ++at_;
            }
            digits();
        }
        return text_.substr(start, at_ - start);
    }

    // References, so the text and the result must outlive the reader; readLibcameraJson() uses it
    // within a single expression.
    const std::string& text_;
    LibcameraJson& result_;
    std::size_t at_ = 0;
    unsigned long line_ = 1;
};

}  // namespace

LibcameraJson readLibcameraJson(const std::string& text) {
    LibcameraJson result;
    try {
        result.root = Reader(text, result).document();
    } catch (const ReadError& e) {
        // Only the root is dropped on an error. Repeated keys and trailing commas recorded before
        // the fault stay in the result, so callers should test root, not those lists, to learn
        // whether the text was read.
        result.root.reset();
        result.errorLine = e.line;
        result.error = e.message;
        result.tooDeep = e.tooDeep;
    }
    return result;
}

}  // namespace tessaly
