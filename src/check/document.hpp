// SPDX-License-Identifier: LGPL-2.1-or-later
// A tuning text as libcamera's YAML reader sees it: a tree of scalars (kept
// as text), lists, objects and empty nodes, each with its place in the text.
// The text is read once with libyaml, the library that libcamera uses, so
// what libcamera accepts and refuses is libyaml's by construction.
#ifndef TESSALY_CHECK_DOCUMENT_HPP
#define TESSALY_CHECK_DOCUMENT_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/check/path.hpp"

namespace tessaly {

// One node of the tree. `{}`, `[]` and a missing member are all Empty, as
// libcamera makes them; `written` keeps what the text held, for messages.
struct Node {
    enum class Kind : std::uint8_t { Scalar, List, Object, Empty };
    enum class Written : std::uint8_t { Scalar, QuotedScalar, List, Object, EmptyList, EmptyObject, Missing };

    Kind kind = Kind::Empty;
    Written written = Written::Missing;
    std::uint32_t line = 0;     // where the value starts, counted from 1 (0: missing)
    std::uint32_t column = 0;   // counted from 1
    std::uint32_t keyLine = 0;  // an object's member: where its key starts
    std::uint32_t keyColumn = 0;
    std::string_view text;      // a scalar's text, after quotes and escapes
    std::string_view key;       // an object's member: its key
    std::vector<Node> children; // list elements, or object members in file order

    bool isScalar() const { return kind == Kind::Scalar; }
    bool isObject() const { return kind == Kind::Object; }
    bool isList() const { return kind == Kind::List; }
    bool isEmpty() const { return kind == Kind::Empty; }
    bool exists() const { return written != Written::Missing; }

    // The first member named `name`, or the missing node. A lookup in
    // anything but an object finds nothing, as in libcamera.
    const Node& operator[](std::string_view name) const;
    // Whether an object has a member `name` (whatever its value).
    bool has(std::string_view name) const { return (*this)[name].exists(); }
    // The line of the member's key, or of the value where it has none.
    std::uint32_t memberLine() const { return keyLine != 0 ? keyLine : line; }
    std::uint32_t memberColumn() const { return keyLine != 0 ? keyColumn : column; }

    // The node that every failed lookup returns.
    static const Node& missing();
};

// A key that appears twice in one object.
struct RepeatedKey {
    Path path;                // the repeated member
    std::string_view key;
    std::uint32_t firstLine;  // the member seen first
    std::uint32_t line;       // the repeated one
    std::uint32_t column;
};

// Why libcamera cannot read the text at all.
struct ReadFault {
    std::uint32_t line = 0;  // counted from 1; 0: the whole text
    std::uint32_t column = 0;
    std::string problem;     // libyaml's words, or the parser's limit
    enum class Kind { Syntax, TooLong, Alias, KeyNotScalar, TooDeep, Empty, SecondDocument } kind = Kind::Syntax;
};

// libcamera's reader refuses a list or an object of more entries.
constexpr std::size_t kMaxEntries = 1999;

// libcamera's reader descends one call per list or object and has no limit
// of its own: with an 8 MiB stack its debug build loads 5,437 levels and
// crashes at 6,000. The checker reads 2,000 levels and no deeper.
constexpr std::size_t kMaxDepth = 2000;

// The text read as libcamera reads it. `root` is the missing node when the
// text cannot be read; `fault` says why.
class YamlTree {
public:
    explicit YamlTree(std::string_view text);
    YamlTree(const YamlTree&) = delete;
    YamlTree& operator=(const YamlTree&) = delete;

    const Node& root() const { return root_; }
    // The same, to be changed: the typed text's writer gives each node its
    // place in that text, so that the tree is the typed text's without
    // reading it again.
    Node& root() { return root_; }
    const std::optional<ReadFault>& fault() const { return fault_; }
    // Repeated keys, in the order met; libcamera refuses the file at the first.
    const std::vector<RepeatedKey>& repeatedKeys() const { return repeated_; }
    // How many were found, the ones not kept included.
    std::size_t repeatedKeyCount() const { return repeatedCount_; }

private:
    class Builder;
    Node root_;
    std::optional<ReadFault> fault_;
    std::vector<RepeatedKey> repeated_;
    std::size_t repeatedCount_ = 0;
    std::vector<std::string> arena_;  // the scalars' and keys' text
};

}  // namespace tessaly

#endif  // TESSALY_CHECK_DOCUMENT_HPP
