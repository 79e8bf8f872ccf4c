// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/member_checks.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "src/check/safe_text.hpp"

namespace tessaly {

// Reports tuning members that break a rule shared by several algorithms. Each function looks its
// member up in the scope's holder, tests it and adds what it finds through the scope; the caller
// gets no result back. Findings come as Refuse, where libcamera rejects the file, or as Loads,
// where the file is taken but does not do what its writer would expect.
void atLeastOne(const Scope& scope, const char* key, bool required, const char* what, const char* says,
                const char* hint) {
    const Node& node = scope.holder[key];
    // An optional member that is absent passes; one that is present without entries does not.
    if ((node.exists() || required) && entriesOf(node).empty()) {
        scope.fault(Reaction::Refuse, key, node, node.exists() ? shownValue(node) + " holds " + what : std::string("it is missing"),
                    hint, says);
    }
}

void modeList(const Scope& scope, const char* key, bool needed, const std::string& consequence,
              std::initializer_list<const char*> selectable) {
    const Node& modes = scope.holder[key];
    if (modes.isList()) {
        // The advice quotes the first selectable name, so the caller must pass at least one. The
        // checks by name below need an object's keys, so a list ends here.
        scope.fault(Reaction::Loads, key, modes, "the modes are a list, not an object of named modes",
                    "libcamera keeps only the last one, named \"\", so no program can select a mode by name; "
                    "write an object such as { \"" + std::string(*selectable.begin()) + "\": { ... } }");
        return;
    }
    const std::vector<Node>& entries = entriesOf(modes);
    if (needed && entries.empty()) {
        scope.fault(Reaction::Loads, key, modes, modes.exists() ? "no mode" : "it is missing", consequence);
    }
    std::string names;
    for (const char* name : selectable) {
        names += std::string(names.empty() ? "" : ", ") + "\"" + name + "\"";
    }
    // The first mode is the default and is used whatever its name, so the check starts at the
    // second. With only "normal" selectable, the modes custom, normal, odd give one finding, for
    // odd.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const std::string_view name = entries[i].key;
        const bool known = std::any_of(selectable.begin(), selectable.end(),
                                       [&name](const char* candidate) { return name == candidate; });
        if (!known) {
            scope.out.add(Reaction::Loads, entries[i], modes, entryPath(scope.path.member(key), modes, i),
                          "no camera program can select the mode \"" + escapedText(name) + "\"",
                          "they set only " + names + ", and a mode of another name is used only when it is the "
                          "first, the default; rename it to one of those, or move it first");
        }
    }
}

void constantCurve(const Scope& scope, const char* key, const char* consequence) {
    const Node& curve = scope.holder[key];
    // A scalar that does not read as a curve is passed over here.
    if (curve.isScalar() && readAs(Reader::Curve, curve).ok) {
        scope.fault(Reaction::Loads, key, curve, "the bare number " + shownValue(curve) + " is a curve of one point",
                    std::string("libcamera gives every input the same output: ") + consequence +
                        "; give x, y pairs over the whole range");
    }
}

void increasing(const Scope& scope, const Order& order) {
    const Node& list = scope.holder[order.list];
    const std::vector<Node>& entries = entriesOf(list);
    double last = order.first;
    // With NaN as the bound the first entry has nothing to be compared with; later entries are
    // still held to the one before.
    bool any = !std::isnan(order.first);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Node& member = entries[i][order.member];
        const Reading reading = readAs(Reader::Number, member);
        if (!reading.ok) {
            return;  // the entry's row says why
        }
        // Equal values fail too: with a bound of 0, the values 2, 5, 5 fail at the third. The
        // message for the first entry names 0, so it fits no other bound.
        if (any && reading.number <= last) {
            const Path at = entryPath(scope.path.member(order.list), list, i).member(order.member);
            scope.out.add(Reaction::Refuse, member, entries[i], at,
                          std::string(order.member) + " " + shownValue(member) +
                              (i == 0 ? " is not above 0" : std::string(" does not increase on the ") + order.entry + " before it"),
                          order.hint, order.says);
            // The first break ends the check, so a list gives one finding at most.
            return;
        }
        any = true;
        last = reading.number;
    }
}

}  // namespace tessaly
