// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Cac::read (cac.cpp): the block of "rpi.cac" and its four luts, counted
// against the target's grid.
#include <string>

#include "src/check/algorithm_registry.hpp"
#include "src/check/targets.hpp"

namespace tessaly {

namespace {

// The luts of "rpi.cac", in the order libcamera checks them, with its message.
struct CacLut {
    const char* key;
    const char* says;
};

const CacLut kCacLuts[] = {
    {"lut_rx", "Bad CAC lut_rx table"},
    {"lut_ry", "Bad CAC lut_ry table"},
    {"lut_bx", "Bad CAC lut_bx table"},
    {"lut_by", "Bad CAC lut_by table"},
};

// A target whose grid has a single point has no CAC stage.
std::string noStage(const Scope& scope) {
    return "the " + scope.out.target() + " hardware has no such stage; remove the block or set \"enabled\": false";
}

void cacLuts(const Scope& scope) {
    const TargetSizes* sizes = scope.out.sizes();
    if (sizes == nullptr) {
        return;  // a target that libcamera does not know: no grid to count against
    }
    for (const CacLut& lut : kCacLuts) {
        if (!scope.holder.has(lut.key)) {
            return;  // the stage is active only with all four
        }
    }
    // libcamera stops at the first lut of the wrong size; entries that are
    // not numbers become 0 silently.
    for (const CacLut& lut : kCacLuts) {
        const Node& node = scope.holder[lut.key];
        const std::string fault = countFault(Limit::CacLut, entriesOf(node).size(), scope.out);
        if (!fault.empty()) {
            const std::string hint = sizes->grid.cacLut == 1 ? noStage(scope)
                                                             : "give " + std::to_string(sizes->grid.cacLut) + " values";
            scope.fault(Reaction::Refuse, lut.key, node, fault, hint, lut.says);
            return;
        }
        for (const Node& entry : entriesOf(node)) {
            const Reading reading = readAs(Reader::Number, entry);
            if (!reading.ok) {
                scope.fault(Reaction::Loads, lut.key, entry, reading.why,
                            "libcamera takes it for 0, silently; write a number");
                break;
            }
        }
    }
    if (sizes->grid.cacLut == 1) {
        scope.fault(Reaction::Loads, "", scope.holder, "four luts of one value, as " + scope.out.target() + " takes",
                    "libcamera loads the block, and it does nothing: " + noStage(scope));
    }
}

const Table kCac = {
    named(cacLuts),
    reads("lut_rx", Reader::NumberList),
    reads("lut_ry", Reader::NumberList),
    reads("lut_bx", Reader::NumberList),
    reads("lut_by", Reader::NumberList),
    number("strength"),
};

}  // namespace

TESSALY_REGISTER_RULES(cac, "rpi.cac", kCac);

}  // namespace tessaly
