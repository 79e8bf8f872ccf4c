// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Hdr::read (hdr.cpp): the block of "rpi.hdr", every member a mode that
// HdrConfig::read reads.
#include <string>
#include <vector>

#include "src/check/algorithm_registry.hpp"
#include "src/check/targets.hpp"

namespace tessaly {

namespace {

// Curves that libcamera reads with an empty default: one that is no curve
// silently gives none.
void hdrCurves(const Scope& scope) {
    const Reading tonemapEnable = readAs(Reader::Int32, scope.holder["tonemap_enable"]);
    struct Curve {
        const char* key;
        bool read;
        const char* instead;
    };
    const Curve curves[] = {
        {"spatial_gain_curve", true, "no spatial gain at all"},
        {"tonemap", tonemapEnable.ok && tonemapEnable.number != 0, "a tonemap computed at each frame instead"},
    };
    for (const Curve& curve : curves) {
        const Node& node = scope.holder[curve.key];
        const Reading reading = readAs(Reader::Curve, node);
        if (curve.read && node.exists() && !reading.ok) {
            scope.fault(Reaction::Loads, curve.key, *reading.at, reading.why,
                        std::string("libcamera gives ") + curve.instead + ", silently; give a curve of x, y pairs");
        }
    }
}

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
    named(hdrCurves),
};

// Every member of "rpi.hdr" is a mode.
void hdrModes(const Scope& scope) {
    const std::vector<Node>& modes = entriesOf(scope.holder);
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const Node& mode = modes[i];
        const Path path = entryPath(scope.path, scope.holder, i);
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

// The modes that a Pi 5 application asks for by name; "Off" libcamera has
// even when the block does not give it.
const char* const kApplicationModes[] = {"SingleExposure", "MultiExposure", "Night"};

// On pisp, the modes that a block carried over from vc4 lacks (it has one,
// "MultiExposureUnmerged"): asking for one of them fails, and the HDR mode
// stays as it was.
void applicationModes(const Scope& scope) {
    if (scope.out.target() != kTargetPisp || (!scope.holder.isObject() && !scope.holder.isEmpty())) {
        return;
    }
    std::vector<std::string> missing;
    for (const char* mode : kApplicationModes) {
        if (!scope.holder.has(mode)) {
            missing.push_back(std::string("\"") + mode + "\"");
        }
    }
    if (missing.empty()) {
        return;
    }
    std::string names = missing.front();
    for (std::size_t i = 1; i < missing.size(); ++i) {
        names += (i + 1 == missing.size() ? " and " : ", ") + missing[i];
    }
    scope.out.add(Reaction::Loads, scope.holder, scope.holder, scope.path,
                  std::string(missing.size() == 1 ? "no HDR mode " : "no HDR modes ") + names +
                      ", which Pi 5 applications ask for by name",
                  "libcamera loads the file, and a request for a missing mode fails: the HDR mode stays as it was; "
                  "add the modes, as libcamera's own pisp files have them (--add-hdr-modes "
                  "of 'tessaly convert' or 'tessaly export' adds the built-in template's)");
}

const Table kHdr = {named(hdrModes), within("", 1, kHdrMode), named(applicationModes)};

}  // namespace

TESSALY_REGISTER_RULES(hdr, "rpi.hdr", kHdr);

}  // namespace tessaly
