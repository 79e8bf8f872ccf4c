// SPDX-License-Identifier: LGPL-2.1-or-later
#include "libcamera_rules.hpp"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace tessaly {

namespace {

// Keeps the rules for tuning files as constant tables and turns a broken rule into a Finding that
// a user can read. A caller picks a RuleId; makeFinding() fetches its row through rule(), joins
// the problem and the remedy into one text and puts the caller's values into the "{}" markers from
// left to right. The other functions answer questions about targets, block names and keys by
// comparing strings with the tables. Nothing here changes after start-up, so the calls need no
// order and share no mutable state.
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;
constexpr Severity N = Severity::Note;

// The order of the rows is free, because rule() searches by id, but each RuleId needs a row or
// rule() throws. The "{}" of the problem and the remedy form one sequence, so a caller must pass
// values for both. MeteringWeights takes four: 225 weights in a file for "bcm2835" need the values
// 225, bcm2835, 15 and 15. A "{}" meant as literal text would be filled as well.
const Rule kRules[] = {
    {RuleId::NotJson, E, "the whole text",
     "not JSON: {}", "libcamera cannot read the file; correct the text here"},
    {RuleId::TooDeep, E, "the whole text",
     "{}", "no tuning file nests like this; the text is refused without reading further"},
    {RuleId::NotObject, E, "the top level",
     "the top level is not a JSON object",
     "libcamera needs an object with \"version\", \"target\" and \"algorithms\""},
    {RuleId::DuplicateKey, E, "any object, at any level",
     "the key \"{}\" appears again (first at line {})",
     "libcamera refuses the whole file (\"Duplicated key\"); keep one of the two"},
    {RuleId::TrailingComma, N, "before any \"]\" or \"}\"",
     "a trailing comma, which libcamera accepts",
     "the tool's library does not: convert and write need --repair to remove it"},
    {RuleId::VersionTooNew, E, "\"version\"",
     "{} is no version that libcamera knows",
     "it refuses 3 or more (\"Unrecognised version\"); use version 2"},
    {RuleId::LegacyLayout, W, "\"version\" absent or below 2",
     "the legacy layout",
     "libcamera loads it with a deprecation warning, for bcm2835; 'tessaly convert --to vc4' makes version 2 of it"},
    {RuleId::VersionNotNumber, E, "\"version\"",
     "{} is not a number", "write 2.0, the version of the layout with \"target\" and \"algorithms\""},
    {RuleId::LegacyWithAlgorithms, W, "\"target\" and \"algorithms\" without \"version\", or with one below 2",
     "\"target\" and \"algorithms\" but {}: libcamera reads the legacy layout and takes them for "
     "algorithm names, so nothing at all will be tuned",
     "write \"version\": 2.0"},
    {RuleId::NoTarget, W, "\"target\" absent",
     "no target", "libcamera assumes \"bcm2835\"; add \"target\": \"bcm2835\" or \"target\": \"pisp\""},
    {RuleId::UnknownTarget, E, "\"target\"",
     "unknown target \"{}\"", "libcamera aborts the camera process; use \"bcm2835\" or \"pisp\", in lower case"},
    {RuleId::OtherTarget, E, "\"target\"",
     "the file is for {}, not for {}",
     "the {} pipeline refuses a file for another target; check it for its own target, or use a file made for {}"},
    {RuleId::MeteringWeights, E, "\"weights\" of each metering mode of \"rpi.agc\", and of each of its \"channels\"",
     "{} weights, where {} needs {}", "libcamera refuses the file (\"Incorrect number of weights\"); give {} values"},
    {RuleId::LuminanceLut, E, "\"luminance_lut\" of \"rpi.alsc\"",
     "{} values, where {} needs {}", "libcamera refuses the file; give {} values"},
    {RuleId::CalibrationTable, E, "each \"table\" of \"calibrations_Cr\" and \"calibrations_Cb\" of \"rpi.alsc\"",
     "{} values, where {} needs {}",
     "libcamera refuses the file (\"Incorrect number of values for ct ...\"); give {} values"},
    {RuleId::CacLuts, E, "\"rpi.cac\" with \"lut_rx\", \"lut_ry\", \"lut_bx\" and \"lut_by\"",
     "chromatic aberration luts on {}",
     "libcamera refuses them, the hardware has no such stage; remove the block or set \"enabled\": false"},
    {RuleId::RepeatedAlgorithm, E, "the blocks of \"algorithms\"",
     "a second block of the algorithm type \"{}\" (the first is at line {})",
     "libcamera refuses the file (\"Algorithm type '{}' already exists\"); keep one of them"},
    {RuleId::HdrCadence, E, "\"cadence\" of each mode of \"rpi.hdr\"",
     "the mode has no cadence, or an empty one",
     "libcamera aborts the camera process; give the mode a cadence such as [ 1, 2 ]"},
    {RuleId::HdrQuantiles, E, "\"quantile_targets\" and \"hi_quantile_targets\" of each mode of \"rpi.hdr\"",
     "an odd number of values ({})", "libcamera aborts the camera process; give pairs of values"},
    {RuleId::HdrDiffPower, E, "\"diff_power\" of each mode of \"rpi.hdr\"",
     "diff_power {} is above 15", "libcamera aborts the camera process; use at most 15"},
    {RuleId::NotInteger, W, "the keys that libcamera reads as integers",
     "\"{}\" is not a plain integer", "libcamera ignores it and uses its default; write digits only, such as 4000"},
    {RuleId::NotBoolean, W, "the keys that libcamera reads as booleans, and any value spelt like one",
     "\"{}\" is not a boolean", "libcamera ignores it and uses its default; write true or false"},
    {RuleId::UnknownBlock, W, "the blocks of \"algorithms\"",
     "no algorithm is called \"{}\"", "libcamera skips the block (\"No algorithm found\"); remove it or correct its name"},
    {RuleId::SdnWithoutDenoise, W, "\"rpi.sdn\" on pisp",
     "\"rpi.sdn\" without \"rpi.denoise\"",
     "pisp takes its denoise tuning from \"rpi.denoise\" only, so the camera runs without denoise tuning; "
     "add an \"rpi.denoise\" block ('tessaly convert --to pisp' adds the template's)"},
    {RuleId::DefaultModeChanged, W, "the first of \"metering_modes\", \"exposure_modes\", \"constraint_modes\" of \"rpi.agc\"",
     "the default {} mode changes from \"{}\" to \"{}\"",
     "every program that sets no {} mode gets a different picture; move \"{}\" first to keep it"},
};

// Full block names, compared exactly and with case. "rpi.awb" and "rpi.nn.awb" are separate
// entries here, yet algorithmType() gives "awb" for both, so they count as two blocks of one type.
const char* const kKnownBlocks[] = {
    "rpi.af",      "rpi.agc",       "rpi.alsc",     "rpi.awb",       "rpi.nn.awb", "rpi.black_level",
    "rpi.cac",     "rpi.ccm",       "rpi.contrast", "rpi.decompand", "rpi.denoise", "rpi.dpc",
    "rpi.geq",     "rpi.hdr",       "rpi.lux",      "rpi.noise",     "rpi.saturation", "rpi.sdn",
    "rpi.sharpen", "rpi.sync",      "rpi.tonemap",
};

// Keys read as integers wherever they appear ("" as block), or only in one block.
struct IntegerKey {
    // An empty text makes the row hold in every block; otherwise the block name must match
    // exactly.
    const char* block;
    const char* key;
};
// A key is tied to a block where the same word may mean something else in another one: "offset"
// counts as an integer in "rpi.geq" only, while "black_level" does so wherever it appears.
const IntegerKey kIntegerKeys[] = {
    {"", "black_level"},       {"", "black_level_r"},     {"", "black_level_g"},   {"", "black_level_b"},
    {"", "startup_frames"},    {"", "frame_period"},      {"", "convergence_frames"}, {"", "channel"},
    {"", "desaturate"},        {"", "min_G"},             {"", "n_iter"},          {"", "bayes"},
    {"", "min_regions"},       {"rpi.geq", "offset"},     {"rpi.dpc", "strength"}, {"", "ce_enable"},
    {"", "bitdepth"},          {"", "detail_constant"},   {"", "diffusion"},       {"", "diff_power"},
    {"", "stitch_enable"},     {"", "tonemap_enable"},    {"", "threshold_lo"},    {"", "shift_r"},
    {"", "shift_g"},           {"", "shift_b"},           {"", "min_adjustment"},  {"", "port"},
    {"", "ready_frame"},       {"", "sync_period"},       {"", "enable_nn"},       {"rpi.hdr", "channel_map"},
    {"rpi.hdr", "cadence"},    {"rpi.af", "retrigger_delay"}, {"rpi.af", "pdaf_frames"},
    {"rpi.af", "dropout_frames"}, {"rpi.af", "step_frames"}, {"rpi.af", "conf_epsilon"},
    {"rpi.af", "conf_thresh"}, {"rpi.af", "conf_clip"},   {"rpi.af", "skip_frames"},
};

// The key alone decides here; unlike the integer keys, no block name narrows the match.
const char* const kBooleanKeys[] = {"enabled"};

}  // namespace

// The values follow the member order of TargetSizes: metering weights, luminance lut, calibration
// table, CAC stage. The two lut sizes are equal in both rows, so swapping them by mistake would
// not show until one of them changes. The header's extern declaration gives this const array
// external linkage and fixes its length at 2, so a third row needs an edit there too.
const TargetSizes kTargetSizes[2] = {
    {kTargetVc4, 15, 192, 192, false},
    {kTargetPisp, 225, 1024, 1024, true},
};

// Shares its text with the first row of kTargetSizes, so targetSizes() finds a row for the
// default.
const char* const kDefaultTarget = kTargetVc4;

const char* const kAlscCalibrationKeys[2] = {"calibrations_Cr", "calibrations_Cb"};

const char* const kCacLutKeys[4] = {"lut_rx", "lut_ry", "lut_bx", "lut_by"};

// The key finds the list in the file and the kind is the word for the message. DefaultModeChanged
// has five markers: kind, old mode, new mode, kind, old mode. With "metering", "a" and "b" the
// text ends: every program that sets no metering mode gets a different picture; move "a" first to
// keep it.
const DefaultModeList kDefaultModeLists[3] = {
    {"metering_modes", "metering"},
    {"exposure_modes", "exposure"},
    {"constraint_modes", "constraint"},
};

// Returns a reference into the constant table, so it stays valid for the whole run and the caller
// owns nothing.
const Rule& rule(RuleId id) {
    for (const Rule& row : kRules) {
        if (row.id == id) {
            return row;
        }
    }
    // Reached only when an id has no row, which is a mistake in the program and not in the tuning
    // file; hence a logic_error and not a Finding.
    throw std::logic_error("no rule row");
}

// The number of values is not checked against the row: markers left over stay in the message as
// "{}", and values left over are dropped.
Finding makeFinding(RuleId id, unsigned long line, const std::string& path,
                    std::initializer_list<std::string> values) {
    const Rule& row = rule(id);
    // The two texts are joined before any marker is filled, which lets the values run on from the
    // problem into the remedy.
    std::string message = std::string(row.what) + "; " + row.remedy;
    const std::string* value = values.begin();
    for (std::size_t at = message.find("{}"); at != std::string::npos && value != values.end();
         at = message.find("{}", at)) {
        message.replace(at, 2, *value);
        at += value->size();
        ++value;
    }
    return Finding{row.severity, line, path, message};
}

// The match is exact, so "PiSP" gives nullptr, and so does an empty name: the default target is
// not put in here. A caller must test the result before using the sizes.
const TargetSizes* targetSizes(const std::string& target) {
    for (const TargetSizes& row : kTargetSizes) {
        if (target == row.target) {
            return &row;
        }
    }
    return nullptr;
}

bool isKnownBlock(const std::string& name) {
    return std::any_of(std::begin(kKnownBlocks), std::end(kKnownBlocks),
                       [&](const char* known) { return name == known; });
}

// Cuts after the last dot, not the first: "rpi.nn.awb" gives "awb". A name without a dot comes
// back whole, and one that ends in a dot gives an empty type.
std::string algorithmType(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool isIntegerKey(const std::string& block, const std::string& key) {
    return std::any_of(std::begin(kIntegerKeys), std::end(kIntegerKeys), [&](const IntegerKey& row) {
        // The key must match in either case; the block is compared only when the row names one. So
        // "offset" in "rpi.geq" is true and "offset" in "rpi.alsc" is false.
        return key == row.key && (row.block[0] == '\0' || block == row.block);
    });
}

bool isBooleanKey(const std::string& key) {
    return std::any_of(std::begin(kBooleanKeys), std::end(kBooleanKeys),
                       [&](const char* known) { return key == known; });
}

}  // namespace tessaly
