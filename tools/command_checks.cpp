// SPDX-License-Identifier: LGPL-2.1-or-later
#include "command_checks.hpp"

#include <vector>

#include "libcamera_reader.hpp"
#include "libcamera_rules.hpp"
#include "report.hpp"
#include "trailing_commas.hpp"
#include "tuning_check.hpp"

namespace tessaly {

namespace {

// Readies the text of a tuning file for a command and shows what libcamera makes of a result.
// Input text passes through the optional comma repair, then the trailing comma test, then the
// repeated key test, and comes back as a string. Text that was converted or is about to be written
// is checked as a whole, and its findings are said with notes left out. Text that does not load
// draws only a warning after a conversion, but stops a write unless force is set.
void sayFindings(const CheckReport& report) {
    for (const Finding& finding : report.findings) {
        if (finding.severity != Severity::Note) {
            say(formatFinding(report, finding));
        }
    }
}

}  // namespace

std::string prepareTuningText(const std::string& shownName, const std::string& raw, bool repair, bool force) {
    std::string text = raw;
    if (repair) {
        RepairedText repaired = removeTrailingCommas(raw);
        if (!repaired.lines.empty()) {
            say(shownName + ": --repair " + describeRepair(repaired));
        }
        text = std::move(repaired.text);
    }
    const LibcameraJson json = readLibcameraJson(text);
    if (!json.trailingCommas.empty()) {
        std::vector<unsigned long> lines;
        for (const TrailingComma& comma : json.trailingCommas) {
            lines.push_back(comma.line);
        }
        throw Failure(shownName + ":" + std::to_string(lines.front()) +
                          ": a trailing comma, which libcamera accepts and the tool's library refuses",
                      {"--repair removes the trailing commas (" + linesPhrase(lines) +
                       ") and leaves the rest of the text as it is"});
    }
    if (!json.duplicates.empty()) {
        CheckReport report{shownName, "", {}};
        for (const DuplicateKey& duplicate : json.duplicates) {
            report.findings.push_back(makeFinding(RuleId::DuplicateKey, duplicate.line, duplicate.path,
                                                  {duplicate.key, std::to_string(duplicate.firstLine)}));
        }
        // Without force the findings travel inside the Failure and are not said here as well. With
        // force they are said, and the text goes on with its repeated keys still in it.
        if (!force) {
            std::vector<std::string> lines;
            for (const Finding& finding : report.findings) {
                lines.push_back(formatFinding(report, finding));
            }
            lines.emplace_back("nothing was done; --force goes on with the text as it is");
            throw Failure(shownName + " has repeated keys, which libcamera cannot use", lines);
        }
        sayFindings(report);
    }
    return text;
}

void reportConversionChecks(const std::string& original, const std::string& converted, const std::string& layout,
                            const std::string& outputPath) {
    const std::string target = layout == "pisp" ? "pisp" : kDefaultTarget;
    const bool toStdout = outputPath.empty() || outputPath == "-";
    CheckReport report = checkTuningText(toStdout ? "<stdout>" : outputPath, converted, target);
    const std::vector<Finding> changes = defaultModeChanges(original, converted);
    report.findings.insert(report.findings.end(), changes.begin(), changes.end());
    sayFindings(report);
    if (!report.loads()) {
        say("warning: " + formatSummary(report) + "; it is written as the library converted it");
    }
}

std::string checkBeforeWrite(const std::string& shownName, const std::string& text, bool force) {
    const CheckReport report = checkTuningText(shownName, text, "");
    sayFindings(report);
    // The findings have been said by now, so the Failure needs to carry only the summary and the
    // hint.
    if (!report.loads() && !force) {
        throw Failure(formatSummary(report), {"nothing was written; --force stores it all the same"});
    }
    return formatSummary(report);
}

}  // namespace tessaly
