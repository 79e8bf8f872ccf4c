// SPDX-License-Identifier: LGPL-2.1-or-later
// The ALSC step of convertPISP: lens-shading tables from 16 x 12 to 32 x 32.
#include <string>
#include <vector>

#include <boost/property_tree/exceptions.hpp>
#include <gtest/gtest.h>

#include "ovelin_tessaly.hpp"
#include "src/tuning/conversion_place.hpp"
#include "tuning_test_support.hpp"

namespace {

using boost::property_tree::ptree_bad_data;
using boost::property_tree::ptree_bad_path;
using tuning_test::convertedPisp;
using tuning_test::entryBlock;
using tuning_test::numberArray;
using tuning_test::parse;
using tuning_test::ptree;
using tuning_test::texts;
using tuning_test::vc4Text;

// The reciprocal grid of the resampling tests, as table text.
const std::string kReciprocals = numberArray(192, [](int k) { return 1.0 / (k + 3); });
// The lambda returns text, so each element is written as "1.0" and not as a number the stream
// would shorten. A constant grid shows the rewriting of values plainly: "1.0" goes in and "1"
// comes out.
const std::string kOnes = numberArray(192, [](int) { return "1.0"; });
// Digest of the 1024 texts that kReciprocals resamples to. It is taken over the printed digits in
// order, so a change in the last digit, in the order or in the count of values changes it.
const std::uint64_t kReciprocalsResampled = 0x371e4ab5b25704c5u;

// The block becomes the sole entry of "algorithms", which is why the places expected further down
// start with algorithms[0].rpi.alsc.
std::string alscText(const std::string& block) {
    return vc4Text("[{\"rpi.alsc\":" + block + "}]");
}

// Returns a copy on purpose: entryBlock gives a reference into the temporary tree from
// convertedPisp, which is gone once the return statement ends. A conversion that reports anything
// but 0 throws in convertedPisp and so fails the calling test.
ptree convertedAlsc(const std::string& block) {
    return entryBlock(convertedPisp(alscText(block)), "rpi.alsc");
}

std::vector<std::string> keys(const ptree& node) {
    std::vector<std::string> list;
    for (const auto& child : node) {
        list.push_back(child.first);
    }
    return list;
}

// The tables stand between members that must pass through untouched, so a conversion that moved
// them to the end would fail the comparison of keys.
TEST(AlscConversion, KeepsMembersInOrderAndResamplesTheTables) {
    const ptree block = convertedAlsc(
        "{\"omega\":1.3,\"calibrations_Cr\":[{\"ct\":3000,\"table\":" + kReciprocals +
        "}],\"n_iter\":[1,{\"a\":2}],\"calibrations_Cb\":[{\"ct\":5000.0,\"table\":" + kOnes +
        "}],\"luminance_lut\":" + kReciprocals + ",\"luminance_strength\":0.8}");
    const ptree input = parse("{\"omega\":1.3,\"n_iter\":[1,{\"a\":2}],\"luminance_strength\":0.8}");
    EXPECT_EQ(keys(block), (std::vector<std::string>{"omega", "calibrations_Cr", "n_iter",
                                                     "calibrations_Cb", "luminance_lut",
                                                     "luminance_strength"}));
    // Tree equality covers keys, data and order at every depth, so the object nested in "n_iter"
    // is checked too.
    for (const char* unchanged : {"omega", "n_iter", "luminance_strength"}) {
        EXPECT_EQ(block.get_child(unchanged), input.get_child(unchanged)) << unchanged;
    }
    const ptree& cr = block.get_child("calibrations_Cr").front().second;
    EXPECT_EQ(cr.get<std::string>("ct"), "3000");
    EXPECT_EQ(tuning_test::digest(texts(cr.get_child("table"))), kReciprocalsResampled);
    // "ct" keeps its text; table values are rewritten in 17 digits.
    const ptree& cb = block.get_child("calibrations_Cb").front().second;
    EXPECT_EQ(cb.get<std::string>("ct"), "5000.0");
    // 32 x 32 gives 1024 values, and resampling a constant grid leaves it constant.
    EXPECT_EQ(texts(cb.get_child("table")), std::vector<std::string>(1024, "1"));
    EXPECT_EQ(tuning_test::digest(texts(block.get_child("luminance_lut"))), kReciprocalsResampled);
}

// The first calibration has its table before "ct" and an extra "note": the output must put "ct"
// first and drop the note. The other two show that the order of the calibrations is kept.
TEST(AlscConversion, CalibrationsKeepCtThenTableOnly) {
    const ptree block = convertedAlsc(
        "{\"calibrations_Cr\":[{\"table\":" + kOnes + ",\"note\":\"x\",\"ct\":2500},"
        "{\"ct\":4000,\"table\":" + kReciprocals + "},{\"ct\":6500,\"table\":" + kOnes + "}]}");
    // The pointers refer to nodes inside block, which has to outlive them.
    const std::vector<const ptree*> calibrations =
        tuning_test::elements(block.get_child("calibrations_Cr"));
    // Fatal on a mismatch, because the loop below indexes three elements.
    ASSERT_EQ(calibrations.size(), 3u);
    const char* cts[] = {"2500", "4000", "6500"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(keys(*calibrations[i]), (std::vector<std::string>{"ct", "table"}));
        EXPECT_EQ(calibrations[i]->get<std::string>("ct"), cts[i]);
        EXPECT_EQ(calibrations[i]->get_child("table").size(), 1024u);
    }
}

// The eight values past the grid are 1e9, so using even one of them would shift the result away
// from the digest of the plain table.
TEST(AlscConversion, UsesTheFirst192ValuesOfALongerTable) {
    const std::string longer =
        numberArray(200, [](int k) { return k < 192 ? 1.0 / (k + 3) : 1e9; });
    const ptree block = convertedAlsc("{\"luminance_lut\":" + longer + "}");
    EXPECT_EQ(tuning_test::digest(texts(block.get_child("luminance_lut"))), kReciprocalsResampled);
}

// Each element is the JSON string " 2 ", quotation marks included, since the lambda's text is
// written as it stands.
TEST(AlscConversion, ReadsNumbersWithBlanksAround) {
    const ptree block =
        convertedAlsc("{\"luminance_lut\":" + numberArray(192, [](int) { return "\" 2 \""; }) + "}");
    EXPECT_EQ(texts(block.get_child("luminance_lut")), std::vector<std::string>(1024, "2"));
}

TEST(AlscConversion, BlocksWithoutTables) {
    // Without the three named members the block is carried over as it is.
    const std::string plain = R"({"omega":1.3,"n_iter":100,"sigma":[0.005,{"x":[]}]})";
    // The trees match although the empty array "x" is printed as "", because both forms parse to a
    // node without data or children.
    EXPECT_EQ(convertedAlsc(plain), parse(plain));
    // A bare value has no members; empty calibrations print as "".
    EXPECT_EQ(convertedAlsc("7"), ptree());
    // The 3 is lost: calibrations are rebuilt from child nodes, and a bare value has none.
    EXPECT_EQ(convertedAlsc(R"({"calibrations_Cr":[],"calibrations_Cb":3})"),
              parse(R"({"calibrations_Cr":"","calibrations_Cb":""})"));
}

// One refused input: the block is wrapped by alscText, and the other two members must match in
// full.
struct Refused {
    std::string block;
    std::string what;
    std::string place;  // where the exception says the conversion stopped
};

// A place as readable text: algorithms[0].rpi.alsc.luminance_lut[77].
std::string placeText(const Ovelin::tuning::Place* place) {
    if (place == nullptr) {
        return "(none)";
    }
    std::string text;
    for (const Ovelin::tuning::PlaceStep& step : *place) {
        // A key gets a dot before it unless it comes first, an index gets brackets: after
        // "algorithms[0].rpi.alsc", the key luminance_lut and then index 77 add
        // ".luminance_lut[77]".
        text += step.isElement ? "[" + std::to_string(step.index) + "]" : (text.empty() ? "" : ".") + step.key;
    }
    return text;
}

class AlscRefusal : public ::testing::TestWithParam<Refused> {};

// convertPISP works on the string in place, so the input is kept apart for the final comparison.
// Missing members arrive as ptree_bad_path and unusable values as ptree_bad_data; an exception of
// another type leaves the test body and fails it.
TEST_P(AlscRefusal, ThrowsAndLeavesTextUnchanged) {
    const std::string input = alscText(GetParam().block);
    std::string text = input;
    try {
        Ovelin::OvelinUtils::convertPISP(text);
        ADD_FAILURE() << "no exception";
    } catch (const ptree_bad_path& e) {
        EXPECT_EQ(e.what(), GetParam().what);
        EXPECT_EQ(placeText(Ovelin::tuning::placeOf(e)), GetParam().place);
    } catch (const ptree_bad_data& e) {
        EXPECT_EQ(e.what(), GetParam().what);
        EXPECT_EQ(placeText(Ovelin::tuning::placeOf(e)), GetParam().place);
    }
    EXPECT_EQ(text, input);
}

// "d" is the name that GCC and Clang give double through typeid, so this text depends on the
// compiler's ABI.
const std::string kBadNumber = "conversion of data to type \"d\" failed";

// The place goes as deep as the fault: the calibration for a missing member, the table for too few
// values, the element for a bad number. A bare 5 has no children, so "ct" is missed first; a bare
// 1.0 as a table counts as 0 values. An element [1] has children but no data of its own, and fails
// like "". Index 191 is the last one the grid uses, 16 x 12 being 192.
INSTANTIATE_TEST_SUITE_P(
    Blocks, AlscRefusal,
    ::testing::Values(
        Refused{"{\"calibrations_Cr\":[{\"table\":" + kOnes + "}]}", "No such node (ct)",
                "algorithms[0].rpi.alsc.calibrations_Cr[0]"},
        Refused{"{\"calibrations_Cb\":[{\"ct\":3000,\"table\":" + kOnes + "},{\"ct\":3000}]}", "No such node (table)",
                "algorithms[0].rpi.alsc.calibrations_Cb[1]"},
        Refused{"{\"calibrations_Cb\":[5]}", "No such node (ct)", "algorithms[0].rpi.alsc.calibrations_Cb[0]"},
        Refused{"{\"luminance_lut\":" + numberArray(192, [](int k) { return k == 77 ? "\"1.5x\"" : "1"; }) + "}",
                kBadNumber, "algorithms[0].rpi.alsc.luminance_lut[77]"},
        Refused{"{\"luminance_lut\":" + numberArray(192, [](int k) { return k == 0 ? "\"\"" : "1"; }) + "}",
                kBadNumber, "algorithms[0].rpi.alsc.luminance_lut[0]"},
        Refused{"{\"luminance_lut\":" + numberArray(192, [](int k) { return k == 5 ? "true" : "1"; }) + "}",
                kBadNumber, "algorithms[0].rpi.alsc.luminance_lut[5]"},
        Refused{"{\"luminance_lut\":" + numberArray(192, [](int k) { return k == 9 ? "[1]" : "1"; }) + "}",
                kBadNumber, "algorithms[0].rpi.alsc.luminance_lut[9]"},
        Refused{"{\"calibrations_Cr\":[{\"ct\":3000,\"table\":" + kOnes + "},{\"ct\":3100,\"table\":" +
                    numberArray(192, [](int k) { return k == 191 ? "\"x\"" : "1"; }) + "}]}",
                kBadNumber, "algorithms[0].rpi.alsc.calibrations_Cr[1].table[191]"},
        // Too few values to fill the grid: refused, nothing read past them.
        Refused{"{\"calibrations_Cr\":[{\"ct\":3000,\"table\":" + numberArray(191, [](int) { return 1; }) + "}]}",
                "\"table\" holds 191 values, fewer than the 192 of a 16 x 12 grid",
                "algorithms[0].rpi.alsc.calibrations_Cr[0].table"},
        Refused{"{\"luminance_lut\":[]}",
                "\"luminance_lut\" holds 0 values, fewer than the 192 of a 16 x 12 grid",
                "algorithms[0].rpi.alsc.luminance_lut"},
        Refused{"{\"luminance_lut\":1.0}",
                "\"luminance_lut\" holds 0 values, fewer than the 192 of a 16 x 12 grid",
                "algorithms[0].rpi.alsc.luminance_lut"}));

}  // namespace
