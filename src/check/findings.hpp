// SPDX-License-Identifier: LGPL-2.1-or-later
// What the checking library finds in a text, and the report that holds it:
// the bottom of the library, which every rule includes to say what it found.
#ifndef TESSALY_CHECK_FINDINGS_HPP
#define TESSALY_CHECK_FINDINGS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "src/check/path.hpp"

namespace tessaly {

struct Node;
struct TargetSizes;

/// How much a finding matters.
enum class Severity {
    Error,    ///< libcamera refuses the file, or aborts the camera program
    Warning,  ///< it loads, but a value or block is not used as written
    Note,     ///< it loads as written; the tool's library needs a change first
};

/// "error", "warning" or "note".
const char* severityName(Severity severity);

/// One thing that check found in a text.
struct Finding {
    Severity severity = Severity::Note;  ///< error, warning or note
    std::uint32_t line = 0;    ///< counted from 1; 0: the whole text
    std::uint32_t column = 0;  ///< counted from 1; 0: none
    Path path;                 ///< the member; empty for the whole text
    std::string what;          ///< what is wrong, in the file's terms
    std::string remedy;        ///< what libcamera does about it, and what to do
    bool aborts = false;       ///< libcamera aborts the camera program (an error)

    /// "what; remedy".
    std::string message() const { return remedy.empty() ? what : what + "; " + remedy; }
};

/// The findings of one check, at most kKeptFindings of them in the order of
/// the text, and the count of every finding.
struct Report {
    std::string target;              ///< the target checked for, or "" for a text that is no tuning file
    std::vector<Finding> findings;   ///< the kept findings, in the order of the text
    std::size_t errors = 0;          ///< all the errors, the ones not kept included
    std::size_t warnings = 0;        ///< all the warnings
    std::size_t notes = 0;           ///< all the notes
    bool strictJson = false;         ///< the library, convert and write take the text as it is

    /// libcamera loads the file: no error.
    bool loads() const { return errors == 0; }
    /// The number of findings of a severity, the ones not kept included.
    std::size_t count(Severity severity) const;
    /// The findings that were counted but not kept.
    std::size_t omitted() const { return errors + warnings + notes - findings.size(); }
};

/// On a report with an error (libcamera does not load the file), each
/// warning's remedy starts "if it loaded, ": what libcamera would do with
/// the member once the errors are mended.
void sayIfItLoaded(Report& report);

/// Findings kept per report; the rest are counted.
constexpr std::size_t kKeptFindings = 1000;

/// What libcamera does when a rule fails, which decides the severity.
enum class Reaction {
    Refuse,   ///< it refuses the file: an error
    Abort,    ///< it aborts the camera program: an error
    Default,  ///< it ignores the value and uses its default: a warning
    Loads,    ///< it loads the file, but not as the file means: a warning
    Accepts,  ///< it loads the file as written; the tool's library does not: a note
};

/// The severity of a finding for `reaction`.
Severity severityOf(Reaction reaction);

/// The words of a reaction in a remedy: "libcamera refuses the file", with
/// libcamera's own message `says` in parentheses; "" for Loads and Accepts.
std::string reactionText(Reaction reaction, const char* says = nullptr);

/// The writer of one check's findings: it keeps and counts them in a report.
class Findings {
public:
    /// Writes into `report`; `sizes` are the tables of the target checked
    /// for, or nullptr for a target that libcamera does not know.
    Findings(Report& report, const TargetSizes* sizes) : report_(&report), sizes_(sizes) {}

    /// The tables of the target, or nullptr.
    const TargetSizes* sizes() const { return sizes_; }
    /// The target checked for.
    const std::string& target() const { return report_->target; }
    /// The errors found so far.
    std::size_t errors() const { return report_->errors; }

    /// A finding as it is given.
    void add(Severity severity, std::uint32_t line, std::uint32_t column, Path path, std::string what,
             std::string remedy, bool aborts = false);
    /// A finding at `node` (or `fallback`, when `node` is missing) for
    /// `reaction`: the remedy starts with what libcamera does ("libcamera
    /// refuses the file"), then `hint`.
    void add(Reaction reaction, const Node& node, const Node& fallback, Path path, std::string what,
             const std::string& hint, const char* says = nullptr);

private:
    Report* report_;
    const TargetSizes* sizes_;
};

}  // namespace tessaly

#endif  // TESSALY_CHECK_FINDINGS_HPP
