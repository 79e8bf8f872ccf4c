// SPDX-License-Identifier: LGPL-2.1-or-later
// The AGC step of convertPISP: metering modes from the template's channel 0,
// in the single-channel and the multi-channel layout.
#include <string>
#include <vector>

#include <boost/property_tree/exceptions.hpp>
#include <gtest/gtest.h>

#include "ovelin_tessaly.hpp"
#include "tuning_test_support.hpp"

namespace {

using boost::property_tree::ptree_bad_path;
using tuning_test::convertedPisp;
using tuning_test::entryBlock;
using tuning_test::parse;
using tuning_test::ptree;
using tuning_test::TemplateOverride;
using tuning_test::vc4Text;

// vc4 metering modes: other names, 15 weights.
const std::string kVc4Modes =
    R"({"centre-weighted":{"weights":[3,3,3,2,2,2,1,1,1,0,0,0,0,0,0]},"average":{"weights":[1]}})";

// The metering modes of the built-in template's channel 0.
ptree templateModes() {
    const ptree tree = parse(json_template);
    // find takes the key whole, while get_child would split "rpi.agc" at its dot.
    const ptree& channels = tree.find("rpi.agc")->second.get_child("channels");
    // Returned by value, because the parsed tree ends with this function.
    return channels.front().second.get_child("metering_modes");
}

std::string agcText(const std::string& block) {
    return vc4Text("[{\"rpi.agc\":" + block + "}]");
}

ptree convertedAgc(const std::string& block) {
    return entryBlock(convertedPisp(agcText(block)), "rpi.agc");
}

// Every member of `node` named "metering_modes" set to `modes`.
void replaceModes(ptree& node, const ptree& modes) {
    // Only direct members are visited, so modes nested deeper keep their value. Assigning to the
    // second of the pair keeps the member's position, which matters because ptree equality
    // compares children in order.
    for (auto& member : node) {
        if (member.first == "metering_modes") {
            member.second = modes;
        }
    }
}

TEST(AgcConversion, TemplateModesHave225WeightsEach) {
    const ptree modes = templateModes();
    std::vector<std::string> names;
    for (const auto& mode : modes) {
        names.push_back(mode.first);
        EXPECT_EQ(mode.second.get_child("weights").size(), 225u) << mode.first;
    }
    // The order is part of the check, not just the set of names.
    EXPECT_EQ(names, (std::vector<std::string>{"centre-weighted", "spot", "matrix"}));
}

TEST(AgcConversion, SingleChannelModesAreReplacedInPlace) {
    // Both members in one block, each at its own position; one deeper down
    // stays as it is.
    const std::string block =
        R"({"exposure_modes":{"normal":{"shutter":[100,66666],"gain":[1.0,8.0]},"metering_modes":1},)"
        R"("metering_modes":)" + kVc4Modes +
        R"(,"constraint_modes":{"normal":[{"bound":"LOWER","q_lo":0.98,"y_target":[0,0.5]}]},)"
        R"("y_target":[0,0.16,1000,0.165],"metering_modes":{}})";
    // The parser keeps repeated keys, so the block has metering_modes in second and fifth place.
    // Both receive the template's modes, whether they held a full object or {}, while the one
    // inside exposure_modes stays 1.
    ptree expected = parse(block);
    replaceModes(expected, templateModes());
    EXPECT_EQ(convertedAgc(block), expected);
}

TEST(AgcConversion, MultiChannelModesAreReplacedInEachChannel) {
    const std::string block =
        R"({"channels":[{"metering_modes":)" + kVc4Modes +
        R"(,"exposure_modes":{"normal":{"shutter":[100],"gain":[1.0],"metering_modes":2}},"y_target":[0,0.16]},)"
        R"({"base_ev":0.125,"metering_modes":)" + kVc4Modes + R"(,"constraint_modes":{"normal":[]}},)"
        R"({"base_ev":1.5,"desaturate":0},"x"],"speed":0.5})";
    ptree expected = parse(block);
    // The third channel has no metering_modes and the fourth is the plain string "x". replaceModes
    // finds nothing in either, so both are expected unchanged, as is "speed" beside the list.
    for (auto& channel : expected.get_child("channels")) {
        replaceModes(channel.second, templateModes());
    }
    EXPECT_EQ(convertedAgc(block), expected);
}

TEST(AgcConversion, EveryAgcEntryIsConverted) {
    // The second and later places take copies of the modes that the first
    // took.
    const std::string block = R"({"metering_modes":)" + kVc4Modes + "}";
    // The layouts alternate: flat, channels, flat. Were the modes moved out by the first entry
    // instead of copied, entries 1 and 2 would come out with empty modes.
    const ptree output = convertedPisp(
        vc4Text("[{\"rpi.agc\":" + block + "},{\"rpi.agc\":{\"channels\":[{\"metering_modes\":" +
                kVc4Modes + "}]}},{\"rpi.agc\":" + block + "}]"));
    ptree expected = parse(block);
    replaceModes(expected, templateModes());
    EXPECT_EQ(entryBlock(output, "rpi.agc", 0), expected);
    const ptree& channels = entryBlock(output, "rpi.agc", 1).get_child("channels");
    EXPECT_EQ(channels.front().second.get_child("metering_modes"), templateModes());
    EXPECT_EQ(entryBlock(output, "rpi.agc", 2), expected);
}

TEST(AgcConversion, BlocksWithoutModes) {
    const std::string plain = R"({"speed":0.2,"y_target":[0,0.16]})";
    // No modes are added to a block that has none.
    EXPECT_EQ(convertedAgc(plain), parse(plain));
    EXPECT_EQ(convertedAgc("{}"), ptree());
    // A block that is a bare value is not carried over: the 3 is lost and an empty tree remains.
    EXPECT_EQ(convertedAgc("3"), ptree());
}

// These differ from the built-in template's modes, so a match can only come from the override.
const std::string kModes = R"({"m":{"weights":[7,8]}})";

// The channel is chosen by its comment, not by its position: the match is the second one. The
// search has to end there, because the third channel has no comment to read. The second "rpi.agc",
// with its empty channel list, must not be the one searched.
TEST(AgcConversion, ModesOfTheFirstChannelThatIsChannelZero) {
    const TemplateOverride override(
        R"({"rpi.agc":{"channels":[{"comment":"Channel 1","metering_modes":{"wrong":1}},)"
        R"({"comment":"Channel 0 is normal AGC","metering_modes":)" + kModes + R"(},)"
        R"({"metering_modes":{"late":1}}]},"rpi.agc":{"channels":[]}})");
    ptree expected = parse(R"({"metering_modes":)" + kModes + "}");
    EXPECT_EQ(convertedAgc(R"({"metering_modes":{"a":1}})"), expected);
}

TEST(AgcConversion, TemplateWithoutChannelZeroGivesEmptyModes) {
    // The comment ends in an extra space, so it is not equal to the expected text and no channel
    // matches. The input's modes are then replaced by an empty node, not kept, while "b" stays.
    const TemplateOverride override(
        R"({"rpi.agc":{"channels":[{"comment":"Channel 0 is normal AGC ","metering_modes":1}]}})");
    EXPECT_EQ(convertedAgc(R"({"metering_modes":{"a":1},"b":2})"),
              parse(R"({"metering_modes":"","b":2})"));
}

TEST(AgcConversion, TemplateWithoutAgcLeavesAnEntryWithoutKey) {
    const TemplateOverride override(R"({"rpi.dpc":{"strength":1}})");
    std::string text = vc4Text(R"([{"rpi.lux":{}},{"rpi.agc":{"metering_modes":1}}])");
    // A template without "rpi.agc" is no error: the call still returns 0. The AGC entry keeps its
    // place in the list as an empty node, written as "", and the template's rpi.dpc block follows
    // it.
    ASSERT_EQ(Ovelin::OvelinUtils::convertPISP(text), 0);
    EXPECT_EQ(text,
              "{\"version\":\"2\",\"target\":\"pisp\",\"algorithms\":[{\"rpi.lux\":\"\"},\"\","
              "{\"rpi.dpc\":{\"strength\":\"1\"}}]}\n");
}

TEST(AgcConversion, TemplateThatCannotBeSearchedThrows) {
    struct Case {
        const char* templateText;
        const char* what;
    };
    // In the second case the first channel has no comment, so the search throws before it reaches
    // the channel that would match.
    for (const Case& c :
         {Case{R"({"rpi.agc":{"metering_modes":{}}})", "No such node (channels)"},
          Case{R"({"rpi.agc":{"channels":[{"metering_modes":{}},{"comment":"Channel 0 is normal AGC"}]}})",
               "No such node (comment)"},
          Case{R"({"rpi.agc":{"channels":[{"comment":"Channel 0 is normal AGC"}]}})",
               "No such node (metering_modes)"}}) {
        const TemplateOverride override(c.templateText);
        // The AGC block is empty, which shows that the template is searched even when there are no
        // modes to replace.
        const std::string input = agcText("{}");
        std::string text = input;
        try {
            Ovelin::OvelinUtils::convertPISP(text);
            ADD_FAILURE() << "no exception for " << c.templateText;
        } catch (const ptree_bad_path& e) {
            EXPECT_STREQ(e.what(), c.what);
        }
        // The caller's text must be untouched after a throw, so it may be overwritten only once
        // the conversion has succeeded.
        EXPECT_EQ(text, input);
        // Without an AGC block the template is not searched.
        std::string other = vc4Text(R"([{"rpi.lux":{}}])");
        EXPECT_EQ(Ovelin::OvelinUtils::convertPISP(other), 0);
    }
}

}  // namespace
