// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/report_text.hpp"

#include "src/check/safe_text.hpp"

namespace tessaly {

namespace {

std::string plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

std::string formatFinding(const std::string& file, const Finding& finding) {
    std::string line = printableText(file);
    if (finding.line != 0) {
        line += ":" + std::to_string(finding.line);
    }
    line += std::string(": ") + severityName(finding.severity) + ": ";
    if (!finding.path.empty()) {
        line += finding.path.text() + ": ";
    }
    return line + finding.message();
}

std::string formatSummary(const std::string& file, const Report& report) {
    // No target for a text that is no tuning file; a target that libcamera
    // does not know is no pipeline that the file could load on.
    const bool known = isKnownTarget(report.target);
    const std::string on = known ? " on " + report.target : std::string();
    const std::string unknown =
        known || report.target.empty() ? std::string() : "unknown target \"" + escapedText(report.target) + "\"; ";
    const std::size_t errors = report.count(Severity::Error);
    const std::size_t warnings = report.count(Severity::Warning);
    const std::string name = printableText(file);
    if (errors == 0) {
        return name + ": loads" + on + (warnings != 0 ? " (" + plural(warnings, "warning") + ")" : "");
    }
    return name + ": does not load" + on + " (" + unknown + plural(errors, "error") +
           (warnings != 0 ? ", " + plural(warnings, "warning") : "") + ")";
}

}  // namespace tessaly
