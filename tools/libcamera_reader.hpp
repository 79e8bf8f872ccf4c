// SPDX-License-Identifier: LGPL-2.1-or-later
// A JSON reader that accepts what libcamera's tuning-file reader accepts:
// strict JSON, plus a trailing comma before "]" or "}". It keeps the line of
// every value and member, keeps every member of an object even when a key
// repeats, and reports repeated keys and trailing commas with their lines.
#ifndef TESSALY_LIBCAMERA_READER_HPP
#define TESSALY_LIBCAMERA_READER_HPP

#include <optional>
#include <string>
#include <vector>

namespace tessaly {

struct JsonMember;

// One JSON value. Scalars keep their text: the decoded content of a string,
// or a number or word as written, since libcamera treats 4096 and "4096"
// alike.
struct JsonValue {
    enum class Kind { Object, Array, String, Number, Word };
    Kind kind = Kind::Word;
    std::string text;                // scalars only
    unsigned long line = 0;          // where the value starts, counted from 1
    std::vector<JsonMember> members; // objects, in the order of the text
    std::vector<JsonValue> elements; // arrays

    bool isScalar() const { return kind != Kind::Object && kind != Kind::Array; }
    // The first member named `key`, or nullptr.
    const JsonMember* find(const std::string& key) const;
};

struct JsonMember {
    std::string key;
    unsigned long line = 0;  // the line of the key
    JsonValue value;
};

struct DuplicateKey {
    std::string path;         // the readable path of the repeated member
    std::string key;
    unsigned long firstLine;  // the member seen first
    unsigned long line;       // the repeated one
};

struct TrailingComma {
    std::string path;    // the array or object that it ends
    unsigned long line;  // the line of the comma
};

struct LibcameraJson {
    std::optional<JsonValue> root;  // nothing when the text cannot be read
    unsigned long errorLine = 0;    // then: where, and why
    std::string error;
    bool tooDeep = false;           // the error is the nesting limit
    std::vector<DuplicateKey> duplicates;
    std::vector<TrailingComma> trailingCommas;
};

// Reads `text`. Arrays and objects may nest as deep as the tool's library
// accepts; deeper text is refused without descending further.
LibcameraJson readLibcameraJson(const std::string& text);

// What the tool says of a text whose arrays and objects nest deeper than
// the library accepts: "nested deeper than 512 arrays and objects".
std::string nestedTooDeep();

// A value as messages quote it: "4096" or "abc" in quotation marks, or
// "an array", "an object".
std::string shownValue(const JsonValue& value);

// Readable paths: `algorithms[7]."rpi.agc".channels[0].weights`. A key that
// is a plain word is written bare, any other in quotation marks.
std::string memberPath(const std::string& parent, const std::string& key);
std::string elementPath(const std::string& parent, std::size_t index);

}  // namespace tessaly

#endif  // TESSALY_LIBCAMERA_READER_HPP
