// SPDX-License-Identifier: LGPL-2.1-or-later
// The ways libcamera reads a value of a tuning file, one function each. A
// read that fails says why, and at which node, so that a finding can name
// the line; none of them knows an algorithm.
#ifndef TESSALY_CHECK_VALUE_READERS_HPP
#define TESSALY_CHECK_VALUE_READERS_HPP

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "src/check/document.hpp"

namespace tessaly {

enum class Reader {
    Number,          // a real number: the whole text through strtod, no range error
    Int32,           // decimal digits with an optional '-'
    Uint8,           // decimal digits, within the type's range
    Uint16,
    Uint32,
    Boolean,         // exactly true or false
    Text,            // any scalar
    Curve,           // a bare number, or x, y pairs with x increasing
    NumberList,      // a list (an object read by its values) of numbers
    RealNumberList,  // a real list of numbers: an object fails
    RealUintList,    // a real list of unsigned integers
    Matrix,          // a real list of exactly 9 numbers
    UintObject,      // an object whose values are unsigned integers; a scalar or missing map is none
};

struct Reading {
    bool ok = false;
    std::string why;              // what is wrong, in the file's terms
    const Node* at = nullptr;     // the node at fault (the value itself, or an entry of it)
    double number = 0;            // Number, Int*, Uint*
    std::size_t count = 0;        // lists: how many entries
};

Reading readAs(Reader reader, const Node& node);

// The entries that libcamera iterates where it wants a list: a list's
// elements, an object's member values; nothing for a scalar or empty node.
const std::vector<Node>& entriesOf(const Node& node);

// The path of the entry `index` of `holder`, which stands at `path`: a
// member by its key in an object, an element in a list.
Path entryPath(const Path& path, const Node& holder, std::size_t index);

// A value as messages quote it: "4096" or "abc" in quotation marks,
// "a list", "an object", "{}", "[]", or "nothing" for a missing member.
std::string shownValue(const Node& node);

// The name of what a reader wants, for messages: "a number", "a curve".
const char* readerWants(Reader reader);

}  // namespace tessaly

#endif  // TESSALY_CHECK_VALUE_READERS_HPP
