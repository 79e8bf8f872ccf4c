// SPDX-License-Identifier: LGPL-2.1-or-later
// The walker of the rule tables and the limits, one row each. A row reads
// one member the way the algorithm does and says what libcamera does when
// the read fails: a member with a default is ignored (a warning), a required
// one refuses the file, an unchecked one aborts the camera program.
#include "src/check/rule_table.hpp"

#include <cmath>

#include "src/check/targets.hpp"

namespace tessaly {

namespace {

// What a limit measures.
enum class Measure : std::uint8_t {
    Value,   // the number that was read
    Parity,  // the number of entries, which must be even
    Count,   // the number of entries, against the target's table size
};

// A row fills just the pointer that its measure uses: `breaks` for Value, `wanted` for Count,
// neither for Parity. limitFault and countFault look at the measure before they call one, so a new
// row must set the pointer that its measure calls for.
struct LimitRow {
    Limit limit;
    Measure measure;
    Reaction reaction;                           // what libcamera does when the value breaks the limit
    bool (*breaks)(double);                      // Value: whether the number breaks it
    const char* fault;                           // Value: after the value; Count: what an entry is
    std::size_t (*wanted)(const TargetSizes&);   // Count: the target's size
};

// Limit::None has no row, so limitRow gives null for a rule without a limit. The tests say what
// breaks a limit, and NaN passes those made of `<`, `<=` and `>=`, which are false for it.
// DpcStrength is the exception: NaN differs from 0, 1 and 2, and so breaks it.
const LimitRow kLimits[] = {
    {Limit::AboveZero, Measure::Value, Reaction::Refuse, [](double v) { return v <= 0; }, " is not above 0", nullptr},
    {Limit::AboveOne, Measure::Value, Reaction::Refuse, [](double v) { return v <= 1; }, " is not above 1.0", nullptr},
    {Limit::AtLeastZero, Measure::Value, Reaction::Refuse, [](double v) { return v < 0; }, " is below 0", nullptr},
    {Limit::Slope, Measure::Value, Reaction::Refuse, [](double v) { return v < 0 || v >= 1; },
     " is not from 0 up to 1 (1 excluded)", nullptr},
    {Limit::DpcStrength, Measure::Value, Reaction::Refuse, [](double v) { return v != 0 && v != 1 && v != 2; },
     " is not 0, 1 or 2", nullptr},
    {Limit::DiffPower, Measure::Value, Reaction::Abort, [](double v) { return v >= 16; }, " is above 15", nullptr},
    {Limit::EvenCount, Measure::Parity, Reaction::Abort, nullptr, "an odd number of values", nullptr},
    {Limit::MeteringWeights, Measure::Count, Reaction::Refuse, nullptr, "weights",
     [](const TargetSizes& sizes) { return sizes.grid.meteringWeights; }},
    {Limit::AlscTable, Measure::Count, Reaction::Refuse, nullptr, "values",
     [](const TargetSizes& sizes) { return sizes.grid.alscValues(); }},
    {Limit::CacLut, Measure::Count, Reaction::Refuse, nullptr, "values",
     [](const TargetSizes& sizes) { return sizes.grid.cacLut; }},
};

const LimitRow* limitRow(Limit limit) {
    for (const LimitRow& row : kLimits) {
        if (row.limit == limit) {
            return &row;
        }
    }
    return nullptr;
}

// The fault of a limit on a value that did read, or "".
std::string limitFault(const LimitRow& row, const Reading& reading, const Node& node) {
    switch (row.measure) {
    case Measure::Value:
        return row.breaks(reading.number) ? shownValue(node) + row.fault : "";
    case Measure::Parity:
        return reading.count % 2 != 0 ? std::string(row.fault) + " (" + std::to_string(reading.count) + ")" : "";
    // applyValue calls countFault for these before it reports a failed read, so there is nothing
    // left to say here.
    case Measure::Count:
        return "";
    }
    return "";
}

// The reaction to a failed read. applyValue has returned by then for a missing member that its
// style allows, so IfPresent needs no other answer than Required, nor IfPresentUnchecked than
// Unchecked.
Reaction failureOf(Style style) {
    switch (style) {
    case Style::Default:
    case Style::DefaultLogged:
        return Reaction::Default;
    case Style::Required:
    case Style::IfPresent:
        return Reaction::Refuse;
    case Style::Unchecked:
    case Style::IfPresentUnchecked:
        return Reaction::Abort;
    }
    return Reaction::Refuse;
}

// libcamera's message of a row, its "{}" standing for the member's key.
std::string saysOf(const Rule& rule) {
    std::string says = rule.says != nullptr ? rule.says : "";
    const std::size_t at = says.find("{}");
    if (at != std::string::npos) {
        // With the key "max", `Missing parameter "{}"` becomes `Missing parameter "max"`. A second
        // "{}" would stay as it is.
        says.replace(at, 2, rule.key);
    }
    return says;
}

// The first entry of a value that read as numbers that is NaN or infinite:
// libcamera takes it as a number, and no range check stops it.
const Node* nonFinite(const Rule& rule, const Node& node) {
    // A new reader of real numbers has to be added here too, or its NaN and infinite values go
    // through without a warning.
    if (rule.reader != Reader::Number && rule.reader != Reader::Curve && rule.reader != Reader::NumberList &&
        rule.reader != Reader::RealNumberList && rule.reader != Reader::Matrix) {
        return nullptr;
    }
    if (node.isScalar()) {
        return std::isfinite(readAs(Reader::Number, node).number) ? nullptr : &node;
    }
    for (const Node& entry : entriesOf(node)) {
        if (!std::isfinite(readAs(Reader::Number, entry).number)) {
            return &entry;
        }
    }
    return nullptr;
}

// A row gives one finding at most. A missing member, a wrong count, a failed read, a broken limit
// and a number that is not finite are tried in that order, and a finding ends the row. The limits
// have to come after the read, as they judge its number or count.
void applyValue(const Rule& rule, const Scope& scope) {
    const Node& node = scope.holder[rule.key];
    const bool optional = rule.style == Style::Default || rule.style == Style::IfPresent ||
                          rule.style == Style::IfPresentUnchecked;
    const std::string says = saysOf(rule);
    // Null means that there is no message, which the empty string from saysOf would not show. The
    // pointer is into `says`, so that string has to live as long as `said` is used.
    const char* const said = rule.says != nullptr ? says.c_str() : nullptr;
    if (!node.exists() && rule.style == Style::DefaultLogged) {
        scope.fault(Reaction::Loads, rule.key, node, "it is missing",
                    "libcamera uses its built-in value, made for another module and lens (\"" + says + "\"); " +
                        rule.hint);
        return;
    }
    // A missing member of style Required or Unchecked does not stop here: it goes on to the count
    // and the read, which give its finding.
    if (!node.exists() && optional) {
        return;
    }
    const Reading reading = readAs(rule.reader, node);
    const LimitRow* limit = limitRow(rule.limit);
    const bool counts = limit != nullptr && limit->measure == Measure::Count;
    // libcamera counts a table before it reads its entries.
    if (counts) {
        // The read is done by now, but its failure waits: a table with a wrong count and an entry
        // that is no number gets the fault of the count alone.
        const std::string fault = countFault(rule.limit, entriesOf(node).size(), scope.out);
        if (!fault.empty()) {
            // sizes() is null for an unknown target, but countFault then gives "" and this branch
            // is not entered. The dereference relies on that.
            const std::string hint =
                "give " + std::to_string(limit->wanted(*scope.out.sizes())) + " " + limit->fault;
            scope.fault(limit->reaction, rule.key, node, fault, hint, said);
            return;
        }
    }
    if (!reading.ok) {
        if (rule.style == Style::Default && !node.exists()) {
            return;
        }
        // libcamera's message belongs to its refusal, or to a default it logs;
        // a value it ignores silently goes unmentioned.
        const Reaction reaction = failureOf(rule.style);
        // In a counted table `said` speaks of the count, so a failed read goes without it: a word
        // among the right number of weights is not reported as "Incorrect number of weights".
        const bool logged = reaction != Reaction::Default || rule.style == Style::DefaultLogged;
        scope.fault(reaction, rule.key, *reading.at, reading.why, rule.hint, counts || !logged ? nullptr : said);
        return;
    }
    // A broken limit has the reaction of its own row, not that of the rule's style: a member with
    // a default still refuses the file when it reads as 0 under AboveZero.
    if (limit != nullptr && !counts) {
        const std::string fault = limitFault(*limit, reading, node);
        if (!fault.empty()) {
            scope.fault(limit->reaction, rule.key, node, fault, rule.hint, said);
            return;
        }
    }
    // Under AboveZero, minus infinity has been refused by now, while NaN and plus infinity pass
    // the limit and get this warning.
    if (const Node* odd = nonFinite(rule, node)) {
        scope.fault(Reaction::Loads, rule.key, *odd, shownValue(*odd) + " is taken as a number",
                    "libcamera passes it through its checks and tunes the camera with it; write a finite number");
    }
}

// A member without entries runs no rule and gives no finding, so a table that needs the member has
// to say so in another row.
void applyEach(const Rule& rule, const Scope& scope) {
    const Node& list = scope.holder[rule.key];
    const std::vector<Node>& entries = entriesOf(list);
    const Path path = scope.path.member(rule.key);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        applyTable(*rule.each, Scope{entries[i], entryPath(path, list, i), scope.out});
    }
}

}  // namespace

// Of scalarKind and entryKind, exactly one is not None for each reader. listMembers relies on this
// when it falls back on the kind of the entries, so a new reader needs its place in both switches.
ScalarKind scalarKind(Reader reader) {
    switch (reader) {
    case Reader::Number:
        return ScalarKind::Number;
    case Reader::Int32:
    case Reader::Uint8:
    case Reader::Uint16:
    case Reader::Uint32:
        return ScalarKind::Integer;
    case Reader::Boolean:
        return ScalarKind::Boolean;
    case Reader::Text:
        return ScalarKind::Text;
    case Reader::Curve:
    case Reader::NumberList:
    case Reader::RealNumberList:
    case Reader::RealUintList:
    case Reader::Matrix:
    case Reader::UintObject:
        return ScalarKind::None;
    }
    return ScalarKind::None;
}

ScalarKind entryKind(Reader reader) {
    switch (reader) {
    case Reader::Curve:
    case Reader::NumberList:
    case Reader::RealNumberList:
    case Reader::Matrix:
        return ScalarKind::Number;
    case Reader::RealUintList:
    case Reader::UintObject:
        return ScalarKind::Integer;
    case Reader::Number:
    case Reader::Int32:
    case Reader::Uint8:
    case Reader::Uint16:
    case Reader::Uint32:
    case Reader::Boolean:
    case Reader::Text:
        return ScalarKind::None;
    }
    return ScalarKind::None;
}

// An entry is known by its address in the member's vector, not by its value, so `at` has to be the
// document's own node and not a copy. For the third entry the difference of the addresses is 2,
// which is the index for entryPath. A node from elsewhere, such as one deeper down, gets the
// member's path.
Path Scope::pathOf(const char* key, const Node& at) const {
    Path member = path.member(key);
    const Node& node = holder[key];
    const std::vector<Node>& entries = entriesOf(node);
    if (!entries.empty() && &at >= entries.data() && &at < entries.data() + entries.size()) {
        return entryPath(member, node, static_cast<std::size_t>(&at - entries.data()));
    }
    return member;
}

void Scope::fault(Reaction reaction, const char* key, const Node& at, std::string what, const std::string& hint,
                  const char* says) const {
    out.add(reaction, at, holder, *key != '\0' ? pathOf(key, at) : path, std::move(what), hint, says);
}

// The rows run in the order of the table, and so do their findings. Within and Reads check
// nothing: a Check row does that work, and without it their members would go unchecked although
// kindOf still knows them.
void applyTable(const Table& table, const Scope& scope) {
    for (const Rule& rule : table) {
        switch (rule.op) {
        case Rule::Op::Value:
            applyValue(rule, scope);
            break;
        case Rule::Op::Each:
            applyEach(rule, scope);
            break;
        case Rule::Op::Check:
            rule.check(scope);
            break;
        case Rule::Op::Within:
        case Rule::Op::Reads:
            break;
        }
    }
}

// The first row that gives a kind other than None wins; a row whose key matches but gives None
// does not end the search. For "channels", "0", "speed" in the AGC's table, the row for the holder
// itself finds nothing, then the row for "channels" skips two steps and finds a Number.
ScalarKind kindOf(const Table& table, const std::vector<std::string>& steps, std::size_t first) {
    if (first >= steps.size()) {
        return ScalarKind::None;
    }
    const std::string& step = steps[first];
    for (const Rule& rule : table) {
        ScalarKind kind = ScalarKind::None;
        switch (rule.op) {
        case Rule::Op::Value:
        case Rule::Op::Reads:
            if (step == rule.key) {
                // For a curve "y_target", the key as the last step gives None, "y_target", "3"
                // gives the kind of its entries, Number, and a deeper path gives None.
                kind = first + 1 == steps.size() ? rule.kind() : first + 2 == steps.size() ? rule.entries() : kind;
            }
            break;
        case Rule::Op::Each:
            kind = step == rule.key ? kindOf(*rule.each, steps, first + 2) : ScalarKind::None;
            break;
        case Rule::Op::Check:
            break;
        case Rule::Op::Within:
            // An empty key uses up no step. With 0 levels `first` stays the same, so such a row
            // must not lead back to its own table, or the recursion would not end.
            if (*rule.key == '\0') {
                kind = kindOf(*rule.each, steps, first + rule.levels);
            } else if (step == rule.key) {
                kind = kindOf(*rule.each, steps, first + 1 + rule.levels);
            }
            break;
        }
        if (kind != ScalarKind::None) {
            return kind;
        }
    }
    return ScalarKind::None;
}

// Takes the same ways down as kindOf, but appends what it meets to `out`, which it does not clear.
// A table that two rows lead to is listed twice: the AGC's "speed" comes out as {"speed"} and as
// {"channels", "", "speed"}.
void listMembers(const Table& table, const std::vector<std::string>& down, std::vector<MemberRead>& out) {
    for (const Rule& rule : table) {
        std::vector<std::string> steps = down;
        if (*rule.key != '\0') {
            steps.emplace_back(rule.key);
        }
        switch (rule.op) {
        case Rule::Op::Value:
        case Rule::Op::Reads:
            out.push_back({steps, rule.kind() != ScalarKind::None ? rule.kind() : rule.entries(),
                           rule.kind() == ScalarKind::None});
            break;
        case Rule::Op::Each:
            steps.emplace_back();
            listMembers(*rule.each, steps, out);
            break;
        case Rule::Op::Within:
            // One empty step for each level: 2 levels below "constraint_modes" give
            // {"constraint_modes", "", "", "q_lo"}.
            steps.insert(steps.end(), rule.levels, std::string());
            listMembers(*rule.each, steps, out);
            break;
        case Rule::Op::Check:
            break;
        }
    }
}

// The count has to match exactly, so a table that is too long is at fault as well. For 14 weights
// and a wanted size of 15, the text says "14 weights", names the target and ends in "needs 15".
std::string countFault(Limit limit, std::size_t count, const Findings& out) {
    const LimitRow* row = limitRow(limit);
    if (row == nullptr || row->measure != Measure::Count || out.sizes() == nullptr) {
        return "";
    }
    const std::size_t wanted = row->wanted(*out.sizes());
    return count != wanted ? std::to_string(count) + " " + row->fault + ", where " + out.target() + " needs " +
                                 std::to_string(wanted)
                           : "";
}

}  // namespace tessaly
