// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tuning_check.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>

#include "json_quote.hpp"
#include "libcamera_reader.hpp"
#include "libcamera_rules.hpp"

namespace tessaly {

namespace {

// One algorithm block of a tuning file.
struct Block {
    // Points into the parsed JSON tree, so a Block, even one copied or returned by value, is
    // usable only while the root it came from is alive and unchanged.
    const JsonMember* member;
    std::string path;
};

// Only the exact text "false" disables a block. A missing "enabled", or a spelling such as
// "False", leaves the block enabled and therefore checked.
bool isDisabled(const JsonValue& block) {
    const JsonMember* enabled = block.find("enabled");
    return enabled != nullptr && enabled->value.isScalar() && enabled->value.text == "false";
}

// The number the text of a scalar holds in full, as libcamera reads a double.
bool numberOf(const JsonValue& value, double& number) {
    // The empty text has to be refused here: strtod would convert nothing, leave `end` on the
    // terminating null, and the test at the bottom would accept it as 0.
    if (!value.isScalar() || value.text.empty()) {
        return false;
    }
    // strtod sets errno on a range error but does not clear it on success, so a stale value from
    // an earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    number = std::strtod(value.text.c_str(), &end);
    // The whole text must be consumed and in range: "2.0" passes, "2.0x" stops at the "x", and
    // "1e999" fails with a range error. `number` has been written even when this returns false, so
    // callers must test the result before they use it.
    return errno == 0 && end != nullptr && *end == '\0';
}

// Accepts an optional minus sign and at least one digit. "-12" passes; "-", "+5", "1.0", "1e3" and
// the empty text do not. For "-", `digits` is 1 and the size is 1, so the size test rejects it.
bool isPlainInteger(const std::string& text) {
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

// Changes ASCII letters only, whatever the locale: "T" is 84 and becomes 116, "t". Bytes outside A
// to Z, including those of UTF-8 sequences, stay as they are.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The version of a file: absent or below 2 is the legacy layout, and so is
// one that is no number wherever a layout is needed beyond the check of it.
struct Layout {
    const JsonMember* version = nullptr;
    // The starting value 1 lies below the first versioned layout, which is what makes a file
    // without a version legacy.
    double number = 1;
    bool isNumber = true;  // absent, or a number
    bool legacy() const { return number < kFirstVersionedLayout; }
};

Layout layoutOf(const JsonValue& root) {
    Layout layout;
    layout.version = root.find("version");
    if (layout.version != nullptr) {
        // A separate variable, because numberOf may write to its output and still fail. With the
        // version "abc" it writes 0 and returns false, and layout.number keeps its 1.
        double number = 0;
        layout.isNumber = numberOf(layout.version->value, number);
        layout.number = layout.isNumber ? number : layout.number;
    }
    return layout;
}

// The blocks in file order: the members of "algorithms" for version 2, the
// top-level members for the legacy layout.
std::vector<Block> blocksOf(const JsonValue& root, const Layout& layout) {
    std::vector<Block> blocks;
    if (layout.legacy()) {
        for (const JsonMember& member : root.members) {
            // Compared by address rather than by key: this is the very member that layoutOf found.
            // The other top-level members all count as blocks, "target" and "algorithms" included,
            // and checkBlocks has to allow for those two.
            if (&member != layout.version) {
                blocks.push_back({&member, memberPath("", member.key)});
            }
        }
        return blocks;
    }
    const JsonMember* algorithms = root.find("algorithms");
    if (algorithms == nullptr) {
        return blocks;
    }
    const std::string base = memberPath("", algorithms->key);
    // Each element of the list may hold several blocks, and each member of it becomes a Block of
    // its own. The index goes into the path, so that two blocks of the same name in different
    // elements can be told apart.
    for (std::size_t i = 0; i < algorithms->value.elements.size(); ++i) {
        for (const JsonMember& member : algorithms->value.elements[i].members) {
            blocks.push_back({&member, memberPath(elementPath(base, i), member.key)});
        }
    }
    return blocks;
}

class Checker {
public:
    // Both arguments are kept as references, so the report and the asked target must outlive the
    // checker. checkTuningText meets this by using a temporary within a single statement.
    Checker(CheckReport& report, const std::string& asked) : report_(report), asked_(asked) {}

    // The order matters: the layout decides where the target and the blocks are found, the target
    // decides the sizes, and the block checks read both report_.target and sizes_. The early
    // returns leave sizes_ null and check no block.
    void run(const JsonValue& root) {
        if (root.kind != JsonValue::Kind::Object) {
            add(RuleId::NotObject, root.line, "");
            return;
        }
        const Layout layout = layoutOf(root);
        // A version that libcamera cannot use: nothing else is checked.
        if (!layout.isNumber || layout.number >= kFirstUnknownVersion) {
            if (layout.isNumber) {
                add(RuleId::VersionTooNew, layout.version->line, "version", {layout.version->value.text});
            } else {
                add(RuleId::VersionNotNumber, layout.version->line, "version", {shownValue(layout.version->value)});
            }
            const JsonMember* target = root.find("target");
            // The report still names a target although nothing is checked against it: the asked
            // one first, then the text of the file's "target", then the default.
            report_.target = !asked_.empty() ? asked_ : target != nullptr ? target->value.text : kDefaultTarget;
            return;
        }
        // Called even when a target was asked for, because it also adds the findings about the
        // layout and about a missing or unknown target.
        const std::string own = ownTarget(root, layout);
        report_.target = asked_.empty() ? own : asked_;
        // Null for a target without known sizes. checkBlocks then leaves out the size checks and
        // still runs the others.
        sizes_ = targetSizes(report_.target);
        // Tells the user that the check runs for another target than the file's own, for example a
        // "pisp" file checked for "bcm2835". An own target that is unknown is left out here, since
        // ownTarget has already reported it.
        if (!asked_.empty() && targetSizes(own) != nullptr && own != asked_) {
            const JsonMember* target = layout.legacy() ? nullptr : root.find("target");
            const std::string why = layout.legacy() ? " (the legacy layout)" : " (it names no target)";
            add(RuleId::OtherTarget, target != nullptr ? target->line : 0, target != nullptr ? "target" : "",
                {target != nullptr ? own : own + why, asked_, asked_, asked_});
        }
        checkBlocks(blocksOf(root, layout), layout);
    }

private:
    void add(RuleId id, unsigned long line, const std::string& path, std::initializer_list<std::string> values = {}) {
        report_.findings.push_back(makeFinding(id, line, path, values));
    }

    // Returns the target the file itself leads to and adds findings on the way, so a second call
    // would report them twice. The legacy layout leads to the default target even if the file has
    // a "target" member.
    std::string ownTarget(const JsonValue& root, const Layout& layout) {
        if (layout.legacy()) {
            const JsonMember* target = root.find("target");
            const JsonMember* algorithms = root.find("algorithms");
            // "target" and "algorithms" together belong to the version 2 layout, so a legacy file
            // with both gets a more specific finding than LegacyLayout. The first branch has taken
            // the case without a version, so the second can use layout.version without a null
            // test.
            if (target != nullptr && algorithms != nullptr && layout.version == nullptr) {
                add(RuleId::LegacyWithAlgorithms, algorithms->line, "", {"no \"version\""});
            } else if (target != nullptr && algorithms != nullptr) {
                add(RuleId::LegacyWithAlgorithms, layout.version->line, "version",
                    {"version " + layout.version->value.text + ", below 2"});
            } else {
                add(RuleId::LegacyLayout, layout.version != nullptr ? layout.version->line : 0,
                    layout.version != nullptr ? "version" : "");
            }
            return kDefaultTarget;
        }
        const JsonMember* target = root.find("target");
        if (target == nullptr) {
            add(RuleId::NoTarget, 0, "");
            return kDefaultTarget;
        }
        if (targetSizes(target->value.text) == nullptr) {
            add(RuleId::UnknownTarget, target->line, "target", {target->value.text});
        }
        // An unknown target is returned as written, not replaced by the default, so that
        // formatSummary can name it.
        return target->value.text;
    }

    void checkBlocks(const std::vector<Block>& blocks, const Layout& layout) {
        // Maps an algorithm type to the line of its first enabled block. The key is the type and
        // not the block name, so two names that algorithmType maps to one type count as a
        // repetition.
        std::map<std::string, unsigned long> types;
        const Block* sdn = nullptr;
        bool denoise = false;
        for (const Block& block : blocks) {
            const std::string& name = block.member->key;
            const JsonValue& value = block.member->value;
            // Comes before every other test, so a disabled block is not reported as unknown, does
            // not count as a repetition, and a disabled "rpi.denoise" does not satisfy the
            // "rpi.sdn" check after the loop.
            if (isDisabled(value)) {
                continue;
            }
            if (!isKnownBlock(name)) {
                const bool legacyLayoutKey = layout.legacy() && (name == "target" || name == "algorithms");
                if (!legacyLayoutKey) {
                    add(RuleId::UnknownBlock, block.member->line, block.path, {name});
                }
                continue;
            }
            // In the legacy layout the blocks are keys, and a repeated key is reported as such.
            const auto first = types.emplace(algorithmType(name), block.member->line);
            if (!first.second && !layout.legacy()) {
                add(RuleId::RepeatedAlgorithm, block.member->line, block.path,
                    {algorithmType(name), std::to_string(first.first->second), algorithmType(name)});
            }
            // Keeps the last enabled "rpi.sdn". The pointer stays valid after the loop because
            // `blocks` is not changed.
            sdn = name == "rpi.sdn" ? &block : sdn;
            denoise = denoise || name == "rpi.denoise";
            if (sizes_ != nullptr) {
                checkSizes(name, value, block.path);
            }
            if (name == "rpi.hdr") {
                checkHdr(value, block.path);
            }
            walk(name, value, block.path);
        }
        // Can only be decided after the loop, since "rpi.denoise" may come later in the file than
        // "rpi.sdn".
        if (sdn != nullptr && !denoise && report_.target == "pisp") {
            add(RuleId::SdnWithoutDenoise, sdn->member->line, sdn->path);
        }
    }

    void checkCount(RuleId id, const JsonMember& member, const std::string& path, std::size_t wanted) {
        // Counts direct elements only: a table written as rows, such as [[1, 2], [3, 4]], counts
        // as 2 and not 4.
        const std::size_t count = member.value.elements.size();
        if (count != wanted) {
            add(id, member.line, path,
                {std::to_string(count), report_.target, std::to_string(wanted), std::to_string(wanted)});
        }
    }

    // `holder` is either the "rpi.agc" block or one of its channels, and `path` must be the path
    // of that same value. Modes without "weights" are passed over.
    void checkMeteringModes(const JsonValue& holder, const std::string& path) {
        const JsonMember* modes = holder.find("metering_modes");
        if (modes == nullptr) {
            return;
        }
        const std::string modesPath = memberPath(path, modes->key);
        for (const JsonMember& mode : modes->value.members) {
            const std::string modePath = memberPath(modesPath, mode.key);
            if (const JsonMember* weights = mode.value.find("weights")) {
                checkCount(RuleId::MeteringWeights, *weights, memberPath(modePath, weights->key),
                           sizes_->meteringWeights);
            }
        }
    }

    // Reads sizes_ without a null test, so it may be called only when the target has known sizes;
    // checkBlocks sees to that.
    void checkSizes(const std::string& name, const JsonValue& value, const std::string& path) {
        if (name == "rpi.agc") {
            checkMeteringModes(value, path);
            // Metering modes may stand in the block itself, in its channels, or in both, and each
            // place is checked.
            if (const JsonMember* channels = value.find("channels")) {
                const std::string channelsPath = memberPath(path, channels->key);
                for (std::size_t i = 0; i < channels->value.elements.size(); ++i) {
                    checkMeteringModes(channels->value.elements[i], elementPath(channelsPath, i));
                }
            }
        } else if (name == "rpi.alsc") {
            if (const JsonMember* lut = value.find("luminance_lut")) {
                checkCount(RuleId::LuminanceLut, *lut, memberPath(path, lut->key), sizes_->luminanceLut);
            }
            for (const char* key : kAlscCalibrationKeys) {
                const JsonMember* calibrations = value.find(key);
                if (calibrations == nullptr) {
                    continue;
                }
                const std::string listPath = memberPath(path, key);
                // Each calibration is checked on its own, so one list can give several findings,
                // told apart by the index in the path.
                for (std::size_t i = 0; i < calibrations->value.elements.size(); ++i) {
                    if (const JsonMember* table = calibrations->value.elements[i].find("table")) {
                        checkCount(RuleId::CalibrationTable, *table,
                                   memberPath(elementPath(listPath, i), table->key), sizes_->calibrationTable);
                    }
                }
            }
        } else if (name == "rpi.cac" && !sizes_->hasCac) {
            // Reported only if every one of the tables is there. A block that lacks even one of
            // them gives no finding here.
            const bool allLuts = std::all_of(std::begin(kCacLutKeys), std::end(kCacLutKeys),
                                             [&](const char* key) { return value.find(key) != nullptr; });
            if (allLuts) {
                add(RuleId::CacLuts, value.line, path, {report_.target});
            }
        }
    }

    void checkHdr(const JsonValue& value, const std::string& path) {
        for (const JsonMember& mode : value.members) {
            if (mode.value.kind != JsonValue::Kind::Object) {
                continue;
            }
            const std::string modePath = memberPath(path, mode.key);
            const JsonMember* cadence = mode.value.find("cadence");
            // A scalar cadence needs a text and a list needs an element. An empty cadence is
            // reported at its own line and path, a missing one at those of the mode.
            if (cadence == nullptr || (cadence->value.isScalar() ? cadence->value.text.empty()
                                                                 : cadence->value.elements.empty())) {
                add(RuleId::HdrCadence, cadence != nullptr ? cadence->line : mode.line,
                    cadence != nullptr ? memberPath(modePath, "cadence") : modePath);
            }
            for (const char* key : {"quantile_targets", "hi_quantile_targets"}) {
                const JsonMember* targets = mode.value.find(key);
                // The values come in pairs, so the count must be even: 4 passes, 5 is reported. An
                // empty list has 0 and passes this test.
                if (targets != nullptr && targets->value.elements.size() % 2 != 0) {
                    add(RuleId::HdrQuantiles, targets->line, memberPath(modePath, key),
                        {std::to_string(targets->value.elements.size())});
                }
            }
            const JsonMember* diffPower = mode.value.find("diff_power");
            double number = 0;
            // numberOf has to come before the comparison, as `number` means nothing when it fails.
            // A text that is no number gives no finding here.
            if (diffPower != nullptr && numberOf(diffPower->value, number) && number > kMaxHdrDiffPower) {
                add(RuleId::HdrDiffPower, diffPower->line, memberPath(modePath, "diff_power"),
                    {diffPower->value.text});
            }
        }
    }

    // Ignores lists, objects and empty texts, so checkMember can call it on a value of any shape.
    // "16.0" is reported although its value is whole, because the text is tested and not the
    // number.
    void checkInteger(const JsonValue& value, const std::string& path) {
        if (value.isScalar() && !value.text.empty() && !isPlainInteger(value.text)) {
            add(RuleId::NotInteger, value.line, path, {value.text});
        }
    }

    // Values that look like booleans but are spelt otherwise.
    void checkSpeltBoolean(const JsonValue& value, const std::string& path) {
        const std::string lower = lowerCase(value.text);
        // Only JSON strings that differ from "true" or "false" in letter case are reported: "True"
        // and "FALSE" are, while "true" and "yes" are not.
        if (value.kind == JsonValue::Kind::String && (lower == "true" || lower == "false") &&
            value.text != lower) {
            add(RuleId::NotBoolean, value.line, path, {value.text});
        }
    }

    void checkMember(const std::string& block, const JsonMember& member, const std::string& path) {
        // The integer test comes first, so a key that is on both lists is treated as an integer.
        // It covers a single value, the elements of a list and the members of an object, one level
        // deep.
        if (isIntegerKey(block, member.key)) {
            checkInteger(member.value, path);
            for (std::size_t i = 0; i < member.value.elements.size(); ++i) {
                checkInteger(member.value.elements[i], elementPath(path, i));
            }
            for (const JsonMember& inner : member.value.members) {
                checkInteger(inner.value, memberPath(path, inner.key));
            }
        } else if (isBooleanKey(member.key) && member.value.isScalar()) {
            // Stricter than checkSpeltBoolean, because the key is known to take a boolean: here
            // "yes" and "1" are reported as well as "True".
            if (member.value.text != "true" && member.value.text != "false") {
                add(RuleId::NotBoolean, member.line, path, {member.value.text});
            }
        } else if (member.value.isScalar()) {
            checkSpeltBoolean(member.value, path);
        }
    }

    // Every member below a block; the reader bounds the depth.
    void walk(const std::string& block, const JsonValue& value, const std::string& path) {
        // `block` stays the name of the enclosing block at every depth, since isIntegerKey judges
        // a key by the block it belongs to.
        for (const JsonMember& member : value.members) {
            const std::string childPath = memberPath(path, member.key);
            checkMember(block, member, childPath);
            walk(block, member.value, childPath);
        }
        for (std::size_t i = 0; i < value.elements.size(); ++i) {
            const std::string childPath = elementPath(path, i);
            // A list element has no key, so the tests that depend on a key cannot apply and only
            // the spelling of a boolean is looked at.
            checkSpeltBoolean(value.elements[i], childPath);
            walk(block, value.elements[i], childPath);
        }
    }

    CheckReport& report_;
    const std::string& asked_;
    const TargetSizes* sizes_ = nullptr;
};

// Adds a plain "s" for any count but 1: "0 errors", "1 error", "2 errors".
std::string plural(std::size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// The "rpi.agc" block, or nothing.
std::optional<Block> agcBlock(const JsonValue& root) {
    // Takes the first match in file order and does not look at "enabled". A version that is no
    // number counts as legacy here, because layoutOf keeps its starting value.
    for (const Block& block : blocksOf(root, layoutOf(root))) {
        if (block.member->key == "rpi.agc") {
            return block;
        }
    }
    return std::nullopt;
}

// The first mode of a list of "rpi.agc", in the block itself or in its first
// channel; `path` is set to the list's path.
const JsonMember* firstMode(const Block& agc, const char* key, std::string& path) {
    const JsonMember* list = agc.member->value.find(key);
    path = memberPath(agc.path, key);
    // The channels are consulted only when the block has no such list at all. An empty list in the
    // block hides the channel's and the result is null. `path` is set even when null is returned.
    if (list == nullptr) {
        const JsonMember* channels = agc.member->value.find("channels");
        if (channels != nullptr && !channels->value.elements.empty()) {
            list = channels->value.elements.front().find(key);
            path = memberPath(elementPath(memberPath(agc.path, channels->key), 0), key);
        }
    }
    return list != nullptr && !list->value.members.empty() ? &list->value.members.front() : nullptr;
}

}  // namespace

bool CheckReport::loads() const {
    // Warnings and notes do not stop a file from loading.
    return count(Severity::Error) == 0;
}

std::size_t CheckReport::count(Severity severity) const {
    return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                  [&](const Finding& f) { return f.severity == severity; }));
}

CheckReport checkTuningText(const std::string& file, const std::string& text, const std::string& target) {
    // The target is at first the asked one, possibly empty, and Checker replaces it once it knows
    // better. It stays as asked when the text does not parse or its root is no object.
    CheckReport report{file, target, {}};
    const LibcameraJson json = readLibcameraJson(text);
    // Duplicate keys and trailing commas are reported before the root is tested, so those the
    // reader collected are shown even when it failed afterwards.
    for (const DuplicateKey& duplicate : json.duplicates) {
        report.findings.push_back(makeFinding(RuleId::DuplicateKey, duplicate.line, duplicate.path,
                                              {duplicate.key, std::to_string(duplicate.firstLine)}));
    }
    for (const TrailingComma& comma : json.trailingCommas) {
        report.findings.push_back(makeFinding(RuleId::TrailingComma, comma.line, comma.path));
    }
    if (json.root) {
        Checker(report, target).run(*json.root);
    } else {
        report.findings.push_back(
            makeFinding(json.tooDeep ? RuleId::TooDeep : RuleId::NotJson, json.errorLine, "", {json.error}));
    }
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return report;
}

const char* severityName(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    case Severity::Note:
        return "note";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

std::string formatFinding(const CheckReport& report, const Finding& finding) {
    std::string line = report.file;
    if (finding.line != 0) {
        line += ":" + std::to_string(finding.line);
    }
    line += std::string(": ") + severityName(finding.severity) + ": ";
    if (!finding.path.empty()) {
        line += finding.path + ": ";
    }
    return line + finding.message;
}

std::string formatSummary(const CheckReport& report) {
    // No target for a text that is no tuning file; a target that libcamera
    // does not know is no pipeline that the file could load on.
    const bool known = targetSizes(report.target) != nullptr;
    const std::string on = known ? " on " + report.target : std::string();
    const std::string unknown =
        known || report.target.empty() ? std::string() : "unknown target \"" + report.target + "\"; ";
    // Notes are left out of the summary. Two errors and one warning give "a.json: does not load on
    // pisp (2 errors, 1 warning)".
    const std::size_t errors = report.count(Severity::Error);
    const std::size_t warnings = report.count(Severity::Warning);
    if (errors == 0) {
        return report.file + ": loads" + on + (warnings != 0 ? " (" + plural(warnings, "warning") + ")" : "");
    }
    return report.file + ": does not load" + on + " (" + unknown + plural(errors, "error") +
           (warnings != 0 ? ", " + plural(warnings, "warning") : "") + ")";
}

void printCheckReport(const CheckReport& report, std::FILE* out) {
    for (const Finding& finding : report.findings) {
        // The text goes through "%s", because a message or path can contain a percent sign taken
        // from the file.
        std::fprintf(out, "%s\n", formatFinding(report, finding).c_str());
    }
    std::fprintf(out, "%s\n", formatSummary(report).c_str());
}

std::string reportsAsJson(const std::vector<CheckReport>& reports) {
    std::string out = "[";
    for (std::size_t r = 0; r < reports.size(); ++r) {
        const CheckReport& report = reports[r];
        // The separator is written before each entry, which avoids a comma after the last one. The
        // findings below do the same.
        out += r == 0 ? "\n" : ",\n";
        out += "  {\"file\": " + quoteJson(report.file) + ", \"target\": " + quoteJson(report.target) +
               ", \"loads\": " + (report.loads() ? "true" : "false") +
               ", \"errors\": " + std::to_string(report.count(Severity::Error)) +
               ", \"warnings\": " + std::to_string(report.count(Severity::Warning)) +
               ", \"notes\": " + std::to_string(report.count(Severity::Note)) + ", \"findings\": [";
        for (std::size_t f = 0; f < report.findings.size(); ++f) {
            const Finding& finding = report.findings[f];
            out += f == 0 ? "\n" : ",\n";
            // The file name is repeated in each finding, so a consumer can use one without its
            // enclosing report.
            out += "    {\"file\": " + quoteJson(report.file) + ", \"line\": " + std::to_string(finding.line) +
                   ", \"severity\": " + quoteJson(severityName(finding.severity)) +
                   ", \"path\": " + quoteJson(finding.path) + ", \"message\": " + quoteJson(finding.message) +
                   "}";
        }
        out += report.findings.empty() ? "]}" : "\n  ]}";
    }
    // Without reports the result is "[]" and a line end on a single line.
    return out + (reports.empty() ? "]\n" : "\n]\n");
}

std::vector<Finding> defaultModeChanges(const std::string& before, const std::string& after) {
    std::vector<Finding> changes;
    const LibcameraJson old = readLibcameraJson(before);
    const LibcameraJson now = readLibcameraJson(after);
    // A text that does not parse, or one without an "rpi.agc" block, gives an empty result, so an
    // empty result does not prove that the defaults are equal.
    if (!old.root || !now.root) {
        return changes;
    }
    const std::optional<Block> oldAgc = agcBlock(*old.root);
    const std::optional<Block> newAgc = agcBlock(*now.root);
    if (!oldAgc || !newAgc) {
        return changes;
    }
    for (const DefaultModeList& list : kDefaultModeLists) {
        std::string oldPath;
        std::string newPath;
        const JsonMember* oldMode = firstMode(*oldAgc, list.key, oldPath);
        const JsonMember* newMode = firstMode(*newAgc, list.key, newPath);
        // Compares the names of the first modes only. Reordering "normal", "long" to "long",
        // "normal" is a change; new values inside the same first mode are not. The list may stand
        // in the block in one text and in the first channel in the other.
        if (oldMode != nullptr && newMode != nullptr && oldMode->key != newMode->key) {
            changes.push_back(makeFinding(RuleId::DefaultModeChanged, newMode->line, newPath,
                                          {list.kind, oldMode->key, newMode->key, list.kind, oldMode->key}));
        }
    }
    return changes;
}

}  // namespace tessaly
