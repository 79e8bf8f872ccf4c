// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/command_checks.hpp"

#include <vector>

#include "cli/report.hpp"
#include "commands/check_output.hpp"
#include "src/check/text_gate.hpp"

namespace tessaly {

namespace {

// Checks the texts around a conversion or a write and decides whether the command may go on. A
// text first passes prepareTuningText, which yields the one Document that the later checks take by
// reference. Those checks show their errors and warnings through sayFindings, which leaves notes
// out. Refusals are thrown as Failure, and force lifts just two of them: repeated keys in the
// input, and a text that would not load before a write.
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
        // The repair has to come before the Document is built, since the Document takes over the
        // text and the refusal is judged on it. The description above is made first, while
        // repaired is still whole.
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
    // The one refusal that force can lift, so it leaves the switch while the other kinds throw
    // regardless of force.
    case TextRefusal::Kind::RepeatedKeys:
        break;
    }
    std::vector<std::string> repeated;
    for (const Finding& finding : refusal->repeatedKeys) {
        repeated.push_back(formatFinding(shownName, finding));
    }
    // The formatted lines serve both outcomes: as hints of the Failure here, or shown one by one
    // below when the command goes on.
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
                            const std::string& outputPath) {
    // The target comes from the requested layout, not from the converted text; a layout name that
    // is not recognised falls back to kDefaultTarget.
    const std::string target = targetOfPipeline(layout).value_or(kDefaultTarget);
    const bool toStdout = outputPath.empty() || outputPath == "-";
    const std::string file = toStdout ? "<stdout>" : outputPath;
    Report report = check(converted, target);
    const std::vector<Finding> changes = defaultModeChanges(original, converted);
    report.findings.insert(report.findings.end(), changes.begin(), changes.end());
    // The count must follow the inserted findings, because the summary is made from this report: 2
    // warnings from the check and 1 changed mode make 3.
    report.warnings += changes.size();
    sayFindings(file, report);
    if (!report.loads()) {
        say("warning: " + formatSummary(file, report) + "; it is written as the library converted it");
    }
}

std::string checkBeforeWrite(const std::string& shownName, const Document& document, bool force) {
    const Report report = check(document);
    // The findings are shown before the refusal, so the user sees the reasons in either case. With
    // force, the summary returned can be that of a text that does not load.
    sayFindings(shownName, report);
    if (!report.loads() && !force) {
        throw Failure(formatSummary(shownName, report), {"nothing was written; --force stores it all the same"});
    }
    return formatSummary(shownName, report);
}

}  // namespace tessaly
