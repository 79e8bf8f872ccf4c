// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/diff/diff_text.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include "src/check/safe_text.hpp"

namespace tessaly {

namespace {

// 1024 as "1,024".
std::string grouped(std::size_t number) {
    std::string digits = std::to_string(number);
    // Works from the right end, so each insertion leaves the positions still to be visited
    // unchanged: "1234567" becomes "1234,567" at 4, then "1,234,567" at 1. Stopping at 3 keeps
    // "123" free of a leading comma.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

// Three significant digits with the sign always written, for reading only: 0.05 gives "+0.05" and
// 1234.5 gives "+1.23e+03". The JSON output uses jsonNumber() instead.
std::string signedNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%+.3g", value);
    return text;
}

std::string jsonNumber(double value) {
    // JSON has no literal for infinity or NaN, and the largest change can be either when a table
    // holds such values.
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    // 17 significant digits are enough to read the same double back.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string plural(std::size_t count, const char* one, const char* many) {
    return grouped(count) + " " + (count == 1 ? one : many);
}

std::string tableText(const TableChange& table) {
    std::string text = plural(table.values, "value", "values") + ", " + grouped(table.changed) + " changed, " +
                       "largest change " + signedNumber(table.largest) + " at ";
    // The index counts from 0 along the rows, the text from 1: index 35 in a table 16 wide is
    // column 4 (35 % 16 + 1), row 3 (35 / 16 + 1). A plain list has width 0, so this test also
    // guards the divisions.
    if (table.width > 0) {
        text += "column " + std::to_string(table.index % std::size_t(table.width) + 1) + ", row " +
                std::to_string(table.index / std::size_t(table.width) + 1);
    } else {
        text += "value " + std::to_string(table.index + 1);
    }
    // A nonzero width here means that the two tables differed in size; width and height then give
    // the larger grid, in which the values were compared.
    if (table.resampledWidth > 0) {
        text += std::string(" (the ") + (table.resampledFirst ? "first" : "second") + " file's " +
                std::to_string(table.resampledWidth) + " x " + std::to_string(table.resampledHeight) +
                " resampled to " + std::to_string(table.width) + " x " + std::to_string(table.height) + ")";
    }
    return text;
}

std::string what(const Change& change) {
    // An added or removed block is named without its value. A change at the file level has no
    // block but does have a member, so it does not count as one.
    const bool wholeBlock = !change.block.empty() && change.member.empty();
    switch (change.kind) {
    case ChangeKind::Added:
        return wholeBlock ? "added" : "added (" + change.after + ")";
    case ChangeKind::Removed:
        return wholeBlock ? "removed" : "removed (" + change.before + ")";
    case ChangeKind::Changed:
        return change.before + " -> " + change.after;
    case ChangeKind::Table:
        // The table is optional, so a change without one falls back to its two values.
        return change.table ? tableText(*change.table) : change.before + " -> " + change.after;
    case ChangeKind::Reordered:
        return change.before + " -> " + change.after + "; " + change.effect;
    }
    return {};
}

}  // namespace

std::string changeLine(const Change& change) {
    // The block name is held as the file writes it, so it is escaped here, on its way into a
    // message.
    std::string line = escapedText(change.block);
    if (!change.member.empty()) {
        line += (line.empty() ? "" : " ") + change.member;
    }
    return line + ": " + what(change);
}

std::string diffSummary(const Diff& diff) {
    return diff.same() ? "the same for libcamera" : plural(diff.count, "change", "changes");
}

std::vector<std::string> diffLines(const Diff& diff, std::size_t shown) {
    std::vector<std::string> lines;
    for (const Change& change : diff.changes) {
        if (lines.size() == shown) {
            break;
        }
        lines.push_back(changeLine(change));
    }
    // The count includes changes that were found but not kept in the list, so the rest covers
    // those as well as the ones cut by the limit: 250 found and 100 shown leave 150. It has to be
    // taken before the notes join the lines.
    const std::size_t rest = diff.count - lines.size();
    if (rest != 0) {
        lines.push_back("... and " + plural(rest, "more change", "more changes"));
    }
    for (const std::string& note : diff.notes) {
        lines.push_back("note: " + note);
    }
    return lines;
}

std::string diffJson(const Diff& diff, const std::string& before, const std::string& after) {
    std::string out = "{\"first\": " + quotedJson(before) + ", \"second\": " + quotedJson(after) +
                      ", \"same\": " + (diff.same() ? "true" : "false") + ", \"count\": " + std::to_string(diff.count) +
                      ", \"omitted\": " + std::to_string(diff.omitted()) + ",\n \"notes\": [";
    for (std::size_t i = 0; i < diff.notes.size(); ++i) {
        out += (i == 0 ? "" : ", ") + quotedJson(diff.notes[i]);
    }
    out += "],\n \"changes\": [";
    for (std::size_t i = 0; i < diff.changes.size(); ++i) {
        const Change& change = diff.changes[i];
        out += i == 0 ? "\n" : ",\n";
        out += "  {\"kind\": " + quotedJson(changeKindName(change.kind)) + ", \"block\": " + quotedJson(change.block) +
               ", \"member\": " + quotedJson(change.member) + ", \"before\": " + quotedJson(change.before) +
               ", \"after\": " + quotedJson(change.after) + ", \"effect\": " + quotedJson(change.effect) +
               ", \"line_before\": " + std::to_string(change.lineBefore) +
               ", \"line_after\": " + std::to_string(change.lineAfter);
        if (change.table) {
            // The index stays counted from 0 here, unlike in the text line. "resampled" is empty
            // when neither table was resampled, since resampledFirst says nothing then.
            const TableChange& table = *change.table;
            out += ", \"table\": {\"values\": " + std::to_string(table.values) +
                   ", \"changed\": " + std::to_string(table.changed) + ", \"largest\": " + jsonNumber(table.largest) +
                   ", \"index\": " + std::to_string(table.index) + ", \"width\": " + std::to_string(table.width) +
                   ", \"height\": " + std::to_string(table.height) +
                   ", \"resampled_width\": " + std::to_string(table.resampledWidth) +
                   ", \"resampled_height\": " + std::to_string(table.resampledHeight) +
                   ", \"resampled\": " + quotedJson(table.resampledWidth == 0 ? "" : table.resampledFirst ? "first" : "second") + "}";
        }
        out += ", \"text\": " + quotedJson(changeLine(change)) + "}";
    }
    // An empty list closes on the line that opened it.
    return out + (diff.changes.empty() ? "]}\n" : "\n ]}\n");
}

std::vector<std::string> changesOnModule(const std::string& stored, const std::string& written, std::size_t shown) {
    const Document before(stored);
    const Document after(written);
    // Both texts must read before they are compared. The stored one is checked first, so it is the
    // one named when both fail, and only its first fault is given.
    for (const auto& [document, whose] : {std::pair{&before, "the tuning file that the module stores"},
                                          std::pair{&after, "the new tuning file"}}) {
        const std::vector<Finding> faults = readFaults(*document);
        if (!faults.empty()) {
            const Finding& fault = faults.front();
            return {std::string("changes: not known, since libcamera cannot read ") + whose + " (" +
                    (fault.line != 0 ? "line " + std::to_string(fault.line) + ": " : std::string()) +
                    fault.message() + ")"};
        }
    }
    const Diff changes = diff(before, after);
    if (changes.same()) {
        // The diff ignores differences that libcamera does not see, so only comparing the raw
        // texts can tell an identical file from an equivalent one.
        return {stored == written ? "the module already stores this tuning, byte for byte"
                                  : "the module already stores this tuning (the texts differ only where libcamera "
                                    "reads them alike)"};
    }
    std::vector<std::string> lines = {"changes against the tuning file that the module stores:"};
    for (const std::string& line : diffLines(changes, shown)) {
        lines.push_back("  " + line);
    }
    // The summary counts every change, including those beyond the limit on shown lines.
    lines.push_back("  " + diffSummary(changes));
    return lines;
}

}  // namespace tessaly
