// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/check_output.hpp"

#include "src/check/safe_text.hpp"

namespace tessaly {

// Turns finished reports into output, either as lines for a reader or as one JSON array. The line
// form takes the findings from the list but the total from the report's counts, so code that adds
// a finding must raise the matching count as well. The JSON form builds the whole array in one
// string before returning it, so its memory grows with the number of reports.
void printReport(const FileReport& file, std::FILE* out) {
    std::size_t printed = 0;
    for (const Finding& finding : file.report.findings) {
        if (printed == kPrintedFindings) {
            break;
        }
        std::fprintf(out, "%s\n", formatFinding(file.file, finding).c_str());
        ++printed;
    }
    // With 2 errors, 120 warnings and 8 notes, 100 lines are printed and 130 - 100 = 30 remain.
    // The subtraction is unsigned, so counts below the number printed would wrap to a huge value.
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
        // Already quoted here and reused for each finding, so it must not go through quotedJson
        // again below.
        const std::string file = quotedJson(reports[r].file);
        // The separator goes before an entry, never after it, so no comma can follow the last one.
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
    // Without reports the result is "[]" and a line break, on one line.
    return out + (reports.empty() ? "]\n" : "\n]\n");
}

}  // namespace tessaly
