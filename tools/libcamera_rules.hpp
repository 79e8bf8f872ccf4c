// SPDX-License-Identifier: LGPL-2.1-or-later
// What libcamera's Raspberry Pi pipeline accepts in a tuning file, as data:
// one row per rule, the sizes that depend on the target, and the keys that
// it reads as integers or booleans. An edit here updates `check`, `convert`
// and `write` alike.
#ifndef TESSALY_LIBCAMERA_RULES_HPP
#define TESSALY_LIBCAMERA_RULES_HPP

#include <cstddef>
#include <initializer_list>
#include <string>

#include "tuning_check.hpp"

namespace tessaly {

enum class RuleId {
    NotJson,
    TooDeep,
    NotObject,
    DuplicateKey,
    TrailingComma,
    VersionTooNew,
    VersionNotNumber,
    LegacyLayout,
    LegacyWithAlgorithms,
    NoTarget,
    UnknownTarget,
    OtherTarget,
    MeteringWeights,
    LuminanceLut,
    CalibrationTable,
    CacLuts,
    RepeatedAlgorithm,
    HdrCadence,
    HdrQuantiles,
    HdrDiffPower,
    NotInteger,
    NotBoolean,
    UnknownBlock,
    SdnWithoutDenoise,
    DefaultModeChanged,
};

struct Rule {
    RuleId id;
    Severity severity;
    const char* where;   // the members it is about
    const char* what;    // what is wrong; "{}" are filled in order
    const char* remedy;  // what to do; "{}" continue the same order
};

const Rule& rule(RuleId id);

// The finding for a rule: "what, remedy", with `values` filling the "{}".
Finding makeFinding(RuleId id, unsigned long line, const std::string& path,
                    std::initializer_list<std::string> values = {});

// The sizes that one target's pipeline requires.
struct TargetSizes {
    const char* target;                // the "target" value
    std::size_t meteringWeights;       // "weights" of each "rpi.agc" metering mode
    std::size_t luminanceLut;          // "luminance_lut" of "rpi.alsc"
    std::size_t calibrationTable;      // each "table" of calibrations_Cr / calibrations_Cb
    bool hasCac;                       // "rpi.cac" with all four luts works
};

// The pipelines, as a tuning file's "target" names them.
constexpr const char* kTargetVc4 = "bcm2835";
constexpr const char* kTargetPisp = "pisp";

// One row per target that libcamera knows.
extern const TargetSizes kTargetSizes[2];

// The row of a known target, or nullptr.
const TargetSizes* targetSizes(const std::string& target);

// The luts of "rpi.cac" that, all four present, need the hardware stage.
extern const char* const kCacLutKeys[4];

// The lists of colour calibrations of "rpi.alsc", each with a "table" per
// colour temperature "ct".
extern const char* const kAlscCalibrationKeys[2];

// The target libcamera assumes for a file that names none.
extern const char* const kDefaultTarget;

// Whether libcamera has an algorithm for a block name.
bool isKnownBlock(const std::string& name);

// The algorithm type of a block name: "dpc" for "rpi.dpc". libcamera refuses
// two enabled blocks of one type.
std::string algorithmType(const std::string& name);

// Whether libcamera reads `key`, inside the block named `block`, as an
// integer: every value of it (an element of an array, a member of an
// object) must then be plain integer text.
bool isIntegerKey(const std::string& block, const std::string& key);

// Whether libcamera reads `key` as a boolean.
bool isBooleanKey(const std::string& key);

// "rpi.agc" mode lists whose first member is the default, by name as the
// messages say it ("metering", "exposure", "constraint").
struct DefaultModeList {
    const char* key;   // "metering_modes"
    const char* kind;  // "metering"
};
extern const DefaultModeList kDefaultModeLists[3];

// The HDR mode limits.
constexpr double kMaxHdrDiffPower = 15;
// The first "version" that libcamera refuses, and the first that is not legacy.
constexpr double kFirstUnknownVersion = 3;
constexpr double kFirstVersionedLayout = 2;

}  // namespace tessaly

#endif  // TESSALY_LIBCAMERA_RULES_HPP
