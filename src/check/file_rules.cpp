// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/file_rules.hpp"

#include <stdexcept>

namespace tessaly {

namespace {

// Turns a rule's id, a place in the text and a few values into a finished Finding. fileFinding
// looks up the rule's row in a constant table, takes the severity and the abort flag from the
// row's reaction, and fills the "{}" of its two texts. Both texts draw on one list of values
// through a shared counter, so the first must be filled before the second. The short names for the
// reactions keep the rows of the table readable.
constexpr Reaction Refuse = Reaction::Refuse;
constexpr Reaction Abort = Reaction::Abort;
constexpr Reaction Default = Reaction::Default;
constexpr Reaction Loads = Reaction::Loads;
constexpr Reaction Accepts = Reaction::Accepts;

// row() searches by id, so the order of the rows is free and need not follow the enum, but a rule
// without a row makes fileFinding throw. A caller passes the values for `what` first, then those
// for `remedy`: OtherTarget takes two and two, RepeatedAlgorithm two and one, DefaultModeChanged
// three and two. Changing the "{}" in a row therefore means changing its callers too.
const FileRuleRow kFileRules[] = {
    {FileRule::Unreadable, Refuse, "libcamera cannot read the text: {}",
     "it refuses the file; correct the text here"},
    {FileRule::TooDeep, Refuse, "{}",
     "check reads no deeper; libcamera's reader takes stack for every level and has no limit of its own, so it "
     "crashes the camera program at a depth that depends on its stack (past about 5,400 levels with 8 MiB); no "
     "tuning file nests like this"},
    {FileRule::TooDeepForLibrary, Accepts, "nested {}",
     "libcamera reads it, the tool's library refuses it: convert and write cannot take it"},
    {FileRule::NotJson, Accepts, "loads in libcamera; not JSON: {}",
     "the tool's library, convert and write need JSON; write it as JSON (double quotes, no comments)"},
    {FileRule::TrailingComma, Accepts, "a trailing comma, which libcamera accepts",
     "the tool's library does not: convert and write need --repair to remove it"},
    {FileRule::RepeatedKey, Refuse, "the key \"{}\" appears again (first at line {})",
     "libcamera refuses the whole file (\"Duplicated key\"); keep one of the two"},
    {FileRule::NotObject, Loads, "the top level is not an object",
     "libcamera loads it and tunes nothing; a tuning file is an object with \"version\", \"target\" and \"algorithms\""},
    {FileRule::VersionTooNew, Refuse, "{} is no version that libcamera knows",
     "it refuses the file (\"Unrecognised version\"); use version 2"},
    {FileRule::VersionNotNumber, Loads,
     "{} is not a number, so libcamera reads the legacy layout and takes \"target\" and \"algorithms\" for algorithm "
     "names: nothing at all will be tuned",
     "write \"version\": 2.0"},
    {FileRule::LegacyLayout, Loads, "the legacy layout",
     "libcamera reads it with a deprecation warning (\"This format of the tuning file will be deprecated soon!\"); "
     "'tessaly convert --to vc4' makes version 2 of it"},
    {FileRule::LegacyWithAlgorithms, Loads,
     "\"target\" and \"algorithms\" but {}: libcamera reads the legacy layout and takes them for algorithm names, so "
     "nothing at all will be tuned",
     "write \"version\": 2.0"},
    {FileRule::NoAlgorithms, Refuse, "version 2 but no \"algorithms\"",
     "libcamera refuses the file (\"does not have an algorithms list\"); add \"algorithms\": [ ... ]"},
    {FileRule::AlgorithmsNotList, Loads, "\"algorithms\" is {}, not a list",
     "libcamera reads the blocks of its values, if any; write a list of objects, one block each"},
    {FileRule::NoTarget, Default, "no target",
     "libcamera assumes \"bcm2835\"; add \"target\": \"bcm2835\" or \"target\": \"pisp\""},
    {FileRule::TargetNotText, Default, "the target is {}, not text",
     "libcamera takes the file for \"bcm2835\"; write \"target\": \"bcm2835\" or \"target\": \"pisp\""},
    {FileRule::UnknownTarget, Abort, "unknown target \"{}\"",
     "libcamera aborts the camera process; use \"bcm2835\" or \"pisp\", in lower case"},
    {FileRule::OtherTarget, Refuse, "the file is for {}, not for {}",
     "the {} pipeline refuses a file for another target; check it for its own target, or use a file made for {}"},
    {FileRule::RepeatedAlgorithm, Refuse, "a second block of the algorithm type \"{}\" (the first is at line {})",
     "libcamera refuses the file (\"Algorithm type '{}' already exists\"); keep one of them"},
    {FileRule::EnabledNotBoolean, Default, "{} is not a boolean",
     "libcamera ignores it and runs the block; write true or false"},
    {FileRule::UnknownBlock, Loads, "no algorithm is called \"{}\"",
     "libcamera skips the block (\"No algorithm found\"); remove it or correct its name"},
    {FileRule::NeuralAwb, Loads, "\"rpi.nn.awb\" is known only to a libcamera built with TensorFlow Lite",
     "others skip it; where it is known, it and an enabled \"rpi.awb\" cannot both run: disable one of them"},
    {FileRule::SdnWithoutDenoise, Loads, "\"rpi.sdn\" without \"rpi.denoise\"",
     "pisp takes its denoise tuning from \"rpi.denoise\" only, so the camera runs without denoise tuning; "
     "add an \"rpi.denoise\" block ('tessaly convert --to pisp' adds the template's)"},
    {FileRule::DenoiseWithoutSdn, Loads, "\"rpi.denoise\" without \"rpi.sdn\"",
     "bcm2835 takes its denoise tuning from \"rpi.sdn\" only, so the camera runs without denoise tuning; "
     "add an \"rpi.sdn\" block"},
    {FileRule::DefaultModeChanged, Loads, "the default {} mode changes from \"{}\" to \"{}\"",
     "every program that sets no {} mode gets a different picture; move \"{}\" first to keep it"},
};

// The first row with the id wins, so a second row for the same rule would have no effect.
const FileRuleRow& row(FileRule id) {
    for (const FileRuleRow& candidate : kFileRules) {
        if (candidate.id == id) {
            return candidate;
        }
    }
    // Reached only when an id has no row in the table, which is a mistake in the program and not
    // in the tuning file.
    throw std::logic_error("no file rule row");
}

// Replaces each "{}" in `pattern` by the next unused value. `used` belongs to the caller and moves
// on with every value taken, so a second call continues where the first stopped.
std::string filled(const char* pattern, const std::string* value, const std::string* end, std::size_t& used) {
    std::string text = pattern;
    // Ends when no "{}" is left or the values run out; in the second case the remaining "{}" stay
    // in the text as they are. Values left over are ignored.
    for (std::size_t at = text.find("{}"); at != std::string::npos && value + used != end; at = text.find("{}", at)) {
        text.replace(at, 2, value[used]);
        // The search goes on behind the inserted value, so a "{}" inside a value taken from the
        // file is not filled in turn. In "the file is for {}, not for {}" the first is at 16;
        // after "pisp" is put there, the search resumes at 20.
        at += value[used].size();
        ++used;
    }
    return text;
}

}  // namespace

Finding fileFinding(FileRule id, std::uint32_t line, std::uint32_t column, Path path,
                    std::initializer_list<std::string> values) {
    const FileRuleRow& rule = row(id);
    // Counts the values used over both texts.
    std::size_t used = 0;
    Finding finding;
    finding.severity = severityOf(rule.reaction);
    // Refuse and Abort are both errors; this flag is what still tells them apart in the finding.
    finding.aborts = rule.reaction == Reaction::Abort;
    finding.line = line;
    finding.column = column;
    finding.path = std::move(path);
    finding.what = filled(rule.what, values.begin(), values.end(), used);
    // Must come after `what`. For OtherTarget, `used` is 2 by now, so the remedy starts with the
    // third value.
    finding.remedy = filled(rule.remedy, values.begin(), values.end(), used);
    return finding;
}

}  // namespace tessaly
