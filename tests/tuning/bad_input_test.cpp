// SPDX-License-Identifier: LGPL-2.1-or-later
// Texts that must be refused before the JSON reader recurses too deep, and
// numbers that must keep '.' under a decimal-comma global locale.
#include <sstream>
#include <string>

#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "ovelin_tessaly.hpp"
#include "tuning_test_support.hpp"

namespace {

using boost::property_tree::json_parser_error;
using tuning_test::CommaLocale;
using tuning_test::numberArray;
using tuning_test::ptree;
using tuning_test::TemplateOverride;
using tuning_test::vc4Text;

const char* const kTooDeep = "<unspecified file>(1): nesting deeper than 512 arrays and objects";

int convert(std::string& text) {
    static Ovelin::OvelinUtils utils(-1);  // convert needs no module
    return utils.convert(text);
}

// `depth` nested arrays holding a number, as the value of the top-level
// member "a" (the top-level object is one level more).
std::string nestedArrays(int depth) {
    return "{\"a\":" + std::string(depth, '[') + "1" + std::string(depth, ']') + "}";
}

// Runs a conversion that must refuse the text with `what`, leaving it as it was.
template <typename Conversion>
void expectRefused(Conversion conversion, const std::string& input, const std::string& what) {
    std::string text = input;
    try {
        conversion(text);
        ADD_FAILURE() << "no exception";
    } catch (const json_parser_error& e) {
        EXPECT_EQ(e.what(), what);
        EXPECT_EQ(e.message(), "nesting deeper than 512 arrays and objects");
    }
    EXPECT_EQ(text, input);
}

TEST(NestingDepth, HundredThousandBracketsAreRefused) {
    for (const std::string& input : {std::string(100000, '['), std::string(100000, '{'),
                                     vc4Text(std::string(100000, '['))}) {
        expectRefused(convert, input, kTooDeep);
        expectRefused(Ovelin::OvelinUtils::convertPISP, input, kTooDeep);
    }
}

TEST(NestingDepth, FiveHundredTwelveLevelsAreAccepted) {
    std::string text = nestedArrays(511);
    EXPECT_EQ(convert(text), 0);
    std::string objects = "1";
    for (int level = 0; level < 512; ++level) {
        objects = "{\"a\":" + objects + "}";
    }
    EXPECT_EQ(convert(objects), 0);
    expectRefused(convert, nestedArrays(512), kTooDeep);
    expectRefused(convert, "{\"a\":" + objects + "}", kTooDeep);
}

TEST(NestingDepth, BracketsInStringsDoNotCount) {
    const std::string deepString = "{\"a\":\"" + std::string(100000, '[') + "\"}";
    std::string text = deepString;
    EXPECT_EQ(convert(text), 0);
    // An escaped quotation mark does not end the string; an escaped
    // backslash before the closing one does.
    text = "{\"a\":\"\\\"" + std::string(1000, '{') + "\"}";
    EXPECT_EQ(convert(text), 0);
    expectRefused(convert, "{\"a\":\"\\\\\"" + std::string(1000, '['), kTooDeep);
}

TEST(NestingDepth, ErrorNamesTheLineWhereTheLimitIsCrossed) {
    // Line feeds count wherever they stand, an escaped one included.
    const std::string input = "{\n\"a\" :\n" + std::string(400, '[') + "\n\"b\\\n\"" + std::string(200, '[');
    expectRefused(convert, input, "<unspecified file>(5): nesting deeper than 512 arrays and objects");
}

TEST(NestingDepth, CountsFromWhereTheReaderStarts) {
    // A first byte 0xEF makes the reader skip three bytes, whatever they are:
    // a quotation mark among them opens no string, a line feed among them is
    // no line.
    const std::string intro = "\xEF\"x";
    expectRefused(convert, intro + std::string(100000, '['), kTooDeep);
    expectRefused(convert, "\xEF\n[\n" + std::string(600, '['),
                  "<unspecified file>(2): nesting deeper than 512 arrays and objects");
    std::string text = std::string("\xEF\x75\x00{\"a\":1}", 10);
    EXPECT_EQ(convert(text), 0);
}

TEST(NestingDepth, TemplateIsGuardedToo) {
    const TemplateOverride override(std::string(1000, '['));
    expectRefused(Ovelin::OvelinUtils::convertPISP, vc4Text("[]"), kTooDeep);
}

class DecimalCommaLocale : public ::testing::Test {
protected:
    CommaLocale locale_;
};

TEST_F(DecimalCommaLocale, IsInForce) {
    std::ostringstream stream;
    stream << 1234.5;
    ASSERT_EQ(stream.str(), "1.234,5");
}

TEST_F(DecimalCommaLocale, ResampledNumbersKeepThePoint) {
    const double value = 1234.5;
    ptree out;
    resampleTable(out, 2, 1, &value, 1, 1);
    EXPECT_EQ(tuning_test::texts(out), (std::vector<std::string>{"1234.5", "1234.5"}));
    const double tenth = 0.1;
    out.clear();
    resampleTable(out, 1, 1, &tenth, 1, 1);
    EXPECT_EQ(out.front().second.data(), "0.10000000000000001");
}

TEST_F(DecimalCommaLocale, PispConversionReadsAndWritesThePoint) {
    // Table values with a fraction are read as they are written, and the
    // output is byte for byte what the classic locale gives.
    const std::string input = vc4Text(
        "[{\"rpi.alsc\":{\"omega\":1.3,\"luminance_lut\":" +
        numberArray(192, [](int k) { return 1000.25 + k * 0.5; }) +
        ",\"calibrations_Cr\":[{\"ct\":3000,\"table\":" +
        numberArray(192, [](int) { return "\" 1.5 \""; }) + "}]}}]");
    std::string text = input;
    ASSERT_EQ(Ovelin::OvelinUtils::convertPISP(text), 0);
    std::string classic = input;
    {
        const std::locale saved = std::locale::global(std::locale::classic());
        Ovelin::OvelinUtils::convertPISP(classic);
        std::locale::global(saved);
    }
    EXPECT_EQ(text, classic);
    const ptree output = tuning_test::parse(text);
    const ptree& alsc = tuning_test::entryBlock(output, "rpi.alsc");
    EXPECT_EQ(alsc.get_child("luminance_lut").front().second.data(), "1000.25");
    EXPECT_EQ(alsc.get_child("calibrations_Cr").front().second.get<std::string>("table"), "");
    EXPECT_EQ(alsc.get_child("calibrations_Cr").front().second.get_child("table").back().second.data(),
              "1.5");
    EXPECT_EQ(output.get<std::string>("version"), "2");
}

}  // namespace
