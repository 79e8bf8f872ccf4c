// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/value_readers.hpp"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "src/check/safe_text.hpp"

namespace tessaly {

namespace {

// libcamera's curves drop a point whose x is not above the last one by more.
constexpr double kCurveEpsilon = 1e-6;
constexpr std::size_t kMatrixEntries = 9;

// strtod in the "C" locale, whatever the process's locale is.
double strtodC(const char* text, char** end) {
    // The locale object is made on the first call and kept for the life of the process, so later
    // calls pay only for the conversion. In a process locale with a decimal comma, plain strtod
    // would stop at the point of "1.5".
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, end, cLocale);
}

// The result keeps a pointer to `at`, not a copy, so the node must outlive the Reading.
Reading failed(const Node& at, std::string why) {
    Reading reading;
    reading.at = &at;
    reading.why = std::move(why);
    return reading;
}

// Scalar readers fill `number` and list or curve readers fill `count`; the one that does not apply
// stays 0.
Reading succeeded(const Node& at, double number = 0, std::size_t count = 0) {
    Reading reading;
    reading.ok = true;
    reading.at = &at;
    reading.number = number;
    reading.count = count;
    return reading;
}

std::string missingOr(const Node& node, const char* wants) {
    return node.exists() ? shownValue(node) + " is not " + wants : std::string("it is missing");
}

Reading readNumber(const Node& node) {
    // Empty text has to be refused here: strtod would convert nothing and leave `end` on the
    // terminating NUL, so the test below would accept it as 0.
    if (!node.isScalar() || node.text.empty()) {
        return failed(node, missingOr(node, "a number"));
    }
    // strtod needs a NUL-terminated text (short ones stay in the string's
    // own buffer). libcamera's own check is the NUL: a text with a NUL in it
    // reads up to there.
    const std::string copy(node.text);
    const char* text = copy.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an ERANGE left by an earlier call
    // would refuse a good number.
    errno = 0;
    const double value = strtodC(text, &end);
    // Text left over after the number fails: "1.5x" stops at the x, and "abc" stops at its first
    // letter.
    if (*end != '\0') {
        return failed(node, shownValue(node) + " is not a number");
    }
    // Both ends of the range land here: "1e400" overflows and "1e-400" underflows.
    if (errno == ERANGE) {
        return failed(node, shownValue(node) + " is beyond the range of a number");
    }
    return succeeded(node, value);
}

// std::from_chars takes no leading blank and no plus sign, and no minus for an unsigned T, so " 5"
// and "+5" fail. "5.0" fails as well, because parsing stops at the point. A double holds every
// 32-bit integer exactly, so the cast loses nothing.
template <typename T>
Reading readInteger(const Node& node, const char* wants) {
    if (!node.isScalar()) {
        return failed(node, missingOr(node, wants));
    }
    T value{};
    const char* begin = node.text.data();
    const char* end = begin + node.text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // Both tests are needed: for "300" as a uint8 the parser consumes all the digits, so `ptr`
    // equals `end` and only `ec` tells of the overflow.
    if (ptr != end || ec != std::errc() || node.text.empty()) {
        return failed(node, shownValue(node) + " is not " + wants);
    }
    return succeeded(node, static_cast<double>(value));
}

// A single number counts as a curve of one point. Otherwise the entries are a flat run of x, y
// pairs: [0, 1, 10, 2] is the points (0, 1) and (10, 2), and gives a count of 2.
Reading readCurve(const Node& node) {
    if (node.isScalar()) {
        Reading y = readNumber(node);
        return y.ok ? succeeded(node, 0, 1) : failed(node, shownValue(node) + " is not a curve: neither a number nor x, y pairs");
    }
    const std::vector<Node>& entries = entriesOf(node);
    if (entries.empty()) {
        return failed(node, node.exists() ? shownValue(node) + " is no curve: it has no points" : "it is missing");
    }
    if (entries.size() % 2 != 0) {
        return failed(node, "an odd number of values (" + std::to_string(entries.size()) + "), where a curve has x, y pairs");
    }
    bool first = true;
    double last = 0;
    for (std::size_t i = 0; i < entries.size(); i += 2) {
        const Reading x = readNumber(entries[i]);
        if (!x.ok) {
            return failed(entries[i], "x of point " + std::to_string(i / 2 + 1) + ": " + x.why);
        }
        const Reading y = readNumber(entries[i + 1]);
        if (!y.ok) {
            return failed(entries[i + 1], "y of point " + std::to_string(i / 2 + 1) + ": " + y.why);
        }
        // After x = 1, an x of 1.0000005 is refused and 1.00001 passes. The comparison is negated
        // so that a NaN, which strtod can return and which compares false with everything, is
        // refused here too.
        if (!first && !(last + kCurveEpsilon < x.number)) {
            return failed(entries[i], "x " + shownValue(entries[i]) + " of point " + std::to_string(i / 2 + 1) +
                                          " does not increase on the point before it");
        }
        first = false;
        last = x.number;
    }
    return succeeded(node, 0, entries.size() / 2);
}

// Whether a scalar is a plain decimal that strtod reads whole, within the
// range of a double: an optional sign, at most 40 digits with at most one
// point, no exponent. Most table entries are such; the others go through
// strtod.
bool isPlainDecimal(std::string_view text) {
    constexpr std::size_t kMaxPlainLength = 40;  // keeps the value above 1e-40 and below 1e40
    std::size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() - i == 0 || text.size() > kMaxPlainLength) {
        return false;
    }
    bool digit = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A sign or a point alone, as in "-" or "-.", is no number.
    return digit;
}

// With `real`, anything but a list fails. Without it, an object's members are read like entries,
// and a scalar or a missing node has no entries and succeeds with a count of 0. The first bad
// entry ends the reading and becomes its `at`.
Reading readList(const Node& node, Reader entry, bool real) {
    if (real && !node.isList()) {
        return failed(node, node.exists() ? shownValue(node) + " is not a list" : "it is missing");
    }
    const std::vector<Node>& entries = entriesOf(node);
    for (const Node& value : entries) {
        // Only the count is returned, so an entry known to be readable needs neither the string
        // copy nor the conversion in readNumber.
        if (entry == Reader::Number && value.isScalar() && isPlainDecimal(value.text)) {
            continue;
        }
        const Reading reading = readAs(entry, value);
        if (!reading.ok) {
            return failed(value, reading.why);
        }
    }
    return succeeded(node, 0, entries.size());
}

}  // namespace

// The shared empty vector lets a node without entries return a reference too. For a list or an
// object the reference is into the node and lasts no longer than it.
const std::vector<Node>& entriesOf(const Node& node) {
    static const std::vector<Node> none;
    return node.isList() || node.isObject() ? node.children : none;
}

// For an object, `index` must be below the number of children; it is not checked here.
Path entryPath(const Path& path, const Node& holder, std::size_t index) {
    return holder.isObject() ? path.member(holder.children[index].key) : path.element(index);
}

std::string shownValue(const Node& node) {
    switch (node.written) {
    case Node::Written::Scalar:
    case Node::Written::QuotedScalar:
        return "\"" + escapedText(node.text) + "\"";
    case Node::Written::List:
        return "a list";
    case Node::Written::Object:
        return "an object";
    case Node::Written::EmptyList:
        return "[]";
    case Node::Written::EmptyObject:
        return "{}";
    case Node::Written::Missing:
        break;
    }
    return "nothing";
}

// The words are made to follow "is not " in a message, as readInteger uses them.
const char* readerWants(Reader reader) {
    switch (reader) {
    case Reader::Number:
        return "a number";
    case Reader::Int32:
        return "an integer";
    case Reader::Uint8:
        return "an integer from 0 to 255";
    case Reader::Uint16:
        return "an integer from 0 to 65535";
    case Reader::Uint32:
        return "an integer from 0 to 4294967295";
    case Reader::Boolean:
        return "true or false";
    case Reader::Text:
        return "text";
    case Reader::Curve:
        return "a curve";
    case Reader::NumberList:
    case Reader::RealNumberList:
        return "a list of numbers";
    case Reader::RealUintList:
        return "a list of unsigned integers";
    case Reader::Matrix:
        return "a list of 9 numbers";
    case Reader::UintObject:
        return "an object of unsigned integers";
    }
    return "";
}

// readList calls back into this function for its entries, but only with Number or Uint32, so the
// recursion ends after one level.
Reading readAs(Reader reader, const Node& node) {
    switch (reader) {
    case Reader::Number:
        return readNumber(node);
    case Reader::Int32:
        return readInteger<std::int32_t>(node, readerWants(reader));
    case Reader::Uint8:
        return readInteger<std::uint8_t>(node, readerWants(reader));
    case Reader::Uint16:
        return readInteger<std::uint16_t>(node, readerWants(reader));
    case Reader::Uint32:
        return readInteger<std::uint32_t>(node, readerWants(reader));
    case Reader::Boolean:
        // The match is exact, so "True", "yes" and "1" fail.
        if (node.isScalar() && (node.text == "true" || node.text == "false")) {
            return succeeded(node, node.text == "true" ? 1 : 0);
        }
        return failed(node, missingOr(node, "true or false"));
    case Reader::Text:
        return node.isScalar() ? succeeded(node) : failed(node, missingOr(node, "text"));
    case Reader::Curve:
        return readCurve(node);
    case Reader::NumberList:
        return readList(node, Reader::Number, false);
    case Reader::RealNumberList:
        return readList(node, Reader::Number, true);
    case Reader::RealUintList:
        return readList(node, Reader::Uint32, true);
    case Reader::Matrix: {
        Reading list = readList(node, Reader::Number, true);
        // An unreadable entry is reported before a wrong count: eight values with a bad one among
        // them name that entry, while eight good ones name the whole list.
        if (list.ok && list.count != kMatrixEntries) {
            return failed(node, std::to_string(list.count) + " values, where a matrix has 9");
        }
        return list;
    }
    case Reader::UintObject:
        // A scalar or a missing node succeeds with a count of 0, as if it were an object without
        // members.
        if (!node.isObject() && !node.isList()) {
            return succeeded(node);
        }
        return readList(node, Reader::Uint32, false);
    }
    return failed(node, "");
}

}  // namespace tessaly
