// SPDX-License-Identifier: LGPL-2.1-or-later
// convertPISP: the walk over entries and keys, the blocks dropped and taken
// from the template, the return values and the errors.
#include <string>
#include <vector>

#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "ovelin_tessaly.hpp"
#include "tuning_test_support.hpp"

namespace {

using boost::property_tree::json_parser_error;
using boost::property_tree::ptree_bad_path;
using tuning_test::convertedPisp;
using tuning_test::entryBlock;
using tuning_test::entryKeys;
using tuning_test::numberArray;
using tuning_test::parse;
using tuning_test::ptree;
using tuning_test::TemplateOverride;
using tuning_test::vc4Text;

using Keys = std::vector<std::string>;

// A template small enough to read the whole output.
const char* const kSmallTemplate =
    R"({"rpi.lux":{"x":1},"rpi.dpc":{"strength":1},"rpi.agc":{"channels":[)"
    R"({"comment":"Channel 0 is normal AGC","metering_modes":{"m":{"weights":[1,2]}}}]},)"
    R"("rpi.denoise":{"normal":{"tdn":{"threshold":0.05}}}})";

// One input covers most paths at once. "comment", the empty entry and "rpi.sdn" vanish, the entry
// with two keys is split in two, and "rpi.dpc" and "rpi.denoise" come from the template at the
// end.
TEST(PispConversion, OutputIsExact) {
    // Must be in place before the call, because convertPISP parses the template each time it
    // converts.
    const TemplateOverride override(kSmallTemplate);
    std::string text =
        R"({"version":2.0,"target":"bcm2835","comment":"dropped","algorithms":[)"
        R"({"rpi.black_level":{"black_level":4096}},{"rpi.lux":{"reference_gain":1.0},"rpi.noise":{}},)"
        R"({},{"rpi.sdn":{"deviation":1.6}},{"rpi.agc":{"speed":0.2,"metering_modes":{"a":[3]}}},)"
        R"({"rpi.dpc":{"strength":2}},{"rpi.denoise":{}}]})";
    // 0 means the text was replaced by its converted form; the tests below expect 1 when it is
    // left alone.
    EXPECT_EQ(Ovelin::OvelinUtils::convertPISP(text), 0);
    // The values are quoted because write_json prints the text that the tree stores, and an empty
    // object prints as "". "metering_modes" comes from the template's first channel while "speed"
    // stays from the input. The strength is "1" from the template, not the input's 2.
    EXPECT_EQ(text,
              "{\"version\":\"2\",\"target\":\"pisp\",\"algorithms\":["
              "{\"rpi.black_level\":{\"black_level\":\"4096\"}},"
              "{\"rpi.lux\":{\"reference_gain\":\"1.0\"}},{\"rpi.noise\":\"\"},"
              "{\"rpi.agc\":{\"speed\":\"0.2\",\"metering_modes\":{\"m\":{\"weights\":[\"1\",\"2\"]}}}},"
              "{\"rpi.dpc\":{\"strength\":\"1\"}},"
              "{\"rpi.denoise\":{\"normal\":{\"tdn\":{\"threshold\":\"0.05\"}}}}]}\n");
}

TEST(PispConversion, EntriesInInputOrderThenTheTemplateBlocks) {
    const std::string lut = numberArray(192, [](int) { return 1; });
    // "rpi.dpc" stands second in the input but must come out behind "rpi.alsc", which shows that
    // the input's block is dropped and not replaced in place.
    const ptree output = convertedPisp(vc4Text(
        R"([{"rpi.black_level":{"black_level":4096}},{"rpi.dpc":{"strength":1}},{"rpi.sdn":{}},)"
        R"({"rpi.agc":{"metering_modes":{}}},{"rpi.alsc":{"luminance_lut":)" + lut + "}}]"));
    EXPECT_EQ(entryKeys(output), (Keys{"rpi.black_level", "rpi.agc", "rpi.alsc", "rpi.dpc",
                                       "rpi.denoise"}));
    EXPECT_EQ(output.get<std::string>("version"), "2");
    EXPECT_EQ(output.get<std::string>("target"), "pisp");
    // The template's own blocks, number text as written there.
    const ptree templateTree = parse(json_template);
    // Uses find because get_child would split "rpi.dpc" at the dot and look for "dpc" inside
    // "rpi".
    EXPECT_EQ(entryBlock(output, "rpi.dpc"), templateTree.find("rpi.dpc")->second);
    EXPECT_EQ(entryBlock(output, "rpi.denoise"), templateTree.find("rpi.denoise")->second);
    EXPECT_EQ(entryBlock(output, "rpi.dpc").get<std::string>("strength"), "1");
    EXPECT_EQ(entryBlock(output, "rpi.denoise").get<std::string>("normal.tdn.threshold"), "0.05");
}

// Each case gives an "algorithms" text and the keys expected from it, before the two template
// blocks. Elements without members, such as {}, 5 and [], add no entry, and a key repeated inside
// one object gives two entries. When "algorithms" is an object, its own keys "a" and "b" are
// ignored and only the members of their values count.
TEST(PispConversion, EveryKeyBecomesAnEntryOfItsOwn) {
    struct Case {
        const char* algorithms;
        Keys keys;
    };
    for (const Case& c : {
             Case{R"([{"rpi.lux":{},"rpi.noise":{}}])", {"rpi.lux", "rpi.noise"}},
             Case{R"([{},5,[]])", {}},
             Case{"[]", {}},
             Case{R"([{"rpi.x":1,"rpi.x":2}])", {"rpi.x", "rpi.x"}},
             Case{R"([{"rpi.denoise":{"a":1}},{"rpi.denoise":{}}])", {}},
             // "algorithms" is taken as it comes.
             Case{R"({"a":{"rpi.lux":{}},"b":{"rpi.geq":{}}})", {"rpi.lux", "rpi.geq"}},
         }) {
        Keys expected = c.keys;
        // The built-in template adds these two to every result. The first case therefore expects
        // four keys: "rpi.lux", "rpi.noise", "rpi.dpc" and "rpi.denoise".
        expected.insert(expected.end(), {"rpi.dpc", "rpi.denoise"});
        EXPECT_EQ(entryKeys(convertedPisp(vc4Text(c.algorithms))), expected) << c.algorithms;
    }
}

TEST(PispConversion, OnlyTargetAndAlgorithmsOfTheInputCount) {
    // Any target but "pisp" exactly is converted; "version" is not looked at.
    for (const char* target : {"bcm2835", "PISP", "pisp ", "", "Pisp"}) {
        // "target" stands after "algorithms" here, so the result must not depend on the order of
        // the members.
        const ptree output = convertedPisp(std::string("{\"algorithms\":[{\"rpi.lux\":{}}],\"target\":\"") +
                                           target + "\",\"version\":7,\"extra\":{}}");
        // The three are "version", "target" and "algorithms"; a fourth would mean that "extra" was
        // carried over.
        EXPECT_EQ(output.size(), 3u) << target;
        EXPECT_EQ(output.get<std::string>("version"), "2") << target;
    }
}

TEST(PispConversion, LeavesEmptyAndPispTextsAlone) {
    {
        // An empty text returns before the template is parsed.
        const TemplateOverride override("not json");
        // With this override in force, parsing the template would throw, so a plain return of 1
        // proves that the empty text is handled first.
        std::string text;
        EXPECT_EQ(Ovelin::OvelinUtils::convertPISP(text), 1);
        EXPECT_EQ(text, "");
    }
    // A pisp text is left byte for byte, whatever its blocks.
    for (const char* input : {R"({"target":"pisp"})",
                              R"({ "version": 2.0, "target": "pisp", "algorithms": [ { "rpi.sdn": { } } ] })"}) {
        // The second text has spacing, an unquoted 2.0 and an "rpi.sdn" block, all of which a
        // conversion would change.
        std::string text = input;
        EXPECT_EQ(Ovelin::OvelinUtils::convertPISP(text), 1);
        EXPECT_EQ(text, input);
    }
}

// The first run writes "target":"pisp", and that makes the second run return 1 without touching
// the text. Callers can therefore convert a text repeatedly.
TEST(PispConversion, OutputIsNotConvertedAgain) {
    std::string text = vc4Text(R"([{"rpi.lux":{"reference_gain":1.0}}])");
    ASSERT_EQ(Ovelin::OvelinUtils::convertPISP(text), 0);
    const std::string once = text;
    EXPECT_EQ(Ovelin::OvelinUtils::convertPISP(text), 1);
    EXPECT_EQ(text, once);
}

TEST(PispConversion, ErrorsLeaveTheTextUnchanged) {
    struct Case {
        const char* input;
        const char* what;
    };
    // The first text lacks both members and the error names "target", so that lookup comes before
    // "algorithms". The third text stops inside the array and fails in the JSON reader.
    for (const Case& c : {Case{R"({"rpi.lux":{}})", "No such node (target)"},
                          Case{R"({"target":"bcm2835","version":2})", "No such node (algorithms)"},
                          Case{R"({"target":"bcm2835","algorithms":[})",
                               "<unspecified file>(1): expected value"}}) {
        std::string text = c.input;
        try {
            Ovelin::OvelinUtils::convertPISP(text);
            ADD_FAILURE() << "no exception for " << c.input;
        } catch (const ptree_bad_path& e) {
            EXPECT_STREQ(e.what(), c.what);
        } catch (const json_parser_error& e) {
            EXPECT_STREQ(e.what(), c.what);
        }
        // Holds only if the caller's string is assigned after the last step that can throw.
        EXPECT_EQ(text, c.input);
    }
}

// The template is parsed first: when both texts are broken, the template's
// error is the one thrown.
TEST(PispConversion, TemplateThatDoesNotParseFailsEveryConversion) {
    const TemplateOverride override("{\"rpi.dpc\":\n{,}");
    // The first input is valid and would convert with a working template; the second is cut off,
    // so both parsers would have something to report.
    for (const std::string& input : {vc4Text("[]"), std::string(R"({"target":"bcm2835","algorithms":[})")}) {
        std::string text = input;
        try {
            Ovelin::OvelinUtils::convertPISP(text);
            ADD_FAILURE() << "no exception for " << input;
        } catch (const json_parser_error& e) {
            EXPECT_STREQ(e.what(), "<unspecified file>(2): expected key string") << input;
        }
        EXPECT_EQ(text, input);
    }
}

// The template is walked in its own order, and every "rpi.dpc" and
// "rpi.denoise" member it holds is taken, repeated ones too.
TEST(PispConversion, TemplateBlocksComeInTheTemplatesOrder) {
    // "rpi.denoise" stands before "rpi.dpc" here, the reverse of the built-in template, so a fixed
    // output order would be noticed. The template's "rpi.lux" must not be copied.
    const TemplateOverride override(
        R"({"rpi.denoise":{"n":1},"rpi.lux":{},"rpi.dpc":{"strength":2},"rpi.dpc":{"strength":3}})");
    const ptree output = convertedPisp(vc4Text(R"([{"rpi.dpc":{"strength":9}},{"rpi.lux":{"x":1}}])"));
    EXPECT_EQ(entryKeys(output), (Keys{"rpi.lux", "rpi.denoise", "rpi.dpc", "rpi.dpc"}));
    EXPECT_EQ(entryBlock(output, "rpi.denoise").get<std::string>("n"), "1");
    // The last argument picks the occurrence, counted from 0. Strength 9 from the input appears in
    // neither.
    EXPECT_EQ(entryBlock(output, "rpi.dpc", 0).get<std::string>("strength"), "2");
    EXPECT_EQ(entryBlock(output, "rpi.dpc", 1).get<std::string>("strength"), "3");
}

}  // namespace
