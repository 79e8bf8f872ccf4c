// SPDX-License-Identifier: LGPL-2.1-or-later
// Real tuning files: each legacy file through convert, each vc4 file
// through convertPISP, and each legacy file through both.
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "ovelin_tessaly.hpp"
#include "tuning_test_support.hpp"

namespace {

using tuning_test::elements;
using tuning_test::parse;
using tuning_test::ptree;
using tuning_test::testData;

// Checks both tuning conversions against real JSON files by building the expected tree from the
// input and comparing it with the parsed output. Legacy text goes through convert, where each
// top-level block must reappear unchanged. Text in the vc4 form goes through convertPISP, where
// some blocks are copied, some are taken from json_template, and lens tables are resampled.
// PispExpectations walks input and output side by side and counts what it verified, while countsOf
// derives the same numbers from the input alone. The two sets of counts must agree, so a table or
// mode that was skipped shows up as a failure.
const std::vector<std::string> kLegacyFiles = {"legacy/imx219.json", "legacy/imx477.json",
                                               "legacy/ov5647.json"};
const std::vector<std::string> kVc4Files = {"vc4-v2/imx219.json", "vc4-v2/imx290.json",
                                            "vc4-v2/imx477.json", "vc4-v2/ov5647.json",
                                            "vc4-v2/ov9281_mono.json"};

// The one compact form: printing the parsed output again gives the same text.
void expectCompact(const std::string& text) {
    std::ostringstream again;
    // The false argument turns pretty printing off. The writer still ends with a newline, so the
    // text under test has to end with one too.
    boost::property_tree::write_json(again, parse(text), false);
    EXPECT_EQ(again.str(), text);
}

// Tree comparison respects the order of children, so version is put before target, and callers add
// algorithms last.
ptree metadata(const char* target) {
    ptree root;
    root.put("version", "2");
    root.put("target", target);
    return root;
}

// convert rewrites its argument in place, so it works on a copy and the caller keeps the legacy
// text for comparison.
std::string legacyToVc4(const std::string& legacy) {
    std::string text = legacy;
    static Ovelin::OvelinUtils utils(-1);  // convert needs no module
    EXPECT_EQ(utils.convert(text), 0);
    return text;
}

class LegacyFile : public ::testing::TestWithParam<std::string> {};

TEST_P(LegacyFile, ConvertsToVc4) {
    const std::string legacy = testData(GetParam());
    const std::string text = legacyToVc4(legacy);
    expectCompact(text);
    // Every top-level block, unchanged, in an entry of its own.
    ptree expected = metadata("bcm2835");
    // put_child returns a reference to the stored node, so the loop below fills the array directly
    // inside expected.
    ptree& algorithms = expected.put_child("algorithms", ptree());
    for (const auto& member : parse(legacy)) {
        ptree entry;
        entry.push_back(member);
        // A child with an empty key is how a property tree represents an array element.
        algorithms.push_back(ptree::value_type("", entry));
    }
    EXPECT_EQ(parse(text), expected);
}

// What convertPISP must make of the vc4 input tree, block by block;
// counts the resampled tables and the replaced metering modes.
class PispExpectations {
public:
    PispExpectations() : template_(parse(json_template)) {
        // The block is looked up with find because get_child treats a dot as a path separator and
        // would search for agc below rpi. The found iterator is dereferenced unchecked, so the
        // template must hold rpi.agc with at least one channel.
        modes_ = template_.find("rpi.agc")->second.get_child("channels").front().second.get_child(
            "metering_modes");
    }

    void check(const ptree& input, const ptree& output) {
        std::vector<std::string> keys;
        // These pointers refer into input and template_, so both must stay alive and unmodified
        // until the comparison ends.
        std::vector<const ptree*> blocks;
        for (const auto& entry : input.get_child("algorithms")) {
            for (const auto& member : entry.second) {
                // These blocks are not carried over from the input. The first two come back from
                // the template at the end of the list, and rpi.sdn is dropped.
                if (member.first != "rpi.dpc" && member.first != "rpi.denoise" &&
                    member.first != "rpi.sdn") {
                    keys.push_back(member.first);
                    blocks.push_back(&member.second);
                }
            }
        }
        keys.insert(keys.end(), {"rpi.dpc", "rpi.denoise"});
        blocks.push_back(&template_.find("rpi.dpc")->second);
        blocks.push_back(&template_.find("rpi.denoise")->second);

        ASSERT_EQ(output.size(), 3u);
        EXPECT_EQ(output.get<std::string>("version"), "2");
        EXPECT_EQ(output.get<std::string>("target"), "pisp");
        // Order matters here as well as content. Once the lists match, index i pairs an output
        // entry with its key and expected block, provided each entry holds a single member.
        ASSERT_EQ(tuning_test::entryKeys(output), keys);
        std::size_t i = 0;
        for (const auto& entry : output.get_child("algorithms")) {
            const ptree& block = entry.second.front().second;
            if (keys[i] == "rpi.alsc") {
                checkAlsc(*blocks[i], block);
            } else if (keys[i] == "rpi.agc") {
                checkAgc(*blocks[i], block);
            } else {
                EXPECT_EQ(block, *blocks[i]) << keys[i];
            }
            ++i;
        }
    }

    int tables = 0;
    int modes = 0;

private:
    // Expects 32 x 32 elements. The first is compared as a number because resampling rewrites the
    // text: a source 2.0 comes out as 2. A wrong size returns before the count is raised, so it
    // also upsets the total in expectPisp.
    void checkTable(const ptree& source, const ptree& table) {
        ASSERT_EQ(table.size(), 1024u);
        // Element 0 of a resampled table is the source's element 0.
        EXPECT_EQ(table.front().second.get_value<double>(), source.front().second.get_value<double>());
        ++tables;
    }

    void checkAlsc(const ptree& source, const ptree& block) {
        // Equal sizes keep the iterator from running past the end of source while both blocks are
        // walked in step.
        ASSERT_EQ(block.size(), source.size());
        auto from = source.begin();
        for (const auto& member : block) {
            ASSERT_EQ(member.first, from->first);
            if (member.first == "calibrations_Cr" || member.first == "calibrations_Cb") {
                const std::vector<const ptree*> was = elements(from->second);
                const std::vector<const ptree*> now = elements(member.second);
                ASSERT_EQ(now.size(), was.size());
                for (std::size_t k = 0; k < now.size(); ++k) {
                    // Each calibration holds ct followed by table and nothing else. The ct text
                    // must survive character for character, and only the table is resampled.
                    ASSERT_EQ(now[k]->size(), 2u);
                    EXPECT_EQ(now[k]->front().first, "ct");
                    EXPECT_EQ(now[k]->get_child("ct"), was[k]->get_child("ct"));
                    checkTable(was[k]->get_child("table"), now[k]->get_child("table"));
                }
            } else if (member.first == "luminance_lut") {
                checkTable(from->second, member.second);
            } else {
                EXPECT_EQ(member.second, from->second) << member.first;
            }
            ++from;
        }
    }

    // Applies the replacement to a copy of the source, at block level and inside each channel, so
    // that everything else in the block must match exactly.
    void checkAgc(const ptree& source, const ptree& block) {
        ptree expected = source;
        replaceModes(expected);
        for (auto& member : expected) {
            if (member.first == "channels") {
                for (auto& channel : member.second) {
                    replaceModes(channel.second);
                }
            }
        }
        EXPECT_EQ(block, expected);
    }

    // Looks at direct children only and assigns just the value, so the member keeps its position.
    // A node without metering_modes gains none.
    void replaceModes(ptree& node) {
        for (auto& member : node) {
            if (member.first == "metering_modes") {
                member.second = modes_;
                ++modes;
            }
        }
    }

    ptree template_;
    ptree modes_;
};

void expectPisp(const std::string& vc4Text, int tables, int modes) {
    std::string text = vc4Text;
    // A failed assertion leaves only this function, before the unconverted text could be compared.
    ASSERT_EQ(Ovelin::OvelinUtils::convertPISP(text), 0);
    expectCompact(text);
    PispExpectations expectations;
    // The expected side is parsed from the untouched input, not from the text that convertPISP has
    // rewritten.
    expectations.check(parse(vc4Text), parse(text));
    EXPECT_EQ(expectations.tables, tables);
    EXPECT_EQ(expectations.modes, modes);
}

// The numbers of "table" and "luminance_lut" members and of "metering_modes"
// members (in the block or its channels) in a vc4 text.
struct Counts {
    int tables = 0;
    int modes = 0;
};

Counts countsOf(const std::string& vc4Text) {
    Counts counts;
    const ptree root = parse(vc4Text);
    for (const auto& entry : root.get_child("algorithms")) {
        for (const auto& member : entry.second) {
            for (const auto& inner : member.second) {
                if (member.first == "rpi.alsc") {
                    counts.tables += inner.first == "luminance_lut" ? 1
                                     : inner.first == "calibrations_Cr" || inner.first == "calibrations_Cb"
                                         ? static_cast<int>(inner.second.size())
                                         : 0;
                } else if (member.first == "rpi.agc") {
                    // The comparison adds 1 when true and 0 when false.
                    counts.modes += inner.first == "metering_modes";
                    if (inner.first == "channels") {
                        for (const auto& channel : inner.second) {
                            counts.modes += static_cast<int>(channel.second.count("metering_modes"));
                        }
                    }
                }
            }
        }
    }
    return counts;
}

class Vc4File : public ::testing::TestWithParam<std::string> {};

TEST_P(Vc4File, ConvertsToPisp) {
    const std::string text = testData(GetParam());
    const Counts counts = countsOf(text);
    // Guards against a vacuous pass on the modes. Tables have no such lower bound, so an input
    // without any is accepted with a count of 0.
    EXPECT_GT(counts.modes, 0);
    expectPisp(text, counts.tables, counts.modes);
}

TEST_P(LegacyFile, ConvertsToPispThroughVc4) {
    const std::string text = legacyToVc4(testData(GetParam()));
    const Counts counts = countsOf(text);
    EXPECT_GT(counts.tables, 0);
    // A legacy file is expected to carry its metering modes in exactly one place.
    EXPECT_EQ(counts.modes, 1);
    expectPisp(text, counts.tables, counts.modes);
}

// Both LegacyFile tests run for every listed file, giving 3 x 2 = 6 cases.
INSTANTIATE_TEST_SUITE_P(Files, LegacyFile, ::testing::ValuesIn(kLegacyFiles));
INSTANTIATE_TEST_SUITE_P(Files, Vc4File, ::testing::ValuesIn(kVc4Files));

}  // namespace
