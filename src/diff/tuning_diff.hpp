// SPDX-License-Identifier: LGPL-2.1-or-later
// The diff library: what changes between two tuning files, for libcamera.
// It compares the two trees as libcamera reads them (the checking library's
// Document), block by block and member by member, and gives the changes as
// data in the algorithms' own words. It never prints and never exits; the
// tool, the Python module and the report word what it finds
// (diff_text.hpp has the lines and the JSON that they share).
#ifndef TESSALY_DIFF_TUNING_DIFF_HPP
#define TESSALY_DIFF_TUNING_DIFF_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/check/tuning_check.hpp"

namespace tessaly {

/// How two files are compared.
struct DiffOptions {
    /// Two numbers are equal when they differ by at most this fraction of
    /// the larger magnitude (0: only equal numbers; 0.01: within 1 %).
    double tolerance = 0;
};

/// What kind of change one Change is.
enum class ChangeKind : std::uint8_t {
    Added,      ///< a block or member that only the second file has
    Removed,    ///< a block or member that only the first file has
    Changed,    ///< a value: `before` and `after`
    Table,      ///< a list of numbers of the same size in both: `table` summarises it
    Reordered,  ///< an order that libcamera reads: blocks, or the default (first) mode
};

/// "added", "removed", "changed", "table" or "reordered".
const char* changeKindName(ChangeKind kind);

/// A table of numbers compared value by value.
struct TableChange {
    std::size_t values = 0;   ///< the values compared
    std::size_t changed = 0;  ///< the values that differ (beyond the tolerance)
    double largest = 0;       ///< the change of largest magnitude, second minus first
    std::size_t index = 0;    ///< where it is, counted from 0, row by row
    int width = 0;            ///< the table's columns when it is a grid; 0 for a plain list
    int height = 0;           ///< its rows
    /// The columns of the grid of one file that was resampled to the other's
    /// size before the comparison (a vc4 lens-shading table against a pisp
    /// one); 0 when none was.
    int resampledWidth = 0;
    int resampledHeight = 0;  ///< its rows; 0 when none was resampled
    bool resampledFirst = false;  ///< the first file's grid was resampled (else the second's)
};

/// One change from the first file to the second.
struct Change {
    ChangeKind kind = ChangeKind::Changed;  ///< what changed
    std::string block;   ///< the algorithm, "rpi.alsc"; "" for the file itself (layout, target, version)
    std::string member;  ///< within the block, "calibrations_Cr ct 5000"; "" for the whole block
    std::string before;  ///< the first file's value as shown ("0.2", "\"UPPER\"", "an object"); "" when it has none
    std::string after;   ///< the second file's value
    std::string effect;  ///< Reordered: what the new order does, for libcamera
    std::uint32_t lineBefore = 0;  ///< where it is in the first file, counted from 1; 0: not there
    std::uint32_t lineAfter = 0;   ///< in the second file
    std::optional<TableChange> table;  ///< Table: the summary
};

/// Changes kept per comparison; the rest are counted.
constexpr std::size_t kKeptChanges = 1000;

/// The changes from one file to another.
struct Diff {
    std::vector<Change> changes;     ///< the kept changes: file level, then block by block
    std::size_t count = 0;           ///< all the changes, the ones not kept included
    std::vector<std::string> notes;  ///< how the files were compared, where it is not plain (resampling)

    /// libcamera reads the two files alike.
    bool same() const { return count == 0; }
    /// The changes that were counted but not kept.
    std::size_t omitted() const { return count - changes.size(); }
};

/// Why libcamera cannot read `document` at all (a syntax error, a repeated
/// key), as check finds it, each with its line; empty when it reads.
std::vector<Finding> readFaults(const Document& document);

/// The changes from `before` to `after`. Both must read (readFaults()
/// empty); a file that does not read compares as an empty one.
Diff diff(const Document& before, const Document& after, const DiffOptions& options = {});

}  // namespace tessaly

#endif  // TESSALY_DIFF_TUNING_DIFF_HPP
