// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/check_output.hpp"

#include "safe_text.hpp"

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

void printReport(const FileReport& report, std::FILE* out) {
    const FileReport& file = report;
    std::size_t printed = 0;
    for (const Finding& finding : file.report.findings) {
        if (printed == kPrintedFindings) {
            break;
        }
        std::fprintf(out, "%s\n", formatFinding(file.file, finding).c_str());
        ++printed;
    }
    const std::size_t rest = file.report.errors + file.report.warnings + file.report.notes - printed;
    if (rest != 0) {
        std::fprintf(out, "%s: ... and %zu more %s\n", printableText(file.file).c_str(), rest,
                     rest == 1 ? "finding" : "findings");
    }
    std::fprintf(out, "%s\n", formatSummary(file.file, file.report).c_str());
}

std::string reportsAsJson(const std::vector<FileReport>& reports) {
    std::string out = "[";
    for (std::size_t r = 0; r < reports.size(); ++r) {
        const Report& report = reports[r].report;
        const std::string file = quotedJson(reports[r].file);
        out += r == 0 ? "\n" : ",\n";
        out += "  {\"file\": " + file + ", \"target\": " + quotedJson(report.target) +
               ", \"loads\": " + (report.loads() ? "true" : "false") +
               ", \"json\": " + (report.strictJson ? "true" : "false") +
               ", \"errors\": " + std::to_string(report.errors) + ", \"warnings\": " + std::to_string(report.warnings) +
               ", \"notes\": " + std::to_string(report.notes) + ", \"omitted\": " + std::to_string(report.omitted()) +
               ", \"findings\": [";
        for (std::size_t f = 0; f < report.findings.size(); ++f) {
            const Finding& finding = report.findings[f];
            out += f == 0 ? "\n" : ",\n";
            out += "    {\"file\": " + file + ", \"line\": " + std::to_string(finding.line) +
                   ", \"column\": " + std::to_string(finding.column) +
                   ", \"severity\": " + quotedJson(severityName(finding.severity)) +
                   ", \"aborts\": " + (finding.aborts ? "true" : "false") +
                   ", \"path\": " + quotedJson(finding.path.text()) + ", \"message\": " + quotedJson(finding.message()) +
                   ", \"what\": " + quotedJson(finding.what) + ", \"remedy\": " + quotedJson(finding.remedy) + "}";
        }
        out += report.findings.empty() ? "]}" : "\n  ]}";
    }
    return out + (reports.empty() ? "]\n" : "\n]\n");
}

}  // namespace tessaly
