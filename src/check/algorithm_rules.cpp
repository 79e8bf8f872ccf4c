// SPDX-License-Identifier: LGPL-2.1-or-later
// What each of libcamera's Raspberry Pi algorithms requires of its block, as
// one table per algorithm. A row reads one member the way the algorithm does
// and says what libcamera does when the read fails: a member with a default
// is ignored (a warning), a required one refuses the file, an unchecked one
// aborts the camera program. Rules that tie members together are named
// functions listed in the same table.
#include <cmath>
#include <cstring>
#include <vector>

#include "member_kind.hpp"
#include "rules.hpp"
#include "safe_text.hpp"
#include "value_readers.hpp"

namespace tessaly {

namespace {

// Decides what a failed read costs. applyValue passes over a missing member for Default, IfPresent
// and IfPresentUnchecked, and failureOf turns what is left into a reaction. A value that reads but
// breaks its Limit is judged apart from the style.
enum class Style : std::uint8_t {
    Default,             // missing or unreadable: the default is used
    Required,            // missing or unreadable: refused
    IfPresent,           // missing: fine; present and unreadable: refused
    Unchecked,           // missing or unreadable: aborts
    IfPresentUnchecked,  // missing: fine; present and unreadable: aborts
};

// A check of a value that did read.
enum class Limit : std::uint8_t {
    None,
    AboveZero,        // > 0 (NaN passes, as libcamera's check is "<= 0 refuses")
    AboveOne,         // > 1
    AtLeastZero,      // >= 0
    Slope,            // 0 <= x < 1
    DpcStrength,      // 0, 1 or 2
    DiffPower,        // below 16, or libcamera aborts
    MeteringWeights,  // the target's AGC zones
    AlscTable,        // the target's lens-shading grid
    CacLut,           // the target's CAC grid
    EvenCount,        // pairs of values, or libcamera aborts
};

// Declared ahead because RuleCheck takes a Scope and Rule stores a RuleCheck; a reference to an
// incomplete type is enough until Scope is defined below.
struct Scope;
using RuleCheck = void (*)(const Scope&);

// One row of a table, and `op` decides which fields count. Value uses the key, reader, style,
// limit and texts, Each uses the key and `each`, Check uses `check` alone, and the others hold
// fillers. applyTable runs the rows against a file, while tableKind and addMembers read the same
// rows to tell how a member is read, so a changed row changes both answers.
struct Rule {
    enum class Op : std::uint8_t { Value, Each, Check };
    Op op;
    const char* key;
    Reader reader;
    Style style;
    Limit limit;
    // Empty in the rows with a counted limit: the fault for a wrong count gets its hint in
    // applyValue, from the size that the target needs.
    const char* hint;                // what to write instead
    const char* says;                // libcamera's own message, where it has one
    const std::vector<Rule>* each;   // Op::Each: the rules of every entry of the member
    RuleCheck check;                 // Op::Check
};

using Table = std::vector<Rule>;

Rule value(const char* key, Reader reader, Style style, const char* hint, Limit limit = Limit::None,
           const char* says = nullptr) {
    return Rule{Rule::Op::Value, key, reader, style, limit, hint, says, nullptr, nullptr};
}
// Keeps the address of `table`, not a copy, so the table has to be a named one that lives as long
// as the row; a temporary would leave the pointer dangling. A missing or empty list gives
// applyEach nothing to do, so a list that must have entries needs a presence check of its own in
// the table.
Rule each(const char* key, const Table& table) {
    return Rule{Rule::Op::Each, key, Reader::Text, Style::Default, Limit::None, "", nullptr, &table, nullptr};
}
// The row says nothing of which members the function reads. Those that no other row covers must be
// listed in kNamedReadings, or memberKind and ruledMembers do not know them.
Rule named(RuleCheck check) {
    return Rule{Rule::Op::Check, "", Reader::Text, Style::Default, Limit::None, "", nullptr, nullptr, check};
}
// Members with a default: a value that does not read is ignored.
Rule number(const char* key) {
    return value(key, Reader::Number, Style::Default, "write a number");
}
Rule integer(const char* key, Reader reader) {
    return value(key, reader, Style::Default, "write digits only, such as 4000");
}

// What a rule is applied to. The holder and the findings are references, so a Scope is only good
// while the node tree and the findings live; the path is its own copy. Going down into an entry
// means building a new Scope for it, with the same findings.
struct Scope {
    const Node& holder;   // the block, or the mode, channel or entry the rules are about
    Path path;
    Findings& out;

    // Finds the path of a faulty node from its address: when `at` lies inside the member's array
    // of entries, its offset there is the index, otherwise the path is that of the member. A fault
    // on the third value of "ct_curve" has offset 2 and so names entry 2. `at` must therefore be
    // the node in the tree; a copy would lie outside the array and lose its index. Only one level
    // is searched.
    Path pathOf(const char* key, const Node& at) const {
        Path member = path.member(key);
        const Node& node = holder[key];
        const std::vector<Node>& entries = entriesOf(node);
        if (!entries.empty() && &at >= entries.data() && &at < entries.data() + entries.size()) {
            return entryPath(member, node, static_cast<std::size_t>(&at - entries.data()));
        }
        return member;
    }
    void fault(Reaction reaction, const char* key, const Node& at, std::string what, const std::string& hint,
               const char* says = nullptr) const {
        // An empty key blames the holder itself instead of one of its members.
        out.add(reaction, at, holder, *key != '\0' ? pathOf(key, at) : path, std::move(what), hint, says);
    }
};

const char* sizeHint(Limit limit) {
    switch (limit) {
    case Limit::MeteringWeights:
        return "weights";
    default:
        return "values";
    }
}

// The count comes from the target's grid, so the caller must have sizes in hand. The 0 of the
// other limits is a filler, not a demand for an empty list; isCount tells which limits have a real
// count.
std::size_t wantedCount(Limit limit, const TargetSizes& sizes) {
    switch (limit) {
    case Limit::MeteringWeights:
        return sizes.grid.meteringWeights;
    case Limit::AlscTable:
        return sizes.grid.alscValues();
    case Limit::CacLut:
        return sizes.grid.cacLut;
    default:
        return 0;
    }
}

// The fault of a limit on a value that did read, or "".
std::string limitFault(Limit limit, const Reading& reading, const Node& node, const Findings& out) {
    // Only the field that suits the limit matters: `number` for the bounds on a value, `count` for
    // the limits on a list.
    const double v = reading.number;
    const std::string shown = shownValue(node);
    switch (limit) {
    case Limit::None:
        return "";
    case Limit::AboveZero:
        return v <= 0 ? shown + " is not above 0" : "";
    case Limit::AboveOne:
        return v <= 1 ? shown + " is not above 1.0" : "";
    case Limit::AtLeastZero:
        return v < 0 ? shown + " is below 0" : "";
    case Limit::Slope:
        // NaN compares false with both bounds and passes, as it does for the limits above. In a
        // Reader::Number row it then reaches the finite check at the end of applyValue, which
        // reports it as loaded.
        return v < 0 || v >= 1 ? shown + " is not from 0 up to 1 (1 excluded)" : "";
    case Limit::DpcStrength:
        return v != 0 && v != 1 && v != 2 ? shown + " is not 0, 1 or 2" : "";
    case Limit::DiffPower:
        // 15 passes and 16 is the first value at fault, which is why the text says "above 15".
        return v >= 16 ? shown + " is above 15" : "";
    case Limit::EvenCount:
        return reading.count % 2 != 0 ? "an odd number of values (" + std::to_string(reading.count) + ")" : "";
    case Limit::MeteringWeights:
    case Limit::AlscTable:
    case Limit::CacLut: {
        // With no sizes for the target a count cannot be judged, so it passes. applyValue relies
        // on this: it dereferences sizes() for its hint only after a fault that is not empty.
        if (out.sizes() == nullptr) {
            return "";
        }
        const std::size_t wanted = wantedCount(limit, *out.sizes());
        return reading.count != wanted ? std::to_string(reading.count) + " " + sizeHint(limit) + ", where " +
                                             out.target() + " needs " + std::to_string(wanted)
                                       : "";
    }
    }
    return "";
}

// Required and IfPresent share a reaction, as do the two unchecked styles, because applyValue has
// already returned for a missing member that may be missing. What remains differs only in how hard
// libcamera fails.
Reaction failureOf(Style style) {
    switch (style) {
    case Style::Default:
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

// The limits whose count depends on the target. EvenCount is left out on purpose: it needs no
// target, is judged after the read, and ends in an abort instead of a refusal.
bool isCount(Limit limit) {
    return limit == Limit::MeteringWeights || limit == Limit::AlscTable || limit == Limit::CacLut;
}

// Checks one member and adds at most one finding, since each fault returns. The steps are absence,
// count, read, limit and finiteness, and their order decides which fault a value with several of
// them is reported for.
void applyValue(const Rule& rule, const Scope& scope) {
    const Node& node = scope.holder[rule.key];
    const bool optional = rule.style == Style::Default || rule.style == Style::IfPresent ||
                          rule.style == Style::IfPresentUnchecked;
    if (!node.exists() && optional) {
        return;
    }
    const Reading reading = readAs(rule.reader, node);
    // libcamera counts a table before it reads its entries.
    if (isCount(rule.limit)) {
        Reading counted = reading;
        // Counts the entries in the tree, not those the reader got through, so that a table that
        // is both too short and holds a bad entry is reported for its size.
        counted.count = entriesOf(node).size();
        const std::string fault = limitFault(rule.limit, counted, node, scope.out);
        if (!fault.empty()) {
            const std::string hint = "give " + std::to_string(wantedCount(rule.limit, *scope.out.sizes())) + " " +
                                     sizeHint(rule.limit);
            scope.fault(Reaction::Refuse, rule.key, node, fault, hint, rule.says);
            return;
        }
    }
    if (!reading.ok) {
        if (rule.style == Style::Default && !node.exists()) {
            return;
        }
        // libcamera's message belongs to its refusal; a value it ignores goes unmentioned.
        const Reaction reaction = failureOf(rule.style);
        // `reading.at` is the node that failed, which may be an entry of the member, and fault
        // then names that entry in the path. The message of a counted row speaks of the number of
        // values, so it is left out here, where the count has already passed or could not be
        // judged.
        scope.fault(reaction, rule.key, *reading.at, reading.why, rule.hint,
                    isCount(rule.limit) || reaction == Reaction::Default ? nullptr : rule.says);
        return;
    }
    if (!isCount(rule.limit)) {
        const std::string fault = limitFault(rule.limit, reading, node, scope.out);
        if (!fault.empty()) {
            // The reaction to a broken limit does not come from the style. For "transverse_pos",
            // which has a default, a value that does not read is only ignored, while a 0 does
            // read, fails AboveZero and refuses the file.
            const Reaction reaction = rule.limit == Limit::DiffPower || rule.limit == Limit::EvenCount
                                          ? Reaction::Abort
                                          : Reaction::Refuse;
            scope.fault(reaction, rule.key, node, fault, rule.hint, rule.says);
            return;
        }
    }
    // Reached only when the read and the limit both passed, so an infinity or NaN is reported
    // once. Rows that read lists or curves are not looked at here.
    if (rule.reader == Reader::Number && !std::isfinite(reading.number)) {
        scope.fault(Reaction::Loads, rule.key, node, shownValue(node) + " is taken as a number",
                    "the camera is tuned with it as it is; write a finite number");
    }
}

// Declared ahead because applyEach and applyTable call each other, one level of the file deeper
// each time.
void applyTable(const Table& table, const Scope& scope);

// Applies the sub-table to every entry with the entry as the new holder, so the keys in that table
// are relative to the entry. For "speeds" in "rpi.af", each speed is checked against kAfSpeed on
// its own.
void applyEach(const Rule& rule, const Scope& scope) {
    const Node& list = scope.holder[rule.key];
    const std::vector<Node>& entries = entriesOf(list);
    const Path path = scope.path.member(rule.key);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Node& entry = entries[i];
        applyTable(*rule.each, Scope{entry, entryPath(path, list, i), scope.out});
    }
}

// Every row runs, whatever the rows before it found, and findings are added in row order. A named
// check must therefore cope with members that are missing or do not read; the ones here return
// quietly when another row already reports the cause.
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
        }
    }
}

// ----- Rules that tie members together -----------------------------------

// A list that must have an entry when it is present (or always).
void atLeastOne(const Scope& scope, const char* key, bool required, const char* what, const char* says,
                const char* hint) {
    // `required` only decides about a member that is missing: without it, leaving the member out
    // is fine, but giving an empty one is still refused.
    const Node& node = scope.holder[key];
    if ((node.exists() || required) && entriesOf(node).empty()) {
        scope.fault(Reaction::Refuse, key, node, node.exists() ? shownValue(node) + " holds " + what : std::string("it is missing"),
                    hint, says);
    }
}

bool isBound(const Node& node) {
    if (!node.isScalar()) {
        return false;
    }
    std::string upper(node.text);
    for (char& c : upper) {
        // Shifts ASCII letters only and so does not depend on the locale: 'a' is 97 and becomes
        // 65, 'A'. "upper", "Upper" and "UPPER" all pass, while a text with a space around the
        // word does not.
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    return upper == "UPPER" || upper == "LOWER";
}

// "bound" of an AGC constraint or channel constraint: UPPER or LOWER in any case.
void upperOrLower(const Scope& scope, const char* says) {
    // Reads the node directly and not through a Reader, so a missing, unreadable or misspelt bound
    // ends in the same refusal with the same message.
    const Node& bound = scope.holder["bound"];
    if (!isBound(bound)) {
        scope.fault(Reaction::Refuse, "bound", bound, bound.exists() ? shownValue(bound) + " is not UPPER or LOWER" : "it is missing",
                    "write \"UPPER\" or \"LOWER\"", says);
    }
}

void constraintBound(const Scope& scope) {
    upperOrLower(scope, "AGC constraint type should be UPPER or LOWER");
}

void channelBound(const Scope& scope) {
    upperOrLower(scope, "AGC channel constraint type should be UPPER or LOWER");
}

// Ties the two lists together, and so runs after the rows that check each of them. It needs both
// readings to be good, since the counts of a failed one mean nothing here.
void exposureProfile(const Scope& scope) {
    const Reading shutter = readAs(Reader::RealNumberList, scope.holder["shutter"]);
    const Reading gain = readAs(Reader::RealNumberList, scope.holder["gain"]);
    if (!shutter.ok || !gain.ok) {
        return;  // the rows of the two lists say why
    }
    // The length comes before the comparison of the two lists: one shutter time with one gain is
    // refused as too short although the counts agree. With 1 shutter time and 3 gains the fault
    // goes to "shutter"; with 3 and 1 it goes to "gain".
    if (shutter.count < 2 || gain.count < 2) {
        scope.fault(Reaction::Refuse, shutter.count < 2 ? "shutter" : "gain",
                    scope.holder[shutter.count < 2 ? "shutter" : "gain"],
                    std::to_string(std::min(shutter.count, gain.count)) + " entries, where an exposure profile needs 2 or more",
                    "give at least two shutter times and two gains",
                    "AgcExposureMode: must have at least two entries in exposure profile");
    } else if (shutter.count != gain.count) {
        scope.fault(Reaction::Refuse, "gain", scope.holder["gain"],
                    std::to_string(gain.count) + " gains for " + std::to_string(shutter.count) + " shutter times",
                    "give as many gains as shutter times",
                    "AgcExposureMode: expect same number of exposure and gain entries in exposure profile");
    }
}

// Mode lists that load but leave the camera without what programs ask for.
void modeList(const Scope& scope, const char* key, bool needed, const char* consequence) {
    const Node& modes = scope.holder[key];
    // Tested before emptiness, so a list gets this finding even when it has no entries, and never
    // both findings.
    if (modes.isList()) {
        scope.fault(Reaction::Loads, key, modes, "the modes are a list, not an object of named modes",
                    "libcamera keeps only the last one, named \"\", so no program can select a mode by name; "
                    "write an object such as { \"normal\": { ... } }");
    } else if (needed && entriesOf(modes).empty()) {
        scope.fault(Reaction::Loads, key, modes, modes.exists() ? "no mode" : "it is missing", consequence);
    }
}

// Gives findings about what the file leads to at run time; none of them stops the file from
// loading. The empty text for "constraint_modes" is never shown, because modeList uses the
// consequence only when the mode is needed.
void agcModeLists(const Scope& scope) {
    modeList(scope, "metering_modes", true,
             "libcamera loads it with no metering weights, and the AGC fails at the first frame; give a metering mode");
    modeList(scope, "exposure_modes", true,
             "libcamera loads it with no exposure profile, and the first exposure is computed from nothing; give an "
             "exposure mode");
    modeList(scope, "constraint_modes", false, "");
}

// Looks only for modes given as a list. An empty "modes" is refused by awbModesPresent, so
// `needed` stays false and the same gap is not reported twice.
void awbModeList(const Scope& scope) {
    modeList(scope, "modes", false, "");
}

void agcChannelsPresent(const Scope& scope) {
    const Node& channels = scope.holder["channels"];
    if (channels.exists() && entriesOf(channels).empty()) {
        scope.fault(Reaction::Refuse, "channels", channels, shownValue(channels) + " holds no channel",
                    "give a list of channel objects, or leave \"channels\" out", "No AGC channels provided");
    }
}

// A member that must increase strictly over the entries of a list.
struct Order {
    const char* list;    // the list, a member of the holder
    const char* member;  // the member of each entry: "ct", "lux"
    // The text for a first entry that fails says "not above 0", so this has to be 0 or NaN for the
    // message to be true.
    double first;        // the first entry's value must be above it; NaN: any value
    const char* entry;   // what an entry is called in the message: "entry", "prior"
    const char* hint;
    const char* says;    // libcamera's message
};

// libcamera compares each value with the one before it, "<=" refusing, so
// that a NaN passes and so does the value after it.
void increasing(const Scope& scope, const Order& order) {
    const Node& list = scope.holder[order.list];
    const std::vector<Node>& entries = entriesOf(list);
    // Holds the value that the next entry must exceed. For ct values 3000, 4000, 4000 it goes to
    // 3000 and then 4000, and the third entry fails on 4000 <= 4000. The walk stops at the first
    // fault, so one misplaced entry does not bring a finding for each entry after it.
    double last = order.first;
    // With NaN as the start there is nothing to compare the first entry with, so any first value
    // is accepted.
    bool any = !std::isnan(order.first);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Node& member = entries[i][order.member];
        const Reading reading = readAs(Reader::Number, member);
        if (!reading.ok) {
            return;  // the entry's row says why
        }
        if (any && reading.number <= last) {
            // Built by hand because the value lies two levels below the scope, in a member of an
            // entry, and pathOf looks only one level down. For the same reason the finding goes
            // straight to `out`, with the entry as its holder.
            const Path at = entryPath(scope.path.member(order.list), list, i).member(order.member);
            scope.out.add(Reaction::Refuse, member, entries[i], at,
                          std::string(order.member) + " " + shownValue(member) +
                              (i == 0 ? " is not above 0" : std::string(" does not increase on the ") + order.entry + " before it"),
                          order.hint, order.says);
            return;
        }
        any = true;
        last = reading.number;
    }
}

// Starts from NaN, so a first ct of 0 or less passes this check, unlike in the calibrations of
// "rpi.alsc".
void ccmOrder(const Scope& scope) {
    increasing(scope, {"ccms", "ct", std::nan(""), "entry", "order the entries by increasing colour temperature",
                       "CCM not in increasing colour temperature order"});
}
// The matrices are required, so a missing "ccms" is refused just as an empty one is. The each row
// alone would pass over both in silence.
void ccmsPresent(const Scope& scope) {
    atLeastOne(scope, "ccms", true, "no matrix", "No CCMs specified", "give a list of entries with \"ct\" and \"ccm\"");
}
// Starts from 0, so even a lone entry is refused when its ct is 0 or negative.
void alscCrOrder(const Scope& scope) {
    increasing(scope, {"calibrations_Cr", "ct", 0, "entry", "order the entries by increasing colour temperature",
                       "Entries in calibrations_Cr must be in increasing ct order"});
}
void alscCbOrder(const Scope& scope) {
    increasing(scope, {"calibrations_Cb", "ct", 0, "entry", "order the entries by increasing colour temperature",
                       "Entries in calibrations_Cb must be in increasing ct order"});
}

void awbCtCurve(const Scope& scope) {
    const Node& curve = scope.holder["ct_curve"];
    if (!curve.exists()) {
        return;
    }
    const std::vector<Node>& entries = entriesOf(curve);
    // The shape is judged before the numbers. 7 values leave a remainder of 1 and are refused
    // here; 3 values or none at all pass this test and fail the next one, which wants two whole
    // triples.
    if (entries.size() % 3 != 0) {
        scope.fault(Reaction::Refuse, "ct_curve", curve,
                    std::to_string(entries.size()) + " values, not a multiple of 3 (ct, r, b)",
                    "give triples of ct, r and b", "AwbConfig: incomplete CT curve entry");
        return;
    }
    if (entries.size() < 6) {
        scope.fault(Reaction::Refuse, "ct_curve", curve, std::to_string(entries.size()) + " values, where it needs 6 or more",
                    "give at least two triples of ct, r and b", "AwbConfig: insufficient points in CT curve");
        return;
    }
    // Checked as a whole first, so that the loop below can take each ct without testing its
    // reading again.
    const Reading numbers = readAs(Reader::NumberList, curve);
    if (!numbers.ok) {
        scope.fault(Reaction::Refuse, "ct_curve", *numbers.at, numbers.why, "write numbers only, in triples");
        return;
    }
    // The last ct that was kept, not the last one seen. For 3000, 4000, 3500, 4500 the 3500 is
    // dropped, this stays at 4000, and 4500 is kept.
    double kept = 0;
    for (std::size_t i = 0; i < entries.size(); i += 3) {
        const double ct = readAs(Reader::Number, entries[i]).number;
        // Only an exact repeat of the kept ct aborts, and it ends the walk. It is tested before
        // the next condition, which would otherwise report the repeat as merely dropped.
        if (i != 0 && ct == kept) {
            scope.fault(Reaction::Abort, "ct_curve", entries[i], "ct " + shownValue(entries[i]) + " repeats the one before it",
                        "give each colour temperature once, in increasing order");
            return;
        }
        // The margin makes a step of a millionth or less count as no increase: such a triple is
        // dropped like one that goes backwards. The first triple is always kept, whatever its ct.
        if (i == 0 || ct > kept + 1e-6) {
            kept = ct;
        } else {
            scope.fault(Reaction::Loads, "ct_curve", entries[i],
                        "ct " + shownValue(entries[i]) + " does not increase on the one before it",
                        "libcamera drops it with its r and b; order the triples by increasing ct");
        }
    }
}

// Leaving "modes" out is accepted; an empty one is refused. The same holds for "priors" in the
// next check.
void awbModesPresent(const Scope& scope) {
    atLeastOne(scope, "modes", false, "no mode", "AwbConfig: no AWB modes configured", "give at least one mode with \"lo\" and \"hi\"");
}
void awbPriorsPresent(const Scope& scope) {
    atLeastOne(scope, "priors", false, "no prior", "AwbConfig: no AWB priors configured", "give at least one prior with \"lux\" and \"prior\"");
}
void awbPriorOrder(const Scope& scope) {
    increasing(scope, {"priors", "lux", std::nan(""), "prior", "order the priors by increasing lux",
                       "AwbConfig: Prior must be ordered in increasing lux value"});
}

// Declared ahead because kAlsc names it, while its definition has to follow the two tables it
// applies, which come after kAlsc.
void alscLuminance(const Scope& scope);

void cacLuts(const Scope& scope);

// Every member of "rpi.hdr" is a mode.
void hdrModes(const Scope& scope);

// ----- The tables ----------------------------------------------------------

const Table kMeteringMode = {
    value("weights", Reader::NumberList, Style::Required, "", Limit::MeteringWeights,
          "AgcMeteringMode: Incorrect number of weights"),
};

// The check that compares the lists comes last, so a list that does not read is reported by its
// own row and exposureProfile then stays silent.
const Table kExposureMode = {
    value("shutter", Reader::RealNumberList, Style::Required, "give a list of shutter times in microseconds"),
    value("gain", Reader::RealNumberList, Style::Required, "give a list of gains"),
    named(exposureProfile),
};

const Table kConstraint = {
    named(constraintBound),
    value("q_lo", Reader::Number, Style::Required, "give a number from 0 to 1"),
    value("q_hi", Reader::Number, Style::Required, "give a number from 0 to 1"),
    value("y_target", Reader::Curve, Style::Required, "give a curve such as [ 0, 0.5, 1000, 0.5 ]"),
};

const Table kChannelConstraint = {
    value("channel", Reader::Uint32, Style::Required, "give the channel's number", Limit::None,
          "AGC channel constraint must have a channel"),
    named(channelBound),
    value("factor", Reader::Number, Style::Required, "give a number", Limit::None,
          "AGC channel constraint must have a factor"),
};

// A constraint lies two levels below "constraint_modes": a mode, then an entry of that mode. An
// each row goes down one level only and expects a key at each level, hence this loop. The row for
// it in kNamedReadings has two empty steps for the same two levels.
void constraintModes(const Scope& scope) {
    const Node& modes = scope.holder["constraint_modes"];
    const Path path = scope.path.member("constraint_modes");
    const std::vector<Node>& entries = entriesOf(modes);
    for (std::size_t m = 0; m < entries.size(); ++m) {
        // The constraints are the entries of the mode itself.
        const Node& mode = entries[m];
        const Path modePath = entryPath(path, modes, m);
        const std::vector<Node>& constraints = entriesOf(mode);
        for (std::size_t i = 0; i < constraints.size(); ++i) {
            applyTable(kConstraint, Scope{constraints[i], entryPath(modePath, mode, i), scope.out});
        }
    }
}

// Serves both layouts of "rpi.agc": agcChannels applies it to the block itself or to each of its
// channels. A row added here covers both.
const Table kAgcChannel = {
    named(agcModeLists),
    each("metering_modes", kMeteringMode),
    each("exposure_modes", kExposureMode),
    named(constraintModes),
    each("channel_constraints", kChannelConstraint),
    value("y_target", Reader::Curve, Style::Required, "give a curve such as [ 0, 0.16, 1000, 0.165 ]"),
    integer("startup_frames", Reader::Uint16),
    integer("convergence_frames", Reader::Uint32),
    integer("desaturate", Reader::Int32),
    number("speed"),
    number("fast_reduce_threshold"),
    number("base_ev"),
    number("default_exposure_time"),
    number("default_analogue_gain"),
    number("stable_region"),
    number("max_digital_gain"),
};

void agcChannels(const Scope& scope) {
    // Without "channels" the block is itself the only channel. As soon as the member is there,
    // even empty, only the channels are checked, and AGC settings written beside it get no finding
    // from these rules.
    if (!scope.holder.has("channels")) {
        applyTable(kAgcChannel, scope);
        return;
    }
    agcChannelsPresent(scope);
    const Node& channels = scope.holder["channels"];
    const Path path = scope.path.member("channels");
    const std::vector<Node>& entries = entriesOf(channels);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        applyTable(kAgcChannel, Scope{entries[i], entryPath(path, channels, i), scope.out});
    }
}

// A single check, because which node the rows of kAgcChannel apply to depends on the file and
// cannot be written as a fixed row.
const Table kAgc = {named(agcChannels)};

const Table kAwbMode = {
    value("lo", Reader::Number, Style::Required, "give the lowest colour temperature of the mode"),
    value("hi", Reader::Number, Style::Required, "give the highest colour temperature of the mode"),
};

const Table kAwbPrior = {
    value("lux", Reader::Number, Style::Required, "give the prior's lux"),
    value("prior", Reader::Curve, Style::Required, "give a curve of colour temperature against probability"),
};

// The presence checks stand beside the each rows because an each row accepts an empty list.
// awbPriorOrder follows the rows of the priors, since it gives up without a word at a lux that
// does not read and leaves that finding to them.
const Table kAwb = {
    named(awbCtCurve),
    named(awbModesPresent),
    named(awbModeList),
    each("modes", kAwbMode),
    value("transverse_pos", Reader::Number, Style::Default, "write a number above 0", Limit::AboveZero,
          "AwbConfig: transverse_pos must be > 0"),
    value("transverse_neg", Reader::Number, Style::Default, "write a number above 0", Limit::AboveZero,
          "AwbConfig: transverse_neg must be > 0"),
    named(awbPriorsPresent),
    each("priors", kAwbPrior),
    named(awbPriorOrder),
    integer("bayes", Reader::Int32),
    integer("frame_period", Reader::Uint16),
    integer("startup_frames", Reader::Uint16),
    integer("min_G", Reader::Uint16),
    integer("convergence_frames", Reader::Uint32),
    integer("min_regions", Reader::Uint32),
    number("speed"),
    number("delta_limit"),
    number("sensitivity_r"),
    number("sensitivity_b"),
    number("min_pixels"),
    number("coarse_step"),
    number("whitepoint_r"),
    number("whitepoint_b"),
    number("bias_proportion"),
    number("bias_ct"),
};

const Table kAlscCalibration = {
    value("ct", Reader::Number, Style::Required, "give the colour temperature of the table"),
    value("table", Reader::NumberList, Style::Required, "", Limit::AlscTable, "Incorrect number of values for ct ..."),
};

// No row demands the calibrations: leaving out "calibrations_Cr" or "calibrations_Cb" is accepted,
// while every entry that is given must be complete. Each order check comes after the rows of its
// entries, which report a ct that does not read.
const Table kAlsc = {
    named(alscLuminance),
    each("calibrations_Cr", kAlscCalibration),
    named(alscCrOrder),
    each("calibrations_Cb", kAlscCalibration),
    named(alscCbOrder),
    integer("frame_period", Reader::Uint16),
    integer("startup_frames", Reader::Uint16),
    integer("min_G", Reader::Uint16),
    integer("n_iter", Reader::Uint32),
    number("speed"),
    number("sigma"),
    number("sigma_Cr"),
    number("sigma_Cb"),
    number("min_count"),
    number("omega"),
    number("luminance_strength"),
    number("default_ct"),
    number("threshold"),
    number("lambda_bound"),
};

// alscLuminance applies this only when "corner_strength" reads as a number, so what its first row
// can still find is a number of 1.0 or less. "asymmetry" is likewise checked only in that case.
const Table kAlscCornerStrength = {
    value("corner_strength", Reader::Number, Style::IfPresent, "write a number above 1.0", Limit::AboveOne,
          "corner_strength must be > 1.0"),
    value("asymmetry", Reader::Number, Style::Default, "write a number of 0 or more", Limit::AtLeastZero,
          "asymmetry must be >= 0"),
};

const Table kAlscLuminanceLut = {
    value("luminance_lut", Reader::NumberList, Style::IfPresent, "", Limit::AlscTable,
          "Invalid number of entries in LSC table"),
};

void alscLuminance(const Scope& scope) {
    // The presence of "corner_strength" settles the choice, not whether its value reads. A
    // "luminance_lut" beside it is not checked, even when the corner strength turns out to be no
    // number.
    if (scope.holder.has("corner_strength")) {
        // A corner strength that is no number means 2.0: only a number is checked.
        const Reading strength = readAs(Reader::Number, scope.holder["corner_strength"]);
        if (strength.ok) {
            applyTable(kAlscCornerStrength, scope);
        }
        return;
    }
    applyTable(kAlscLuminanceLut, scope);
}

const Table kCcmEntry = {
    value("ct", Reader::Number, Style::Required, "give the colour temperature of the matrix"),
    value("ccm", Reader::Matrix, Style::Required, "give 9 numbers, row by row", Limit::None,
          "Wrong number of values in matrix"),
};

// ccmsPresent covers the missing or empty list that the each row would skip, and ccmOrder comes
// after the entries because it is silent about a ct that they have already reported.
const Table kCcm = {
    value("saturation", Reader::Curve, Style::IfPresent, "give a curve of saturation against lux"),
    named(ccmsPresent),
    each("ccms", kCcmEntry),
    named(ccmOrder),
};

const Table kContrast = {
    value("gamma_curve", Reader::Curve, Style::Required, "give a curve such as [ 0, 0, 65535, 65535 ]"),
    integer("ce_enable", Reader::Int32),
    number("lo_histogram"),
    number("lo_level"),
    number("lo_max"),
    number("hi_histogram"),
    number("hi_level"),
    number("hi_max"),
};

const Table kDecompand = {
    value("decompand_curve", Reader::Curve, Style::Required, "give a curve"),
    integer("bitdepth", Reader::Uint32),
};

const Table kDpc = {
    value("strength", Reader::Int32, Style::Default, "write 0, 1 or 2", Limit::DpcStrength, "Bad strength value"),
};

// The limit of "slope" leaves out its upper end: 0 and 0.99 pass and 1 is refused. A slope that
// does not read at all is only ignored in favour of the default.
const Table kGeq = {
    value("slope", Reader::Number, Style::Default, "write a number from 0 up to 1", Limit::Slope, "Bad slope value"),
    value("strength", Reader::Curve, Style::IfPresent, "give a curve of strength against lux"),
    integer("offset", Reader::Uint16),
};

// The unchecked styles make a wrong type in these members end in an abort, not a refusal.
// EvenCount does the same for a list that reads well but has, say, 5 values. For "diff_power", a
// value that does not read as a Uint8 is only ignored, whereas a 16 reads and aborts.
const Table kHdrMode = {
    value("cadence", Reader::RealUintList, Style::Unchecked, "give a list of AGC channel numbers such as [ 1, 2 ]"),
    value("channel_map", Reader::UintObject, Style::IfPresentUnchecked,
          "map channel names to channel numbers, such as { \"short\": 1 }"),
    value("hi_quantile_targets", Reader::RealNumberList, Style::IfPresentUnchecked, "give pairs of numbers",
          Limit::EvenCount),
    value("quantile_targets", Reader::RealNumberList, Style::IfPresentUnchecked, "give pairs of numbers",
          Limit::EvenCount),
    value("contrast_adjustments", Reader::RealNumberList, Style::IfPresentUnchecked, "give a list of numbers"),
    value("diff_power", Reader::Uint8, Style::Default, "use at most 15", Limit::DiffPower,
          "Bad diff_power value in HDR mode"),
    integer("diffusion", Reader::Uint32),
    integer("tonemap_enable", Reader::Int32),
    integer("stitch_enable", Reader::Int32),
    integer("detail_constant", Reader::Uint16),
    integer("threshold_lo", Reader::Uint16),
};

void hdrModes(const Scope& scope) {
    // The modes are the members of the block itself, with no member around them. Anything else
    // written there is therefore taken for a mode too, and an "enabled": true would be reported as
    // one without a cadence.
    const std::vector<Node>& modes = entriesOf(scope.holder);
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const Node& mode = modes[i];
        const Path path = entryPath(scope.path, scope.holder, i);
        // Handled before the table, so that the message can tell a mode that lacks its cadence
        // from a stray member that is no mode. The rest of the rows are skipped for it, and the
        // row for "cadence" only meets modes that have one.
        if (!mode.has("cadence")) {
            scope.out.add(Reaction::Abort, mode, mode, path,
                          mode.isObject() || mode.isEmpty() ? "the mode has no cadence"
                                                            : "every member of \"rpi.hdr\" is read as a mode, and " +
                                                                  shownValue(mode) + " has no cadence",
                          mode.isObject() ? "give the mode a cadence such as [ 1, 2 ]"
                                          : "remove the member (only \"enabled\": false may stand beside the modes)",
                          "No cadence for HDR mode");
            continue;
        }
        applyTable(kHdrMode, Scope{mode, path, scope.out});
    }
}

const Table kHdr = {named(hdrModes)};

const Table kLux = {
    value("reference_shutter_speed", Reader::Number, Style::Required, "give the reference exposure time in microseconds"),
    value("reference_gain", Reader::Number, Style::Required, "give the reference gain"),
    value("reference_Y", Reader::Number, Style::Required, "give the reference Y"),
    value("reference_lux", Reader::Number, Style::Required, "give the reference lux"),
    number("reference_aperture"),
};

const Table kNoise = {
    value("reference_constant", Reader::Number, Style::Required, "give a number"),
    value("reference_slope", Reader::Number, Style::Required, "give a number"),
};

// The luts of "rpi.cac", in the order libcamera checks them, with its message.
struct CacLut {
    const char* key;
    const char* says;
};
// The order carries meaning: cacLuts stops at the first table of the wrong size, so it decides
// which table is named when several are wrong.
const CacLut kCacLuts[] = {
    {"lut_rx", "Bad CAC lut_rx table"},
    {"lut_ry", "Bad CAC lut_ry table"},
    {"lut_bx", "Bad CAC lut_bx table"},
    {"lut_by", "Bad CAC lut_by table"},
};

// A check of its own and not four value rows, because the tables matter only together and because
// entries that are not numbers bring no finding. It counts the entries and never reads them.
void cacLuts(const Scope& scope) {
    const TargetSizes* sizes = scope.out.sizes();
    if (sizes == nullptr) {
        return;  // a target that libcamera does not know: no grid to count against
    }
    for (const CacLut& lut : kCacLuts) {
        // One missing table ends the check without a finding, even when the tables that are
        // present have a wrong size.
        if (!scope.holder.has(lut.key)) {
            return;  // the stage is active only with all four
        }
    }
    // libcamera stops at the first lut of the wrong size; entries that are
    // not numbers become 0 silently.
    for (const CacLut& lut : kCacLuts) {
        const Node& node = scope.holder[lut.key];
        Reading counted;
        counted.count = entriesOf(node).size();
        const std::string fault = limitFault(Limit::CacLut, counted, node, scope.out);
        if (!fault.empty()) {
            // A wanted count of 1 is taken as the mark of a target without this stage. Asking for
            // a single value would help nobody there, so the hint says to remove or disable the
            // block.
            const std::string hint = sizes->grid.cacLut == 1
                                         ? "the " + scope.out.target() +
                                               " hardware has no such stage; remove the block or set \"enabled\": false"
                                         : "give " + std::to_string(sizes->grid.cacLut) + " values";
            scope.fault(Reaction::Refuse, lut.key, node, fault, hint, lut.says);
            return;
        }
    }
}

const Table kCac = {named(cacLuts), number("strength")};

const Table kBlackLevel = {
    integer("black_level", Reader::Uint16),
    integer("black_level_r", Reader::Uint16),
    integer("black_level_g", Reader::Uint16),
    integer("black_level_b", Reader::Uint16),
};

const Table kSaturation = {
    integer("shift_r", Reader::Uint8),
    integer("shift_g", Reader::Uint8),
    integer("shift_b", Reader::Uint8),
};

const Table kSharpen = {number("threshold"), number("strength"), number("limit")};

const Table kSync = {
    integer("port", Reader::Uint16),
    integer("sync_period", Reader::Uint32),
    integer("ready_frame", Reader::Uint32),
    integer("min_adjustment", Reader::Uint32),
};

const Table kTonemap = {
    integer("detail_constant", Reader::Uint16),
    number("detail_slope"),
    number("iir_strength"),
    number("strength"),
};

const Table kSdn = {number("deviation"), number("strength")};

const Table kAfSpeed = {
    integer("retrigger_delay", Reader::Uint32),
    integer("pdaf_frames", Reader::Uint32),
    integer("dropout_frames", Reader::Uint32),
    integer("step_frames", Reader::Uint32),
};

const Table kAf = {
    integer("conf_epsilon", Reader::Uint32),
    integer("conf_thresh", Reader::Uint32),
    integer("conf_clip", Reader::Uint32),
    integer("skip_frames", Reader::Uint32),
    value("check_for_ir", Reader::Boolean, Style::Default, "write true or false"),
    each("speeds", kAfSpeed),
};

// Lets an algorithm be known without any rules of its own: the lookup finds "rpi.denoise", so the
// name is accepted, and no member of its block is checked.
const Table kNone = {};

struct Algorithm {
    const char* name;
    const Table& rules;
};

// Each algorithm needs an entry here to be known at all; a table alone has no effect. ruledMembers
// lists the blocks in this order.
const Algorithm kAlgorithms[] = {
    {"rpi.af", kAf},           {"rpi.agc", kAgc},         {"rpi.alsc", kAlsc},
    {"rpi.awb", kAwb},         {"rpi.black_level", kBlackLevel},
    {"rpi.cac", kCac},         {"rpi.ccm", kCcm},         {"rpi.contrast", kContrast},
    {"rpi.decompand", kDecompand}, {"rpi.denoise", kNone}, {"rpi.dpc", kDpc},
    {"rpi.geq", kGeq},         {"rpi.hdr", kHdr},         {"rpi.lux", kLux},
    {"rpi.noise", kNoise},     {"rpi.saturation", kSaturation}, {"rpi.sdn", kSdn},
    {"rpi.sharpen", kSharpen}, {"rpi.sync", kSync},       {"rpi.tonemap", kTonemap},
};

// Compares names exactly, case included. The pointer leads into a static array and stays good for
// the whole run; null means an unknown name.
const Algorithm* algorithmNamed(std::string_view name) {
    for (const Algorithm& algorithm : kAlgorithms) {
        if (name == algorithm.name) {
            return &algorithm;
        }
    }
    return nullptr;
}

// ----- How the tables read each member ------------------------------------

// The kind of a scalar that a reader reads `below` steps under its member:
// 0 for the member itself, 1 for an entry of a list or object.
MemberKind readerKind(Reader reader, std::size_t below) {
    switch (reader) {
    case Reader::Number:
        return below == 0 ? MemberKind::Number : MemberKind::Unknown;
    case Reader::Int32:
    case Reader::Uint8:
    case Reader::Uint16:
    case Reader::Uint32:
        return below == 0 ? MemberKind::Integer : MemberKind::Unknown;
    case Reader::Boolean:
        return below == 0 ? MemberKind::Boolean : MemberKind::Unknown;
    case Reader::Text:
        return below == 0 ? MemberKind::Text : MemberKind::Unknown;
    case Reader::Curve:
        // A curve may be one number or a list of them, so both depths are numbers. This is also
        // why addMembers lists a curve as the member itself and not by its entries.
        return below <= 1 ? MemberKind::Number : MemberKind::Unknown;
    case Reader::NumberList:
    case Reader::RealNumberList:
    case Reader::Matrix:
        return below == 1 ? MemberKind::Number : MemberKind::Unknown;
    case Reader::RealUintList:
    case Reader::UintObject:
        // The single step is an index for a list and a name for an object; both count as one
        // level.
        return below == 1 ? MemberKind::Integer : MemberKind::Unknown;
    }
    return MemberKind::Unknown;
}

// What a named check reads besides the rows of its tables: below the keys
// of `down` ("" for any entry), the rows of `table`, or the member `key`
// with `reader`.
struct NamedReading {
    RuleCheck check;
    // Each item uses up one step of the path. An empty string matches any step, be it an index or
    // a name; any other must be the key of a member.
    std::vector<const char*> down;
    // When set, the search goes on in this table and `key` and `reader` are ignored; when null,
    // those two describe the single member that is read.
    const Table* table;
    const char* key;
    Reader reader;
};

// Has to be kept in step with the check functions by hand. A check may have several rows, as
// agcChannels has one for each layout. Checks such as exposureProfile or ccmOrder need none,
// because the members they read are covered by other rows of their tables.
const NamedReading kNamedReadings[] = {
    {agcChannels, {"channels", ""}, &kAgcChannel, nullptr, Reader::Text},
    {agcChannels, {}, &kAgcChannel, nullptr, Reader::Text},
    {constraintModes, {"constraint_modes", "", ""}, &kConstraint, nullptr, Reader::Text},
    {hdrModes, {""}, &kHdrMode, nullptr, Reader::Text},
    {alscLuminance, {}, &kAlscCornerStrength, nullptr, Reader::Text},
    {alscLuminance, {}, &kAlscLuminanceLut, nullptr, Reader::Text},
    {constraintBound, {}, nullptr, "bound", Reader::Text},
    {channelBound, {}, nullptr, "bound", Reader::Text},
    {awbCtCurve, {}, nullptr, "ct_curve", Reader::NumberList},
    {cacLuts, {}, nullptr, "lut_rx", Reader::NumberList},
    {cacLuts, {}, nullptr, "lut_ry", Reader::NumberList},
    {cacLuts, {}, nullptr, "lut_bx", Reader::NumberList},
    {cacLuts, {}, nullptr, "lut_by", Reader::NumberList},
};

bool isMember(const std::vector<Step>& steps, std::size_t at, const char* key) {
    // Also false past the end of the steps, so callers may test a position that does not exist. An
    // element step never matches a key, whatever its text.
    return at < steps.size() && !steps[at].element && steps[at].key == key;
}

MemberKind tableKind(const Table& table, const std::vector<Step>& steps, std::size_t at);

// The kind of the scalar at `steps` for a member `key` that `reader` reads at `at`.
MemberKind valueKind(const char* key, Reader reader, const std::vector<Step>& steps, std::size_t at) {
    // Subtracting is sound only after isMember has shown that `at` is within the steps; otherwise
    // the unsigned result would wrap around. For "y_target" and one entry below it, with `at` 0,
    // the depth is 2 - 0 - 1 = 1, which a curve reads as a number.
    return isMember(steps, at, key) ? readerKind(reader, steps.size() - at - 1) : MemberKind::Unknown;
}

// Walks the steps of `down` and then hands over at the position reached. For "channels", an index
// and "speed", the two steps of agcChannels move `at` from 0 to 2, and kAgcChannel finds "speed"
// there as a number. Steps that run out on the way give Unknown.
MemberKind namedKind(const NamedReading& reading, const std::vector<Step>& steps, std::size_t at) {
    for (const char* key : reading.down) {
        if (at >= steps.size() || (*key != '\0' && !isMember(steps, at, key))) {
            return MemberKind::Unknown;
        }
        ++at;
    }
    return reading.table != nullptr ? tableKind(*reading.table, steps, at)
                                    : valueKind(reading.key, reading.reader, steps, at);
}

// The counterpart of applyTable: it follows a path through the same rows without any file. The
// first row that knows the path gives the answer; a row that yields Unknown only means that the
// search goes on.
MemberKind tableKind(const Table& table, const std::vector<Step>& steps, std::size_t at) {
    for (const Rule& rule : table) {
        MemberKind kind = MemberKind::Unknown;
        switch (rule.op) {
        case Rule::Op::Value:
            kind = valueKind(rule.key, rule.reader, steps, at);
            break;
        case Rule::Op::Each:
            // Goes on two steps further, past the list's key and the entry. For "modes", "auto"
            // and "lo" in "rpi.awb" it looks up "lo" in kAwbMode at position 2. The list alone has
            // no entry step and stays Unknown.
            kind = isMember(steps, at, rule.key) && at + 1 < steps.size() ? tableKind(*rule.each, steps, at + 2) : kind;
            break;
        case Rule::Op::Check:
            for (const NamedReading& reading : kNamedReadings) {
                // Keeps the first reading that knows the path; later rows for the same check are
                // then left alone.
                if (reading.check == rule.check && kind == MemberKind::Unknown) {
                    kind = namedKind(reading, steps, at);
                }
            }
            break;
        }
        if (kind != MemberKind::Unknown) {
            return kind;
        }
    }
    return MemberKind::Unknown;
}

// Every member that the rows of `table` read, below `down`.
void addMembers(const Table& table, const std::vector<std::string>& down, const std::string& block,
                std::vector<RuledMember>& members) {
    // Takes the steps by value, because it appends the key and the caller's list must stay as it
    // was for the next reading or row.
    const auto addValue = [&](std::vector<std::string> steps, const char* key, Reader reader) {
        // True for the readers that take no scalar at the member itself, so the kind is asked one
        // level down. "weights" is a number list and gives Number for its entries; "speed" gives
        // Number for the member and leaves this false.
        const bool entries = readerKind(reader, 0) == MemberKind::Unknown;
        steps.emplace_back(key);
        members.push_back({block, steps, readerKind(reader, entries ? 1 : 0), entries});
    };
    for (const Rule& rule : table) {
        switch (rule.op) {
        case Rule::Op::Value:
            addValue(down, rule.key, rule.reader);
            break;
        case Rule::Op::Each: {
            std::vector<std::string> steps = down;
            steps.emplace_back(rule.key);
            // An empty step stands for any entry, the same convention as in NamedReading::down.
            steps.emplace_back();
            addMembers(*rule.each, steps, block, members);
            break;
        }
        case Rule::Op::Check:
            for (const NamedReading& reading : kNamedReadings) {
                // Takes every reading of the check, where tableKind stops at the first that fits.
                // The members of kAgcChannel are thus listed twice, once below "channels" and an
                // entry and once directly in the block.
                if (reading.check != rule.check) {
                    continue;
                }
                std::vector<std::string> steps = down;
                steps.insert(steps.end(), reading.down.begin(), reading.down.end());
                if (reading.table != nullptr) {
                    addMembers(*reading.table, steps, block, members);
                } else {
                    addValue(steps, reading.key, reading.reader);
                }
            }
            break;
        }
    }
}

}  // namespace

MemberKind memberKind(std::string_view block, const std::vector<Step>& steps) {
    // An empty block name stands for the top level of the file, where only "version" and "target"
    // have a kind.
    if (block.empty()) {
        // libcamera reads the version as a number and the target as text.
        if (steps.size() == 1 && isMember(steps, 0, "version")) {
            return MemberKind::Number;
        }
        return steps.size() == 1 && isMember(steps, 0, "target") ? MemberKind::Text : MemberKind::Unknown;
    }
    // Every block, known or not, may be switched off.
    if (steps.size() == 1 && isMember(steps, 0, "enabled")) {
        return MemberKind::Boolean;
    }
    const Algorithm* algorithm = algorithmNamed(block);
    return algorithm != nullptr ? tableKind(algorithm->rules, steps, 0) : MemberKind::Unknown;
}

// Lists what memberKind can answer for, with the same special cases written out again: the two
// top-level members and "enabled". A change to those cases there has to be repeated here.
std::vector<RuledMember> ruledMembers() {
    std::vector<RuledMember> members = {{"", {"version"}, MemberKind::Number, false},
                                        {"", {"target"}, MemberKind::Text, false}};
    for (const Algorithm& algorithm : kAlgorithms) {
        members.push_back({algorithm.name, {"enabled"}, MemberKind::Boolean, false});
        addMembers(algorithm.rules, {}, algorithm.name, members);
    }
    return members;
}

bool isKnownAlgorithm(std::string_view name) {
    return algorithmNamed(name) != nullptr;
}

// The block's key serves as the algorithm's name. An unknown name adds no finding, and whether the
// block is enabled is not looked at here, so the caller has to settle both.
void checkAlgorithm(const Node& block, const Path& path, Findings& findings) {
    const Algorithm* algorithm = algorithmNamed(block.key);
    if (algorithm != nullptr) {
        applyTable(algorithm->rules, Scope{block, path, findings});
    }
}

}  // namespace tessaly
