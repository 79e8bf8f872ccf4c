// SPDX-License-Identifier: LGPL-2.1-or-later
// Mirrors Af::CfgParams::read (af.cpp): the block of "rpi.af", with
// RangeDependentParams::read for its ranges and SpeedDependentParams::read
// for its speeds. Every number that is missing or does not read keeps a
// built-in value, and libcamera logs that it is missing.
#include <initializer_list>
#include <string>

#include "src/check/algorithm_registry.hpp"

namespace tessaly {

namespace {

constexpr const char* kMissingParameter = "Missing parameter \"{}\"";

Rule param(const char* key, Reader reader) {
    return value(key, reader, Style::DefaultLogged,
                 reader == Reader::Number ? "give the value for this lens and module"
                                            : "give the value for this lens and module, in digits only",
                 Limit::None, kMissingParameter);
}

const Table kAfRange = {
    param("min", Reader::Number),
    param("max", Reader::Number),
    param("default", Reader::Number),
};

const Table kAfSpeed = {
    param("step_coarse", Reader::Number),
    param("step_fine", Reader::Number),
    param("contrast_ratio", Reader::Number),
    param("retrigger_ratio", Reader::Number),
    param("retrigger_delay", Reader::Uint32),
    param("pdaf_gain", Reader::Number),
    param("pdaf_squelch", Reader::Number),
    param("max_slew", Reader::Number),
    param("pdaf_frames", Reader::Uint32),
    param("dropout_frames", Reader::Uint32),
    param("step_frames", Reader::Uint32),
};

// A member that libcamera wants, and logs `says` without.
void wanted(const Scope& scope, const char* key, const char* says, const char* hint) {
    if (!scope.holder.has(key)) {
        scope.fault(Reaction::Loads, "", scope.holder, std::string("no \"") + key + "\"",
                    std::string("libcamera uses its built-in values, made for another module and lens (\"") + says +
                        "\"); " + hint);
    }
}

// The ranges "normal", "macro" and "full" and the speeds "normal" and
// "fast" are read; "normal" is wanted, the others default to it.
void afModes(const Scope& scope, const char* key, std::initializer_list<const char*> names, const Table& table,
             const char* none, const char* noNormal, const char* hint) {
    if (!scope.holder.has(key)) {
        wanted(scope, key, none, hint);
        return;
    }
    const Node& modes = scope.holder[key];
    const Scope listed{modes, scope.path.member(key), scope.out};
    wanted(listed, "normal", noNormal, hint);
    for (const char* name : names) {
        if (modes.has(name)) {
            applyTable(table, Scope{modes[name], listed.path.member(name), scope.out});
        }
    }
}

void afRanges(const Scope& scope) {
    afModes(scope, "ranges", {"normal", "macro", "full"}, kAfRange, "No ranges defined", "Missing range \"normal\"",
            "give the lens's \"normal\" range in dioptres: { \"min\": ..., \"max\": ..., \"default\": ... }");
}

void afSpeeds(const Scope& scope) {
    afModes(scope, "speeds", {"normal", "fast"}, kAfSpeed, "No speeds defined", "Missing speed \"normal\"",
            "give a \"normal\" speed");
}

// A map that is missing, or no curve, gives the built-in map of dioptres to
// lens positions.
void afMap(const Scope& scope) {
    const Node& map = scope.holder["map"];
    if (!map.exists()) {
        wanted(scope, "map", "No map defined", "give the curve of dioptres to lens driver positions");
    } else if (!readAs(Reader::Curve, map).ok) {
        scope.fault(Reaction::Loads, "map", map, readAs(Reader::Curve, map).why,
                    "libcamera uses its built-in map of dioptres to lens positions, made for another lens; give a "
                    "curve of dioptres to lens driver positions");
    }
}

const Table kAf = {
    named(afRanges),
    within("ranges", 1, kAfRange),
    named(afSpeeds),
    within("speeds", 1, kAfSpeed),
    param("conf_epsilon", Reader::Uint32),
    param("conf_thresh", Reader::Uint32),
    param("conf_clip", Reader::Uint32),
    param("skip_frames", Reader::Uint32),
    value("check_for_ir", Reader::Boolean, Style::DefaultLogged, "write true or false", Limit::None,
          kMissingParameter),
    named(afMap),
};

}  // namespace

TESSALY_REGISTER_RULES(af, "rpi.af", kAf);

}  // namespace tessaly
