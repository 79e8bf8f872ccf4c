// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/findings.hpp"

#include "src/check/document.hpp"

namespace tessaly {

// Writes findings into a report and derives their severity and remedy words from what libcamera
// does. The longer Findings::add builds the remedy and the place, then hands over to the shorter
// one, which counts every finding but keeps only the first kKeptFindings. sayIfItLoaded looks at
// the final error count and adds its prefix on each call, so it belongs once, after the last
// finding.
const char* severityName(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    return "";
}

Severity severityOf(Reaction reaction) {
    switch (reaction) {
    case Reaction::Refuse:
    case Reaction::Abort:
        return Severity::Error;
    case Reaction::Default:
    case Reaction::Loads:
        return Severity::Warning;
    case Reaction::Accepts:
        return Severity::Note;
    }
    return Severity::Error;
}

std::string reactionText(Reaction reaction, const char* says) {
    std::string text;
    switch (reaction) {
    case Reaction::Refuse:
        text = "libcamera refuses the file";
        break;
    case Reaction::Abort:
        text = "libcamera aborts the camera program";
        break;
    case Reaction::Default:
        text = "libcamera ignores it and uses its default";
        break;
    // Here the file loads, so there is no reaction to put into words; `says` is dropped too, and
    // the remedy is the hint alone.
    case Reaction::Loads:
    case Reaction::Accepts:
        return "";
    }
    if (says != nullptr) {
        text += std::string(" (\"") + says + "\")";
    }
    return text;
}

std::size_t Report::count(Severity severity) const {
    switch (severity) {
    case Severity::Error:
        return errors;
    case Severity::Warning:
        return warnings;
    case Severity::Note:
        return notes;
    }
    return 0;
}

void sayIfItLoaded(Report& report) {
    if (report.loads()) {
        return;
    }
    for (Finding& finding : report.findings) {
        if (finding.severity == Severity::Warning) {
            finding.remedy.insert(0, "if it loaded, ");
        }
    }
}

void Findings::add(Severity severity, std::uint32_t line, std::uint32_t column, Path path, std::string what,
                   std::string remedy, bool aborts) {
    // Counting comes before the limit is tested: Report::omitted() subtracts the kept findings
    // from these counts, and loads() must see an error even when it is not kept.
    switch (severity) {
    case Severity::Error:
        ++report_->errors;
        break;
    case Severity::Warning:
        ++report_->warnings;
        break;
    case Severity::Note:
        ++report_->notes;
        break;
    }
    if (report_->findings.size() < kKeptFindings) {
        report_->findings.push_back(
            Finding{severity, line, column, std::move(path), std::move(what), std::move(remedy), aborts});
    }
}

void Findings::add(Reaction reaction, const Node& node, const Node& fallback, Path path, std::string what,
                   const std::string& hint, const char* says) {
    const Node& at = node.exists() ? node : fallback;
    std::string remedy = reactionText(reaction, says);
    if (!hint.empty()) {
        // The "; " stands only between two parts: Refuse with the hint "use 2" gives "libcamera
        // refuses the file; use 2", Loads gives just "use 2".
        remedy += remedy.empty() ? hint : "; " + hint;
    }
    add(severityOf(reaction), at.memberLine(), at.memberColumn(), std::move(path), std::move(what),
        std::move(remedy), reaction == Reaction::Abort);
}

}  // namespace tessaly
