// SPDX-License-Identifier: LGPL-2.1-or-later
// The comparison: the file level (layout, version, target), then the blocks
// matched by name, then their members. Scalars that read as numbers are
// compared as numbers, as libcamera reads them; lists of numbers as tables.
#include "src/diff/tuning_diff.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "src/check/algorithm_registry.hpp"
#include "src/check/block_rules.hpp"
#include "src/check/blocks.hpp"
#include "src/check/document.hpp"
#include "ovelin_tessaly.hpp"
#include "src/check/safe_text.hpp"
#include "src/check/targets.hpp"
#include "src/check/value_readers.hpp"

namespace tessaly {

namespace {

using Ovelin::tuning::kPispGrid;
using Ovelin::tuning::kVc4Grid;

// Lists of numbers up to this length are shown value by value.
constexpr std::size_t kShownValues = 4;

// Members deeper than this are compared as whole values, without recursion,
// however deep the text nests (libcamera reads 2,000 levels).
constexpr std::size_t kDeepestMember = 64;


// A block that has a short form: rpi.agc without "channels" is its one
// channel, rpi.denoise without "normal" its "normal" configuration.
struct LongForm {
    const char* block;
    const char* member;
    bool list;  // the member lists the entries (else it is one of the block's own)
};

constexpr LongForm kLongForms[] = {
    {"rpi.agc", "channels", true},
    {"rpi.denoise", "normal", false},
};

// The members whose first entry is the default mode.
bool firstIsDefault(std::string_view block, std::string_view key) {
    if (block == "rpi.agc") {
        return key == "metering_modes" || key == "exposure_modes" || key == "constraint_modes";
    }
    return (block == "rpi.awb" || block == "rpi.nn.awb") && key == "modes";
}

bool readsAsNumber(const Node& node, double& value) {
    if (!node.isScalar()) {
        return false;
    }
    const Reading reading = readAs(Reader::Number, node);
    value = reading.number;
    return reading.ok;
}

bool equalNumbers(double a, double b, double tolerance) {
    if (a == b || (std::isnan(a) && std::isnan(b))) {
        return true;
    }
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return false;
    }
    return std::fabs(a - b) <= tolerance * std::max(std::fabs(a), std::fabs(b));
}

// Plain decimal digits with an optional '-', as libcamera reads an integer.
std::optional<long long> plainInteger(const Node& node) {
    const std::string_view text = node.text;
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() == digits || text.size() - digits > 18 ||
        text.find_first_not_of("0123456789", digits) != std::string_view::npos) {
        return std::nullopt;
    }
    return std::strtoll(std::string(text).c_str(), nullptr, 10);
}

// Whether libcamera reads two scalars alike: a number as a number, an
// integer only from its digits and a boolean only as true or false (4000.0
// is no integer, 1 no boolean: either gives the default, as any other text
// does), a text as it is written.
bool sameScalar(const Node& a, const Node& b, double tolerance, ScalarKind kind = ScalarKind::Number) {
    if (kind == ScalarKind::Integer) {
        const std::optional<long long> x = plainInteger(a);
        const std::optional<long long> y = plainInteger(b);
        return x == y;
    }
    if (kind == ScalarKind::Boolean) {
        const auto valid = [](const Node& node) { return node.text == "true" || node.text == "false"; };
        return valid(a) || valid(b) ? a.text == b.text : true;
    }
    if (kind == ScalarKind::Text) {
        return a.text == b.text;
    }
    double x = 0;
    double y = 0;
    const bool numberA = readsAsNumber(a, x);
    const bool numberB = readsAsNumber(b, y);
    if (numberA && numberB) {
        return equalNumbers(x, y, tolerance);
    }
    return numberA == numberB && a.text == b.text;
}

// The members of an object by key: looked up one by one in a small object,
// through a hash table in a large one, so that comparing two objects of
// n members takes time in proportion to n.
class MemberIndex {
public:
    explicit MemberIndex(const Node& object) : object_(object) {
        if (object.children.size() > kLinearLookup) {
            byKey_.reserve(object.children.size());
            for (const Node& member : object.children) {
                byKey_.emplace(member.key, &member);
            }
        }
    }

    const Node& operator[](std::string_view key) const {
        if (object_.children.size() <= kLinearLookup) {
            return object_[key];
        }
        const auto found = byKey_.find(key);
        return found != byKey_.end() ? *found->second : Node::missing();
    }

private:
    static constexpr std::size_t kLinearLookup = 16;
    const Node& object_;
    std::unordered_map<std::string_view, const Node*> byKey_;  // the first of each key
};

// Whether two values read alike, level by level without recursion.
bool sameValue(const Node& a, const Node& b, double tolerance) {
    std::vector<std::pair<const Node*, const Node*>> pending = {{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->isScalar() && y->isScalar()) {
            if (!sameScalar(*x, *y, tolerance)) {
                return false;
            }
            continue;
        }
        if (x->kind != y->kind || x->children.size() != y->children.size()) {
            return false;
        }
        const std::optional<MemberIndex> members =
            x->isObject() ? std::optional<MemberIndex>(std::in_place, *y) : std::nullopt;
        for (std::size_t i = 0; i < x->children.size(); ++i) {
            const Node& child = x->children[i];
            const Node& other = members ? (*members)[child.key] : y->children[i];
            if (!other.exists()) {
                return false;
            }
            pending.emplace_back(&child, &other);
        }
    }
    return true;
}

// The values of a list whose every entry reads as a number.
bool numbersOf(const Node& node, std::vector<double>& values) {
    if (!node.isList()) {
        return false;
    }
    values.resize(node.children.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!readsAsNumber(node.children[i], values[i])) {
            return false;
        }
    }
    return true;
}

// A value as a change shows it: a number as written, other text quoted, a
// short list of numbers value by value, a longer list or object by its size.
std::string shown(const Node& node) {
    double read = 0;
    if (readsAsNumber(node, read)) {
        return escapedText(node.text);
    }
    std::vector<double> values;
    if (numbersOf(node, values) && values.size() <= kShownValues) {
        std::string text = "[";
        for (const Node& entry : node.children) {
            text += (text.size() > 1 ? ", " : "") + escapedText(entry.text);
        }
        return text + "]";
    }
    if (node.isList() || node.isObject()) {
        const std::size_t count = node.children.size();
        return std::string(node.isList() ? "a list of " : "an object of ") + std::to_string(count) +
               (numbersOf(node, values) ? (count == 1 ? " number" : " numbers")
                                        : (count == 1 ? " entry" : " entries"));
    }
    return shownValue(node);
}

struct Grid {
    int width = 0;
    int height = 0;
    std::size_t values() const { return std::size_t(width) * std::size_t(height); }
};

// The grid that a table of `count` values of member `key` stands for, or
// 0 x 0 for a plain list.
Grid gridOf(std::string_view block, std::string_view key, std::size_t count) {
    if (block == "rpi.alsc") {
        for (const auto* grid : {&kVc4Grid, &kPispGrid}) {
            if (count == grid->alscValues()) {
                return {grid->alscWidth, grid->alscHeight};
            }
        }
    }
    const auto square = [count](int side) { return Grid{side, side}; };
    if (block == "rpi.agc" && key == "weights" && count == kPispGrid.meteringWeights) {
        return square(static_cast<int>(std::lround(std::sqrt(double(count)))));
    }
    if (block == "rpi.cac" && count == kPispGrid.cacLut) {
        return square(static_cast<int>(std::lround(std::sqrt(double(count)))));
    }
    if (key == "ccm" && count == 9) {
        return square(3);
    }
    return {};
}

// A grid resampled as the pisp conversion resamples it, read back from its
// 17-digit text, so that a converted table compares equal to its source.
std::vector<double> resampled(const std::vector<double>& values, Grid from, Grid to) {
    boost::property_tree::ptree out;
    resampleTable(out, to.width, to.height, values.data(), from.width, from.height);
    std::vector<double> result;
    result.reserve(to.values());
    for (const auto& child : out) {
        result.push_back(std::strtod(child.second.data().c_str(), nullptr));
    }
    return result;
}

// The member by which the entries of a list are known, when every entry is
// an object with a distinct number there: "ct" for the calibrations and the
// matrices, "lux" for the priors of rpi.awb.
const char* entryKey(const Node& list) {
    for (const char* name : {"ct", "lux"}) {
        std::set<double> seen;
        const bool keyed = std::all_of(list.children.begin(), list.children.end(), [&](const Node& entry) {
            double value = 0;
            return entry.isObject() && readsAsNumber(entry[name], value) && !std::isnan(value) &&
                   seen.insert(value).second;
        });
        if (keyed && !list.children.empty()) {
            return name;
        }
    }
    return nullptr;
}

std::string joined(const std::string& member, std::string_view key) {
    return member.empty() ? pathKey(key) : member + "." + pathKey(key);
}

// The target as libcamera takes it: the text, or bcm2835 for none.
std::string targetOf(const Node& root) {
    const Node& target = root["target"];
    return target.isScalar() ? std::string(target.text) : std::string(kDefaultTarget);
}

class Differ {
public:
    Differ(const DiffOptions& options, Diff& out) : options_(options), out_(out) {}

    void file(const Node& a, const Node& b) {
        block_.clear();
        const Layout layoutA = layoutFrom(a);
        const Layout layoutB = layoutFrom(b);
        if (layoutA.legacy() != layoutB.legacy()) {
            Change change = at(ChangeKind::Changed, "layout", *layoutA.version, *layoutB.version);
            change.before = layoutA.legacy() ? "legacy" : "version 2";
            change.after = layoutB.legacy() ? "legacy" : "version 2";
            add(std::move(change));
        } else if (!layoutA.legacy() && !sameScalar(*layoutA.version, *layoutB.version, 0)) {
            add(changed("version", *layoutA.version, *layoutB.version));
        }
        const std::string targetA = targetOf(a);
        const std::string targetB = targetOf(b);
        if (targetA != targetB) {
            Change change = at(ChangeKind::Changed, "target", a["target"], b["target"]);
            change.before = "\"" + escapedText(targetA) + "\"";
            change.after = "\"" + escapedText(targetB) + "\"";
            add(std::move(change));
        }
        vc4_ = targetA == kTargetVc4 || targetB == kTargetVc4;
        blocks(blocksIn(a, layoutA), blocksIn(b, layoutB));
    }

private:
    static std::vector<Block> blocksIn(const Node& root, const Layout& layout) {
        std::vector<Block> found = blocksOf(root, layout);
        if (layout.legacy()) {
            found.erase(std::remove_if(found.begin(), found.end(),
                                       [](const Block& block) { return block.name == "version" || block.name == "target"; }),
                        found.end());
        }
        return found;
    }

    // A block that gives libcamera no member: `{}`, `[]`, or the empty text
    // that the library's conversions write for an empty block ("rpi.sync": "").
    static bool withoutMembers(const Node& block) {
        return block.isEmpty() || (block.isScalar() && block.text.empty());
    }

    // Blocks are matched by name, the second of a name with the second.
    void blocks(const std::vector<Block>& a, const std::vector<Block>& b) {
        std::vector<bool> matched(b.size(), false);
        for (std::size_t i = 0; i < a.size(); ++i) {
            block_ = std::string(a[i].name);
            const std::size_t j = counterpart(a, i, b);
            if (j == b.size()) {
                add(at(ChangeKind::Removed, "", *a[i].node, Node::missing()));
                continue;
            }
            matched[j] = true;
            steps_.clear();
            if (withoutMembers(*a[i].node) && withoutMembers(*b[j].node)) {
                continue;
            }
            if (!longAgainstShort(*a[i].node, *b[j].node)) {
                compare(*a[i].node, *b[j].node, "", a[i].name);
            }
        }
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (!matched[j]) {
                block_ = std::string(b[j].name);
                add(at(ChangeKind::Added, "", Node::missing(), *b[j].node));
            }
        }
        order(a, b);
    }

    // The block of `b` that stands for block `i` of `a`: the same name, as
    // many times before; b.size() when there is none.
    static std::size_t counterpart(const std::vector<Block>& a, std::size_t i, const std::vector<Block>& b) {
        const std::size_t nth = std::count_if(a.begin(), a.begin() + std::ptrdiff_t(i),
                                              [&](const Block& block) { return block.name == a[i].name; });
        std::size_t seen = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            if (b[j].name == a[i].name && seen++ == nth) {
                return j;
            }
        }
        return b.size();
    }

    static const Block* find(const std::vector<Block>& blocks, std::string_view name, std::size_t& position) {
        for (position = 0; position < blocks.size(); ++position) {
            if (blocks[position].name == name) {
                return &blocks[position];
            }
        }
        return nullptr;
    }

    // The order of blocks matters only where one reads what another gave.
    void order(const std::vector<Block>& a, const std::vector<Block>& b) {
        for (const BlockNeed& dependency : blockNeeds()) {
            // On pisp the statistics come with the frame.
            if (dependency.target != nullptr && !vc4_) {
                continue;
            }
            std::size_t userA = 0;
            std::size_t neededA = 0;
            std::size_t userB = 0;
            std::size_t neededB = 0;
            const Block* inA = find(a, dependency.block, userA);
            const Block* inB = find(b, dependency.block, userB);
            if (inA == nullptr || inB == nullptr || find(a, dependency.earlier, neededA) == nullptr ||
                find(b, dependency.earlier, neededB) == nullptr) {
                continue;
            }
            const bool afterA = neededA < userA;
            const bool afterB = neededB < userB;
            if (afterA == afterB) {
                continue;
            }
            block_ = dependency.block;
            Change change = at(ChangeKind::Reordered, "", *inA->node, *inB->node);
            const std::string needs = dependency.earlier;
            change.before = (afterA ? "after " : "before ") + needs;
            change.after = (afterB ? "after " : "before ") + needs;
            change.effect = afterB ? "each frame it gets what " + needs + " found for the frame"
                                   : std::string("each frame it finds ") + dependency.lacks;
            add(std::move(change));
        }
        // Any other move: a note, since libcamera reads no other order.
        std::vector<std::string_view> commonA;
        std::vector<std::string_view> commonB;
        const auto has = [](const std::vector<Block>& blocks, std::string_view name) {
            return std::any_of(blocks.begin(), blocks.end(), [&](const Block& block) { return block.name == name; });
        };
        for (const Block& block : a) {
            if (has(b, block.name)) {
                commonA.push_back(block.name);
            }
        }
        for (const Block& block : b) {
            if (has(a, block.name)) {
                commonB.push_back(block.name);
            }
        }
        if (commonA != commonB) {
            out_.notes.emplace_back(
                "the blocks stand in another order, which matters to libcamera only where a change says so");
        }
    }

    // A block in its long form against one in its short form: the short
    // one against the first entry of the long one, the other entries added
    // or removed.
    bool longAgainstShort(const Node& a, const Node& b) {
        for (const LongForm& form : kLongForms) {
            if (block_ != form.block || a.has(form.member) == b.has(form.member)) {
                continue;
            }
            const bool longFirst = a.has(form.member);
            const Node& longForm = longFirst ? a : b;
            const Node& shortForm = longFirst ? b : a;
            const std::vector<Node>& entries = form.list ? entriesOf(longForm[form.member]) : longForm.children;
            const auto nameOf = [&](std::size_t i) {
                return form.list ? std::string(form.member) + "[" + std::to_string(i) + "]" : pathKey(entries[i].key);
            };
            const auto first = std::find_if(entries.begin(), entries.end(), [&](const Node& entry) {
                return form.list || entry.key == form.member;
            });
            if (first == entries.end()) {
                return false;
            }
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const Node& entry = entries[i];
                if (&entry == &*first) {
                    const Step member(*this, std::string(form.member));
                    std::optional<Step> index;
                    if (form.list) {
                        index.emplace(*this, std::to_string(i));
                    }
                    compare(longFirst ? entry : shortForm, longFirst ? shortForm : entry, nameOf(i), form.member);
                } else if (longFirst) {
                    add(at(ChangeKind::Removed, nameOf(i), entry, Node::missing()));
                } else {
                    add(at(ChangeKind::Added, nameOf(i), Node::missing(), entry));
                }
            }
            return true;
        }
        return false;
    }

    // Both exist.
    void compare(const Node& a, const Node& b, const std::string& member, std::string_view key) {
        if (depth_ == kDeepestMember) {
            if (!sameValue(a, b, options_.tolerance)) {
                add(changed(member, a, b));
            }
            return;
        }
        ++depth_;
        compareWithin(a, b, member, key);
        --depth_;
    }

    void compareWithin(const Node& a, const Node& b, const std::string& member, std::string_view key) {
        if (a.isScalar() && b.isScalar()) {
            const ScalarKind kind = block_.empty() ? ScalarKind::Number : memberKind(block_, steps_);
            if (!sameScalar(a, b, options_.tolerance, kind)) {
                add(changed(member, a, b));
            }
        } else if (a.isEmpty() && b.isEmpty()) {
            return;
        } else if (a.isList() && b.isList()) {
            lists(a, b, member, key);
        } else if ((a.isObject() || a.isEmpty()) && (b.isObject() || b.isEmpty())) {
            // An empty node is an object without members (one of them is not).
            objects(a, b, member, key);
        } else {
            add(changed(member, a, b));
        }
    }

    void objects(const Node& a, const Node& b, const std::string& member, std::string_view key) {
        const MemberIndex inA(a);
        const MemberIndex inB(b);
        for (const Node& entry : a.children) {
            const Node& other = inB[entry.key];
            if (other.exists()) {
                const Step step(*this, std::string(entry.key));
                compare(entry, other, joined(member, entry.key), entry.key);
            } else {
                add(at(ChangeKind::Removed, joined(member, entry.key), entry, other));
            }
        }
        for (const Node& entry : b.children) {
            if (!inA[entry.key].exists()) {
                add(at(ChangeKind::Added, joined(member, entry.key), Node::missing(), entry));
            }
        }
        if (firstIsDefault(block_, key) && !a.children.empty() && !b.children.empty() &&
            a.children.front().key != b.children.front().key) {
            Change change = at(ChangeKind::Reordered, member, a, b);
            change.before = "\"" + escapedText(a.children.front().key) + "\" first";
            change.after = "\"" + escapedText(b.children.front().key) + "\" first";
            change.effect = "the first is the default, which a program gets when it chooses none";
            add(std::move(change));
        }
    }

    void lists(const Node& a, const Node& b, const std::string& member, std::string_view key) {
        std::vector<double> valuesA;
        std::vector<double> valuesB;
        if (numbersOf(a, valuesA) && numbersOf(b, valuesB)) {
            table(std::move(valuesA), std::move(valuesB), a, b, member, key);
            return;
        }
        const char* name = entryKey(a);
        if (name != nullptr && name == entryKey(b)) {
            keyedEntries(a, b, member, name);
            return;
        }
        const std::size_t common = std::min(a.children.size(), b.children.size());
        for (std::size_t i = 0; i < common; ++i) {
            const Step step(*this, std::to_string(i));
            compare(a.children[i], b.children[i], member + "[" + std::to_string(i) + "]", key);
        }
        for (std::size_t i = common; i < a.children.size(); ++i) {
            add(at(ChangeKind::Removed, member + "[" + std::to_string(i) + "]", a.children[i], Node::missing()));
        }
        for (std::size_t i = common; i < b.children.size(); ++i) {
            add(at(ChangeKind::Added, member + "[" + std::to_string(i) + "]", Node::missing(), b.children[i]));
        }
    }

    // Entries known by their ct (or lux): "calibrations_Cr ct 5000". An
    // entry of the key and one other member is named by its key alone.
    void keyedEntries(const Node& a, const Node& b, const std::string& member, const char* name) {
        const auto numberOf = [name](const Node& entry) {
            double value = 0;
            readsAsNumber(entry[name], value);
            return value;
        };
        const auto nameOf = [&](const Node& entry) {
            return member + " " + name + " " + escapedText(entry[name].text);
        };
        // entryKey() found the numbers distinct, and none NaN.
        const auto byNumber = [&](const Node& list) {
            std::map<double, const Node*> entries;
            for (const Node& entry : list.children) {
                entries.emplace(numberOf(entry), &entry);
            }
            return entries;
        };
        const std::map<double, const Node*> entriesA = byNumber(a);
        const std::map<double, const Node*> entriesB = byNumber(b);
        const auto counterpartIn = [](const std::map<double, const Node*>& entries, double value) -> const Node* {
            const auto found = entries.find(value);
            return found != entries.end() ? found->second : nullptr;
        };
        for (std::size_t i = 0; i < a.children.size(); ++i) {
            const Node& entry = a.children[i];
            const Node* other = counterpartIn(entriesB, numberOf(entry));
            if (other == nullptr) {
                add(at(ChangeKind::Removed, nameOf(entry), entry, Node::missing()));
                continue;
            }
            const Step step(*this, std::to_string(i));
            const Node* valueA = soleOtherMember(entry, name);
            const Node* valueB = soleOtherMember(*other, name);
            if (valueA != nullptr && valueB != nullptr && valueA->key == valueB->key) {
                const Step inner(*this, std::string(valueA->key));
                compare(*valueA, *valueB, nameOf(entry), valueA->key);
            } else {
                compare(entry, *other, nameOf(entry), "");
            }
        }
        for (const Node& entry : b.children) {
            if (counterpartIn(entriesA, numberOf(entry)) == nullptr) {
                add(at(ChangeKind::Added, nameOf(entry), Node::missing(), entry));
            }
        }
    }

    static const Node* soleOtherMember(const Node& entry, std::string_view name) {
        if (entry.children.size() != 2) {
            return nullptr;
        }
        return entry.children[0].key == name ? &entry.children[1] : &entry.children[0];
    }

    void table(std::vector<double> a, std::vector<double> b, const Node& nodeA, const Node& nodeB,
               const std::string& member, std::string_view key) {
        TableChange summary;
        Grid grid = gridOf(block_, key, b.size());
        if (a.size() != b.size()) {
            const Grid gridA = gridOf(block_, key, a.size());
            if (block_ != "rpi.alsc" || gridA.width == 0 || grid.width == 0) {
                add(changed(member, nodeA, nodeB));
                return;
            }
            // The smaller grid is resampled to the larger, as convert does.
            summary.resampledFirst = a.size() < b.size();
            const Grid from = summary.resampledFirst ? gridA : grid;
            const Grid to = summary.resampledFirst ? grid : gridA;
            std::vector<double>& small = summary.resampledFirst ? a : b;
            small = resampled(small, from, to);
            summary.resampledWidth = from.width;
            summary.resampledHeight = from.height;
            grid = to;
            noteResampling(from, to, summary.resampledFirst);
        }
        summary.values = a.size();
        summary.width = grid.width;
        summary.height = grid.height;
        double largest = -1;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (equalNumbers(a[i], b[i], options_.tolerance)) {
                continue;
            }
            ++summary.changed;
            const double change = b[i] - a[i];
            const double size = std::isnan(change) ? HUGE_VAL : std::fabs(change);
            if (size > largest) {
                largest = size;
                summary.largest = change;
                summary.index = i;
            }
        }
        if (summary.changed == 0) {
            return;
        }
        if (a.size() <= kShownValues && summary.resampledWidth == 0) {
            add(changed(member, nodeA, nodeB));
            return;
        }
        Change change = changed(member, nodeA, nodeB);
        change.kind = ChangeKind::Table;
        change.table = summary;
        add(std::move(change));
    }

    void noteResampling(Grid from, Grid to, bool first) {
        const std::string note = block_ + ": the " + std::to_string(from.width) + " x " + std::to_string(from.height) +
                                 " tables of the " + (first ? "first" : "second") + " file were resampled to " +
                                 std::to_string(to.width) + " x " + std::to_string(to.height) +
                                 ", as convert --to pisp resamples them, to compare them with the other's";
        if (std::find(out_.notes.begin(), out_.notes.end(), note) == out_.notes.end()) {
            out_.notes.push_back(note);
        }
    }

    Change at(ChangeKind kind, const std::string& member, const Node& a, const Node& b) const {
        Change change;
        change.kind = kind;
        change.block = block_;
        change.member = member;
        change.lineBefore = a.memberLine();
        change.lineAfter = b.memberLine();
        if (kind == ChangeKind::Added || kind == ChangeKind::Removed) {
            change.before = a.exists() ? shown(a) : std::string();
            change.after = b.exists() ? shown(b) : std::string();
        }
        return change;
    }

    Change changed(const std::string& member, const Node& a, const Node& b) const {
        Change change = at(ChangeKind::Changed, member, a, b);
        change.before = shown(a);
        change.after = shown(b);
        return change;
    }

    void add(Change change) {
        ++out_.count;
        if (out_.changes.size() < kKeptChanges) {
            out_.changes.push_back(std::move(change));
        }
    }

    const DiffOptions& options_;
    Diff& out_;
    std::string block_;  // the block being compared; "" at the file level
    // One step down from a block to a member, as memberKind() takes them:
    // a key, or an entry's index.
    class Step {
    public:
        Step(Differ& differ, std::string step) : differ_(differ) { differ_.steps_.push_back(std::move(step)); }
        ~Step() { differ_.steps_.pop_back(); }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        Differ& differ_;
    };

    bool vc4_ = false;   // either file is for bcm2835
    std::vector<std::string> steps_;  // from the block to the member being compared
    std::size_t depth_ = 0;  // of the member being compared
};

}  // namespace

const char* changeKindName(ChangeKind kind) {
    switch (kind) {
    case ChangeKind::Added:
        return "added";
    case ChangeKind::Removed:
        return "removed";
    case ChangeKind::Changed:
        return "changed";
    case ChangeKind::Table:
        return "table";
    case ChangeKind::Reordered:
        return "reordered";
    }
    return "changed";
}

std::vector<Finding> readFaults(const Document& document) {
    const YamlTree& tree = document.tree();
    if (tree.fault()) {
        std::vector<Finding> faults;
        for (Finding& finding : check(document).findings) {
            if (finding.severity == Severity::Error) {
                faults.push_back(std::move(finding));
            }
        }
        return faults;
    }
    return repeatedKeyFindings(document);
}

Diff diff(const Document& before, const Document& after, const DiffOptions& options) {
    Diff result;
    Differ(options, result).file(before.tree().root(), after.tree().root());
    return result;
}

}  // namespace tessaly
