// SPDX-License-Identifier: LGPL-2.1-or-later
// The machinery of the algorithm rules: a table of rows, each reading one
// member the way the algorithm does, its limits, and the walker that applies
// a table to a block. The tables themselves are in rules/, one file per
// algorithm. Internal to the library.
#ifndef TESSALY_CHECK_RULE_TABLE_HPP
#define TESSALY_CHECK_RULE_TABLE_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/check/document.hpp"
#include "src/check/findings.hpp"
#include "src/check/path.hpp"
#include "src/check/value_readers.hpp"

namespace tessaly {

// What libcamera does when a member is missing or does not read.
enum class Style : std::uint8_t {
    Default,             // missing or unreadable: the default is used
    Required,            // missing or unreadable: refused
    IfPresent,           // missing: fine; present and unreadable: refused
    Unchecked,           // missing or unreadable: aborts
    IfPresentUnchecked,  // missing: fine; present and unreadable: aborts
    DefaultLogged,       // missing or unreadable: the default is used, and libcamera logs `says`
};

// A check of a value that did read; each has its row in rule_table.cpp.
enum class Limit : std::uint8_t {
    None,
    AboveZero,        // > 0 (NaN passes, as libcamera's check is "<= 0 refuses")
    AboveOne,         // > 1
    AtLeastZero,      // >= 0
    Slope,            // 0 <= x < 1
    DpcStrength,      // 0, 1 or 2
    DiffPower,        // below 16, or libcamera aborts
    EvenCount,        // pairs of values, or libcamera aborts
    MeteringWeights,  // the target's AGC zones
    AlscTable,        // the target's lens-shading grid
    CacLut,           // the target's CAC grid
};

// How libcamera reads a member, as the output of a conversion types it.
enum class ScalarKind : std::uint8_t {
    None,     // not a scalar: a curve, a list, a matrix, an object
    Number,   // a real number
    Integer,  // an integer of some width
    Boolean,  // true or false
    Text,     // any scalar as text
};

// The kind of scalar that `reader` reads.
ScalarKind scalarKind(Reader reader);
// The kind of the entries that `reader` reads in a list (a curve's, a
// matrix's): None for a reader of a scalar.
ScalarKind entryKind(Reader reader);

struct Scope;
using RuleCheck = void (*)(const Scope&);

struct Rule {
    // Within: no check; says where a named rule applies a table, for kindOf.
    // Reads: no check; a member that a named rule reads, with `reader`.
    enum class Op : std::uint8_t { Value, Each, Check, Within, Reads };
    Op op;
    const char* key;
    Reader reader;
    Style style;
    Limit limit;
    const char* hint;                // what to write instead
    const char* says;                // libcamera's own message, where it has one; "{}" stands for `key`
    const std::vector<Rule>* each;   // Op::Each: the rules of every entry of the member; Op::Within: the table
    RuleCheck check;                 // Op::Check
    std::uint8_t levels;             // Op::Within: the entry steps between `key` and the table's members

    // How the row reads its member: None for a row that reads no scalar.
    ScalarKind kind() const { return op == Op::Value || op == Op::Reads ? scalarKind(reader) : ScalarKind::None; }
    // How it reads the entries of its member: None for a scalar or no row.
    ScalarKind entries() const { return op == Op::Value || op == Op::Reads ? entryKind(reader) : ScalarKind::None; }
};

using Table = std::vector<Rule>;

// A row that reads the member `key` with `reader`.
inline Rule value(const char* key, Reader reader, Style style, const char* hint, Limit limit = Limit::None,
                  const char* says = nullptr) {
    return Rule{Rule::Op::Value, key, reader, style, limit, hint, says, nullptr, nullptr, 0};
}
// A row that applies `table` to every entry of the member `key`.
inline Rule each(const char* key, const Table& table) {
    return Rule{Rule::Op::Each, key, Reader::Text, Style::Default, Limit::None, "", nullptr, &table, nullptr, 0};
}
// A rule that ties members together, as a named function.
inline Rule named(RuleCheck check) {
    return Rule{Rule::Op::Check, "", Reader::Text, Style::Default, Limit::None, "", nullptr, nullptr, check, 0};
}
// Where a named rule applies `table`: to the entries of the member `key`
// ("" for the holder itself), `levels` steps of entries below it.
inline Rule within(const char* key, std::uint8_t levels, const Table& table) {
    return Rule{Rule::Op::Within, key, Reader::Text, Style::Default, Limit::None, "", nullptr, &table, nullptr,
                levels};
}
// The member `key` that a named rule reads with `reader`, for kindOf.
inline Rule reads(const char* key, Reader reader) {
    return Rule{Rule::Op::Reads, key, reader, Style::Default, Limit::None, "", nullptr, nullptr, nullptr, 0};
}
// Members with a default: a value that does not read is ignored.
inline Rule number(const char* key) {
    return value(key, Reader::Number, Style::Default, "write a number");
}
// The example that the hint gives fits the member's reader: a level for
// the 16-bit members, a count or a switch for the others.
inline Rule integer(const char* key, Reader reader) {
    return value(key, reader, Style::Default,
                 reader == Reader::Uint16 ? "write digits only, such as 4000" : "write digits only, such as 1");
}

// What a rule is about: the block, or a mode, channel or entry of it.
struct Scope {
    const Node& holder;
    Path path;
    Findings& out;

    // The path of `at`, the member `key` of the holder or an entry of it.
    Path pathOf(const char* key, const Node& at) const;
    // A finding at `at`, the member `key` (or the holder itself for "").
    void fault(Reaction reaction, const char* key, const Node& at, std::string what, const std::string& hint,
               const char* says = nullptr) const;
};

// Applies every row of `table` to the scope's holder.
void applyTable(const Table& table, const Scope& scope);

// How the rows of `table` read the member at `steps` (member keys, and an
// index or a name for each entry of a list or of modes), from `first` on:
// None when no row reads it as a scalar. An entry of a list that a row
// reads (a curve's, a matrix's) has the kind of the list's entries.
ScalarKind kindOf(const Table& table, const std::vector<std::string>& steps, std::size_t first = 0);

// A member that the rows of a table read: the keys down to it ("" for each
// entry on the way), and the kind of its scalars, the member's own or, with
// `entries`, those of its entries.
struct MemberRead {
    std::vector<std::string> steps;
    ScalarKind kind;
    bool entries;
};

// Every member that the rows of `table` read, below the keys `down`.
void listMembers(const Table& table, const std::vector<std::string>& down, std::vector<MemberRead>& out);

// The fault of a table of `count` entries against the target's size for
// `limit` (MeteringWeights, AlscTable or CacLut), or "" when it fits or the
// target is unknown.
std::string countFault(Limit limit, std::size_t count, const Findings& out);

}  // namespace tessaly

#endif  // TESSALY_CHECK_RULE_TABLE_HPP
