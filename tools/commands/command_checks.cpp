// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/command_checks.hpp"

#include <vector>

#include "cli/report.hpp"
#include "commands/check_output.hpp"
#include "src/check/conversion.hpp"
#include "src/check/text_gate.hpp"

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
    const std::optional<TextRefusal> refusal = textRefusal(*document, shownName);
    if (!refusal) {
        return document;
    }
    switch (refusal->kind) {
    case TextRefusal::Kind::TrailingCommas:
        throw Failure(refusal->message, {"--repair removes the trailing commas (" + linesPhrase(refusal->lines) +
                                         ") and leaves the rest of the text as it is"});
    case TextRefusal::Kind::TooDeep:
        throw Failure(refusal->message);
    case TextRefusal::Kind::NotJson:
        throw Failure(refusal->message, {"the tool's library reads JSON only; correct the text here ('tessaly check' "
                                         "says whether libcamera reads it)"});
    case TextRefusal::Kind::RepeatedKeys:
        break;
    }
    std::vector<std::string> repeated;
    for (const Finding& finding : refusal->repeatedKeys) {
        repeated.push_back(formatFinding(shownName, finding));
    }
    if (!force) {
        repeated.emplace_back("nothing was done; --force goes on with the text as it is");
        throw Failure(refusal->message, repeated);
    }
    for (const std::string& line : repeated) {
        say(line);
    }
    return document;
}

void reportConversionChecks(const Document& original, const Document& converted, const std::string& layout,
                            const ConversionOutput& output) {
    const bool toStdout = output.path.empty() || output.path == "-";
    const std::string file = toStdout ? "<stdout>" : output.path;
    const Report report = checkConverted(original, converted, layout);
    sayFindings(file, report);
    if (report.loads()) {
        return;
    }
    if (!output.force) {
        std::vector<std::string> hints;
        if (!output.pretty) {
            hints.emplace_back("the lines are those of the compact text; with --pretty each member has a line of its own");
        }
        hints.emplace_back("--force writes it all the same");
        throw Failure("the converted file would not load on " + report.target + "; nothing was written", hints);
    }
    say("warning: " + formatSummary(file, report) + "; it is written as the library converted it");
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
