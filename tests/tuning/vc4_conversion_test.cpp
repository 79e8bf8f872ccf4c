// SPDX-License-Identifier: LGPL-2.1-or-later
// convert: legacy to vc4 (version 2, target "bcm2835"), exact to
// the character.
#include <string>

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "ovelin_tessaly.hpp"
#include "tuning_test_support.hpp"

namespace {

using boost::property_tree::json_parser_error;

int convert(std::string& text) {
    // convert needs no module; a facade on a bus without a node will do.
    static Ovelin::OvelinUtils utils(-1);
    return utils.convert(text);
}

struct Converted {
    const char* input;
    const char* output;
};

class ConvertOutput : public ::testing::TestWithParam<Converted> {};

TEST_P(ConvertOutput, IsExact) {
    std::string text = GetParam().input;
    EXPECT_EQ(convert(text), 0);
    EXPECT_EQ(text, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConvertOutput,
    ::testing::Values(
        Converted{R"({"rpi.black_level":{"black_level":4096},"rpi.dpc":{"strength":1}})",
                  "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":[{\"rpi.black_level\":"
                  "{\"black_level\":\"4096\"}},{\"rpi.dpc\":{\"strength\":\"1\"}}]}\n"},
        // The key comparison is case-sensitive.
        Converted{R"({"Version":1})",
                  "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":[{\"Version\":\"1\"}]}\n"},
        // A "version" below the top level does not count.
        Converted{R"({"rpi.x":{"version":3}})",
                  "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":[{\"rpi.x\":"
                  "{\"version\":\"3\"}}]}\n"},
        // An algorithms node without children prints as the empty string.
        Converted{"{}", "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":\"\"}\n"},
        // A top-level scalar is dropped; a leading byte-order mark is skipped.
        Converted{" 5 ", "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":\"\"}\n"},
        Converted{"\xEF\xBB\xBF{}", "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":\"\"}\n"},
        // Each array element becomes a one-element array: its key is empty.
        Converted{"[1,2]",
                  "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":[[\"1\"],[\"2\"]]}\n"},
        Converted{R"({"a":1,"a":2})",
                  "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":[{\"a\":\"1\"},"
                  "{\"a\":\"2\"}]}\n"},
        // Every leaf a string with the characters as written; empty arrays
        // and objects as the empty string.
        Converted{R"({"a":1.50,"b":true,"c":null,"d":[],"e":{},"f":-2e3})",
                  "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":[{\"a\":\"1.50\"},"
                  "{\"b\":\"true\"},{\"c\":\"null\"},{\"d\":\"\"},{\"e\":\"\"},{\"f\":\"-2e3\"}]}\n"},
        // Nested order and repeated names are kept.
        Converted{R"({"b":{"z":1,"y":[1,{"q":[]}],"z":"3"}})",
                  "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":[{\"b\":{\"z\":\"1\","
                  "\"y\":[\"1\",{\"q\":\"\"}],\"z\":\"3\"}}]}\n"},
        // The writer's escapes; UTF-8 passes unchanged.
        Converted{"{\"k/\\\"\":\"/\\\"\\t\\u0001\\u00e9\\\\\"}",
                  "{\"version\":\"2\",\"target\":\"bcm2835\",\"algorithms\":[{\"k\\/\\\"\":"
                  "\"\\/\\\"\\t\\u0001\xC3\xA9\\\\\"}]}\n"}));

TEST(Convert, LeavesTextWithTopLevelVersionAlone) {
    for (const char* input : {"", R"({"version":2.0,"target":"bcm2835","algorithms":[]})",
                              R"({"version":"abc"})", R"({"rpi.x":{},"version":{}})"}) {
        std::string text = input;
        EXPECT_EQ(convert(text), 1) << input;
        EXPECT_EQ(text, input);
    }
}

TEST(Convert, OutputIsNotConvertedAgain) {
    std::string text = R"({"rpi.lux":{"reference_gain":1.0}})";
    ASSERT_EQ(convert(text), 0);
    const std::string once = text;
    EXPECT_EQ(convert(text), 1);
    EXPECT_EQ(text, once);
}

TEST(Convert, MalformedTextThrowsAndLeavesTextUnchanged) {
    struct Case {
        const char* input;
        const char* what;
    };
    for (const Case& c : {Case{"   ", "<unspecified file>(1): expected value"},
                          Case{"{\"a\":1,}", "<unspecified file>(1): expected key string"},
                          Case{"{\"a\":\n[1,\n2", "<unspecified file>(3): expected ']' or ','"},
                          Case{"{} {}", "<unspecified file>(1): garbage after data"},
                          Case{"{\"a\":\"\x01\"}", "<unspecified file>(1): invalid code sequence"}}) {
        std::string text = c.input;
        try {
            convert(text);
            ADD_FAILURE() << "no exception for " << c.input;
        } catch (const json_parser_error& e) {
            EXPECT_STREQ(e.what(), c.what);
        }
        EXPECT_EQ(text, c.input);
    }
}

}  // namespace
