// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/command_checks.hpp"

#include <vector>

#include "cli/report.hpp"
#include "commands/check_output.hpp"

namespace tessaly {

namespace {

void sayFindings(const std::string& file, const Report& report) {
    for (const Finding& finding : report.findings) {
        if (finding.severity != Severity::Note) {
            say(formatFinding(file, finding));
        }
    }
}

}  // namespace

std::unique_ptr<Document> prepareTuningText(const std::string& shownName, std::string raw, bool repair, bool force) {
    if (repair) {
        RepairedText repaired = removeTrailingCommas(raw);
        if (!repaired.lines.empty()) {
            say(shownName + ": --repair " + describeRepair(repaired));
        }
        raw = std::move(repaired.text);
    }
    auto document = std::make_unique<Document>(std::move(raw));
    const JsonScan& json = document->json();
    if (!json.trailingCommas.empty()) {
        std::vector<std::uint32_t> lines;
        for (const TrailingComma& comma : json.trailingCommas) {
            lines.push_back(comma.line);
        }
        throw Failure(shownName + ":" + std::to_string(lines.front()) +
                          ": a trailing comma, which libcamera accepts and the tool's library refuses",
                      {"--repair removes the trailing commas (" + linesPhrase(lines) +
                       ") and leaves the rest of the text as it is"});
    }
    if (json.fault && json.fault->tooDeep) {
        throw Failure(shownName + ":" + std::to_string(json.fault->line) + ": " + json.fault->problem);
    }
    if (json.fault) {
        throw Failure(shownName + ":" + std::to_string(json.fault->line) + ": not JSON: " + json.fault->problem,
                      {"the tool's library reads JSON only; correct the text here ('tessaly check' says whether "
                       "libcamera reads it)"});
    }
    std::vector<std::string> repeated;
    for (const Finding& finding : repeatedKeyFindings(*document)) {
        repeated.push_back(formatFinding(shownName, finding));
    }
    if (!repeated.empty()) {
        if (!force) {
            repeated.emplace_back("nothing was done; --force goes on with the text as it is");
            throw Failure(shownName + " has repeated keys, which libcamera cannot use", repeated);
        }
        for (std::size_t i = 0; i < repeated.size(); ++i) {
            say(repeated[i]);
        }
    }
    return document;
}

void reportConversionChecks(const Document& original, const Document& converted, const std::string& layout,
                            const std::string& outputPath) {
    const std::string target = targetOfPipeline(layout).value_or(kDefaultTarget);
    const bool toStdout = outputPath.empty() || outputPath == "-";
    const std::string file = toStdout ? "<stdout>" : outputPath;
    Report report = check(converted, target);
    const std::vector<Finding> changes = defaultModeChanges(original, converted);
    report.findings.insert(report.findings.end(), changes.begin(), changes.end());
    report.warnings += changes.size();
    sayFindings(file, report);
    if (!report.loads()) {
        say("warning: " + formatSummary(file, report) + "; it is written as the library converted it");
    }
}

std::string checkBeforeWrite(const std::string& shownName, const Document& document, bool force) {
    const Report report = check(document);
    sayFindings(shownName, report);
    if (!report.loads() && !force) {
        throw Failure(formatSummary(shownName, report), {"nothing was written; --force stores it all the same"});
    }
    return formatSummary(shownName, report);
}

}  // namespace tessaly
