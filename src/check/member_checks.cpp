// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/member_checks.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace tessaly {

void atLeastOne(const Scope& scope, const char* key, bool required, const char* what, const char* says,
                const char* hint) {
    const Node& node = scope.holder[key];
    if ((node.exists() || required) && entriesOf(node).empty()) {
        scope.fault(Reaction::Refuse, key, node, node.exists() ? shownValue(node) + " holds " + what : std::string("it is missing"),
                    hint, says);
    }
}

void modeList(const Scope& scope, const char* key, bool needed, const char* consequence) {
    const Node& modes = scope.holder[key];
    if (modes.isList()) {
        scope.fault(Reaction::Loads, key, modes, "the modes are a list, not an object of named modes",
                    "libcamera keeps only the last one, named \"\", so no program can select a mode by name; "
                    "write an object such as { \"normal\": { ... } }");
    } else if (needed && entriesOf(modes).empty()) {
        scope.fault(Reaction::Loads, key, modes, modes.exists() ? "no mode" : "it is missing", consequence);
    }
}

void increasing(const Scope& scope, const Order& order) {
    const Node& list = scope.holder[order.list];
    const std::vector<Node>& entries = entriesOf(list);
    double last = order.first;
    bool any = !std::isnan(order.first);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Node& member = entries[i][order.member];
        const Reading reading = readAs(Reader::Number, member);
        if (!reading.ok) {
            return;  // the entry's row says why
        }
        if (any && reading.number <= last) {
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

}  // namespace tessaly
