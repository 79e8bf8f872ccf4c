// SPDX-License-Identifier: LGPL-2.1-or-later
// Rules that tie members together in the same way in several algorithms:
// a list that must have an entry, mode lists, an order of increasing values.
// Internal to the library.
#ifndef TESSALY_CHECK_MEMBER_CHECKS_HPP
#define TESSALY_CHECK_MEMBER_CHECKS_HPP

#include <initializer_list>
#include <string>

#include "src/check/rule_table.hpp"

namespace tessaly {

// A list that must have an entry when it is present (or always, when
// `required`): libcamera refuses it with `says`.
void atLeastOne(const Scope& scope, const char* key, bool required, const char* what, const char* says,
                const char* hint);

// A list of modes that loads but leaves the camera without what programs
// ask for: written as a list, or (when `needed`) empty, with `consequence`;
// and a mode after the first whose name is none of the `selectable` ones
// that camera programs set, so that it can never be chosen.
void modeList(const Scope& scope, const char* key, bool needed, const std::string& consequence,
              std::initializer_list<const char*> selectable);

// A curve written as a bare number: one point, so that every input gives
// the same output, with `consequence`.
void constantCurve(const Scope& scope, const char* key, const char* consequence);

// A member that must increase strictly over the entries of a list.
struct Order {
    const char* list;    // the list, a member of the holder
    const char* member;  // the member of each entry: "ct", "lux"
    double first;        // the first entry's value must be above it; NaN: any value
    const char* entry;   // what an entry is called in the message: "entry", "prior"
    const char* hint;
    const char* says;    // libcamera's message
};

// libcamera compares each value with the one before it, "<=" refusing, so
// that a NaN passes and so does the value after it.
void increasing(const Scope& scope, const Order& order);

}  // namespace tessaly

#endif  // TESSALY_CHECK_MEMBER_CHECKS_HPP
