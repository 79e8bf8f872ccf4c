// SPDX-License-Identifier: LGPL-2.1-or-later
// The file level of the check: how libcamera reads the text, which layout
// and target it finds, and which blocks it creates; each enabled block of a
// known algorithm then goes to that algorithm's rules.
#include "src/check/tuning_check.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "src/check/algorithm_registry.hpp"
#include "src/check/block_rules.hpp"
#include "src/check/blocks.hpp"
#include "src/check/document.hpp"
#include "src/check/file_rules.hpp"
#include "src/check/safe_text.hpp"
#include "src/check/value_readers.hpp"
#include "src/tuning/nesting_guard.hpp"

namespace tessaly {

namespace {

// An object as the text writes it: libcamera makes {} an empty node, which
// is still an object of no members.
bool writtenAsObject(const Node& node) {
    return node.isObject() || node.written == Node::Written::EmptyObject;
}

// Carries the state of one check. The text's own faults come first, then the version and target,
// then the blocks, because the block rules need the sizes of the target. Findings go through
// findings_ into report_, and findings_ has no sizes until the target is settled. The document,
// the report and the asked target are held by reference and must outlive the object.
class FileCheck {
public:
    FileCheck(const Document& document, Report& report, const std::string& asked)
        : document_(document), report_(report), asked_(asked), findings_(report, nullptr) {}

    void run() {
        const YamlTree& tree = document_.tree();
        // Repeated keys are reported before the fault test below, so a text that cannot be read
        // still gets them.
        for (Finding& finding : repeatedKeyFindings(document_)) {
            add(std::move(finding));
        }
        // The repeated keys beyond the ones the tree keeps are counted only.
        report_.errors += tree.repeatedKeyCount() - tree.repeatedKeys().size();
        if (tree.fault()) {
            // Whether the library takes the text stands, though libcamera
            // cannot read it: a note on it would claim that libcamera does.
            report_.strictJson = document_.json().strict();
            const ReadFault& fault = *tree.fault();
            if (fault.kind == ReadFault::Kind::TooDeep) {
                add(fileFinding(FileRule::TooDeep, fault.line, fault.column, Path(), {fault.problem}));
            } else {
                add(fileFinding(FileRule::Unreadable, fault.line, fault.column, Path(), {escapedText(fault.problem)}));
            }
            // No layout is read after a fault, so the file's own target is unknown and the report
            // takes the asked one, even when that is empty.
            report_.target = asked_;
            return;
        }
        strictJson();
        run(tree.root());
    }

private:
    void add(Finding finding) {
        findings_.add(finding.severity, finding.line, finding.column, std::move(finding.path),
                      std::move(finding.what), std::move(finding.remedy), finding.aborts);
    }

    // Runs only once the tree is read without a fault, so each finding here is on a text that
    // libcamera reads and the library refuses. Commas and a fault can both be reported, where
    // textRefusal stops at the first kind.
    void strictJson() {
        const JsonScan& json = document_.json();
        for (const TrailingComma& comma : json.trailingCommas) {
            add(fileFinding(FileRule::TrailingComma, comma.line, comma.column, comma.path));
        }
        if (json.fault && json.fault->tooDeep) {
            add(fileFinding(FileRule::TooDeepForLibrary, json.fault->line, json.fault->column, Path(),
                            {Ovelin::tuning::beyondNestingLimit()}));
        } else if (json.fault) {
            add(fileFinding(FileRule::NotJson, json.fault->line, json.fault->column, Path(), {json.fault->problem}));
        }
        report_.strictJson = json.strict();
    }

    void run(const Node& root) {
        // A root that is no object is reported, but the run goes on, so the version and target
        // still get their values.
        if (!writtenAsObject(root)) {
            add(fileFinding(FileRule::NotObject, root.line, root.column, Path()));
        }
        const Layout layout = layoutFrom(root);
        const Node& version = *layout.version;
        if (version.exists() && !readAs(Reader::Number, version).ok) {
            add(fileFinding(FileRule::VersionNotNumber, version.keyLine, version.keyColumn, Path().member("version"),
                            {shownValue(version)}));
        } else if (!layout.legacy() && !(layout.number < kFirstUnknownVersion)) {
            // The condition is a negated "less than", so a NaN version, which compares false with
            // everything, also counts as too new.
            add(fileFinding(FileRule::VersionTooNew, version.keyLine, version.keyColumn, Path().member("version"),
                            {escapedText(version.text)}));
            // The blocks of an unknown version are not checked. The target is still read to fill
            // the report, with false so that it brings no findings of its own.
            report_.target = !asked_.empty() ? asked_ : ownTarget(root, false);
            return;
        }
        report_.target = ownTarget(root, true);
        const std::string own = report_.target;
        if (!asked_.empty()) {
            report_.target = asked_;
            // An unknown own target already has its finding from ownTarget, so it gets no second
            // one here. A bcm2835 file checked for pisp does get one.
            if (isKnownTarget(own) && own != asked_) {
                otherTarget(root, layout, own);
            }
        }
        // From here the findings carry the sizes of the target checked for, which is the asked one
        // when given. This must come before checkBlocks, which hands findings_ to the rules; an
        // unknown target gives a null row.
        findings_ = Findings(report_, targetSizes(report_.target));
        if (layout.legacy()) {
            legacy(root, layout);
        } else if (!root.has("algorithms")) {
            // Without "algorithms" there are no blocks to check. A value that is not a list is
            // reported in the next branch, and the run still goes on to checkBlocks.
            add(fileFinding(FileRule::NoAlgorithms, version.keyLine, version.keyColumn, Path()));
            return;
        } else if (!root["algorithms"].isList() && root["algorithms"].written != Node::Written::EmptyList) {
            const Node& algorithms = root["algorithms"];
            add(fileFinding(FileRule::AlgorithmsNotList, algorithms.keyLine, algorithms.keyColumn,
                            Path().member("algorithms"), {shownValue(algorithms)}));
        }
        checkBlocks(blocksOf(root, layout), layout);
    }

    // The target libcamera takes the file for, with the findings on it.
    std::string ownTarget(const Node& root, bool report) {
        const Node& target = root["target"];
        if (!target.exists()) {
            // A legacy file is not reported for lacking a target; it just gets the default.
            if (report && root.isObject() && !layoutFrom(root).legacy()) {
                add(fileFinding(FileRule::NoTarget, 0, 0, Path()));
            }
            return kDefaultTarget;
        }
        if (!target.isScalar()) {
            if (report) {
                add(fileFinding(FileRule::TargetNotText, target.keyLine, target.keyColumn, Path().member("target"),
                                {shownValue(target)}));
            }
            return kDefaultTarget;
        }
        std::string text(target.text);
        if (report && !isKnownTarget(text)) {
            add(fileFinding(FileRule::UnknownTarget, target.keyLine, target.keyColumn, Path().member("target"),
                            {escapedText(text)}));
        }
        // Unknown text is returned as it is, not replaced by the default, so the report shows the
        // file's own word and targetSizes finds no row for it.
        return text;
    }

    void otherTarget(const Node& root, const Layout& layout, const std::string& own) {
        const Node& target = root["target"];
        if (target.isScalar()) {
            add(fileFinding(FileRule::OtherTarget, target.keyLine, target.keyColumn, Path().member("target"),
                            {own, asked_, asked_, asked_}));
            return;
        }
        // With no target text to point at, the finding is on the whole file and says why the
        // target was assumed: a version 2 file without a target gives "bcm2835 (it names no
        // target)".
        const std::string why = !target.exists()  ? (layout.legacy() ? " (the legacy layout)" : " (it names no target)")
                                : " (a target that is not text is read as bcm2835)";
        add(fileFinding(FileRule::OtherTarget, 0, 0, Path(), {own + why, asked_, asked_, asked_}));
    }

    void legacy(const Node& root, const Layout& layout) {
        const Node& version = *layout.version;
        // A file with both keys has the shape of version 2, so the finding is on its version: 1.0
        // gives "version 1.0, below 2", and none gives "no "version"". A version that is not a
        // number was reported in run() and gets nothing more here.
        if (root.has("target") && root.has("algorithms")) {
            const Node& algorithms = root["algorithms"];
            if (!version.exists()) {
                add(fileFinding(FileRule::LegacyWithAlgorithms, algorithms.keyLine, algorithms.keyColumn, Path(),
                                {"no \"version\""}));
            } else if (readAs(Reader::Number, version).ok) {
                add(fileFinding(FileRule::LegacyWithAlgorithms, version.keyLine, version.keyColumn,
                                Path().member("version"), {"version " + escapedText(version.text) + ", below 2"}));
            }
        } else if (writtenAsObject(root) && readAs(Reader::Number, version).ok == version.exists()) {
            // The two sides of the condition agree for a version that is a number and for no
            // version at all. They differ for one that is not a number, which already has its
            // finding.
            add(fileFinding(FileRule::LegacyLayout, version.keyLine, version.keyColumn,
                            version.exists() ? Path().member("version") : Path()));
        }
    }

    void checkBlocks(const std::vector<Block>& blocks, const Layout& layout) {
        // Maps the last part of a block's name to the line of the first block that had it, which a
        // later finding on a repeat quotes.
        std::map<std::string, std::uint32_t> types;
        std::vector<CreatedBlock> created;
        for (const Block& block : blocks) {
            const Node& node = *block.node;
            const Node& enabled = node["enabled"];
            const Reading on = readAs(Reader::Boolean, enabled);
            if (enabled.exists() && !on.ok) {
                add(fileFinding(FileRule::EnabledNotBoolean, enabled.keyLine, enabled.keyColumn,
                                block.path.member("enabled"), {shownValue(enabled)}));
            }
            // Only a readable false skips the block. A missing "enabled" counts as true, and so
            // does one that is no boolean, after its finding above.
            if (on.ok && on.number == 0) {
                continue;
            }
            const std::string name(block.name);
            // Leaving before the name is entered in types matters: its last part is "awb", so a
            // later "rpi.awb" would otherwise count as a repeat.
            if (name == "rpi.nn.awb") {
                add(fileFinding(FileRule::NeuralAwb, node.memberLine(), node.memberColumn(), block.path));
                continue;
            }
            if (!isKnownAlgorithm(name)) {
                // The legacy blocks are the root's own keys, so these three turn up among the
                // block names and must not be reported as unknown algorithms.
                const bool layoutKey = layout.legacy() && (name == "version" || name == "target" || name == "algorithms");
                if (!layoutKey) {
                    add(fileFinding(FileRule::UnknownBlock, node.memberLine(), node.memberColumn(), block.path,
                                    {escapedText(name)}));
                }
                continue;
            }
            const std::size_t dot = name.rfind('.');
            // "rpi.agc" gives "agc", and a name without a dot is its own type. Two names that end
            // alike therefore count as the same algorithm.
            const std::string type = dot == std::string::npos ? name : name.substr(dot + 1);
            const auto first = types.emplace(type, node.memberLine());
            // In the legacy layout the blocks are keys, and a repeated key is reported as such.
            if (!first.second && !layout.legacy()) {
                add(fileFinding(FileRule::RepeatedAlgorithm, node.memberLine(), node.memberColumn(), block.path,
                                {type, std::to_string(first.first->second), type}));
                continue;
            }
            if (!first.second) {
                continue;
            }
            // Recorded before its own rules run and whatever they find, so the checks between
            // blocks below also see a block that has faults.
            created.push_back({block.node, block.name, block.path});
            checkAlgorithm(node, block.path, findings_);
        }
        denoiseTuning(created);
        checkBetweenBlocks(created, findings_);
    }

    // Each pipeline takes its denoise tuning from one block and ignores the
    // other's: pisp from "rpi.denoise", bcm2835 from "rpi.sdn".
    void denoiseTuning(const std::vector<CreatedBlock>& created) {
        const CreatedBlock* sdn = createdBlock(created, "rpi.sdn");
        const CreatedBlock* denoise = createdBlock(created, "rpi.denoise");
        // This is the block that the pipeline ignores, when the one it reads is absent. If both
        // are absent the result is null, and so it is for an unknown target, so nothing is
        // reported.
        const CreatedBlock* alone = report_.target == kTargetPisp && denoise == nullptr  ? sdn
                                    : report_.target == kTargetVc4 && sdn == nullptr ? denoise
                                                                                     : nullptr;
        if (alone != nullptr) {
            add(fileFinding(alone == sdn ? FileRule::SdnWithoutDenoise : FileRule::DenoiseWithoutSdn,
                            alone->node->memberLine(), alone->node->memberColumn(), alone->path));
        }
    }

    const Document& document_;
    Report& report_;
    // Empty when the caller asks for no target; the file's own then decides.
    const std::string& asked_;
    Findings findings_;
};


}  // namespace

// The argument is moved from, so the tree and the scan read text_. Members are initialized in the
// order of their declaration, so text_ must be declared before both.
Document::Document(std::string text)
    : text_(std::move(text)), tree_(std::make_unique<YamlTree>(text_)), json_(scanJson(text_)) {}

// Takes a tree and a scan already made. They must belong to this same text, since nothing is read
// again.
Document::Document(std::string text, std::unique_ptr<YamlTree> tree, JsonScan json)
    : text_(std::move(text)), tree_(std::move(tree)), json_(std::move(json)) {}

Document::~Document() = default;

Report check(const Document& document, const std::string& target) {
    Report report;
    FileCheck(document, report, target).run();
    // Comes after the run, when the findings are in, and before the sort, so that whatever it adds
    // is put in order too.
    sayIfItLoaded(report);
    std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    return report;
}

Report checkText(std::string text, const std::string& target) {
    return check(Document(std::move(text)), target);
}

// Serves both check() and textRefusal, so the two report repeats alike. The list covers the keys
// that the tree keeps; run() adds the number of the others to the error count.
std::vector<Finding> repeatedKeyFindings(const Document& document) {
    std::vector<Finding> findings;
    for (const RepeatedKey& key : document.tree().repeatedKeys()) {
        findings.push_back(fileFinding(FileRule::RepeatedKey, key.line, key.column, key.path,
                                       {escapedText(key.key), std::to_string(key.firstLine)}));
    }
    return findings;
}

TuningLayout layoutOf(const Document& document) {
    TuningLayout layout;
    // A text that libcamera cannot read may still be JSON to the library,
    // which skips any three bytes that start with 0xEF: its layout is then
    // read from where the library starts.
    std::unique_ptr<YamlTree> fromLibraryStart;
    if (document.tree().fault() && document.json().strict()) {
        const std::size_t start = Ovelin::tuning::jsonTextStart(document.text());
        fromLibraryStart = std::make_unique<YamlTree>(std::string_view(document.text()).substr(start));
    }
    // The root belongs to whichever tree was chosen, so fromLibraryStart is declared at function
    // level to live as long as this reference.
    const Node& root = fromLibraryStart ? fromLibraryStart->root() : document.tree().root();
    layout.isObject = writtenAsObject(root);
    layout.hasVersion = root.has("version");
    // A missing version counts as a number, so false means that there is one and it cannot be
    // read. algorithmsIsList treats a missing list the same way.
    layout.versionIsNumber = !layout.hasVersion || readAs(Reader::Number, root["version"]).ok;
    layout.versioned = !layoutFrom(root).legacy();
    const Node& algorithms = root["algorithms"];
    layout.algorithmsIsList = !algorithms.exists() || algorithms.isList() ||
                              algorithms.written == Node::Written::EmptyList;
    const Node& target = root["target"];
    layout.hasTarget = target.exists();
    // A target that is not text leaves this empty while hasTarget stays true.
    layout.target = target.isScalar() ? std::string(target.text) : std::string();
    return layout;
}

std::string describeLayout(const TuningLayout& layout) {
    if (!layout.versioned) {
        return "legacy";
    }
    if (!layout.hasTarget) {
        return "vc4 without a target";
    }
    if (layout.target == kTargetVc4) {
        return "vc4";
    }
    if (layout.target == kTargetPisp) {
        return "pisp";
    }
    return "version 2 for the unknown target \"" + escapedText(layout.target) + "\"";
}

// Compares the first mode of each list, by key, in the two documents' "rpi.agc" blocks. Order
// alone counts: "normal", "short" turned into "short", "normal" is a change. If either document
// has no such block, the result is empty.
std::vector<Finding> defaultModeChanges(const Document& before, const Document& after) {
    static const char* const kModeLists[][2] = {
        {"metering_modes", "metering"}, {"exposure_modes", "exposure"}, {"constraint_modes", "constraint"}};
    std::vector<Finding> changes;
    const auto agc = [](const Document& document, Path& path) -> const Node* {
        const Node& root = document.tree().root();
        for (const Block& block : blocksOf(root, layoutFrom(root))) {
            if (block.name == "rpi.agc") {
                path = block.path;
                return block.node;
            }
        }
        return nullptr;
    };
    Path oldPath;
    Path newPath;
    const Node* oldAgc = agc(before, oldPath);
    const Node* newAgc = agc(after, newPath);
    if (oldAgc == nullptr || newAgc == nullptr) {
        return changes;
    }
    // The modes of the first channel, or of the block itself.
    const auto holder = [](const Node& block, Path& path) -> const Node& {
        const Node& channels = block["channels"];
        if (channels.exists()) {
            // The path follows the step into the first channel, so that a finding names the place
            // where the modes are. An empty "channels" gives the missing node, whose lists are
            // then skipped as empty.
            path = path.member("channels").element(0);
            const std::vector<Node>& entries = entriesOf(channels);
            return entries.empty() ? Node::missing() : entries.front();
        }
        return block;
    };
    const Node& oldHolder = holder(*oldAgc, oldPath);
    const Node& newHolder = holder(*newAgc, newPath);
    for (const auto& list : kModeLists) {
        const std::vector<Node>& oldModes = entriesOf(oldHolder[list[0]]);
        const Node& newList = newHolder[list[0]];
        const std::vector<Node>& newModes = entriesOf(newList);
        // With an empty list on either side there is no first mode to compare, and front() must
        // not be called; the tests for empty come first for that reason.
        if (oldModes.empty() || newModes.empty() || oldModes.front().key == newModes.front().key) {
            continue;
        }
        // The position and path are those of the new document, where the changed default stands.
        changes.push_back(fileFinding(FileRule::DefaultModeChanged, newModes.front().keyLine, newModes.front().keyColumn,
                                      newPath.member(list[0]),
                                      {list[1], escapedText(oldModes.front().key), escapedText(newModes.front().key),
                                       list[1], escapedText(oldModes.front().key)}));
    }
    return changes;
}

}  // namespace tessaly
