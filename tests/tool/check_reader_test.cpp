// SPDX-License-Identifier: LGPL-2.1-or-later
// The reader that reads tuning files as libcamera does, the --repair pass,
// and the rule messages, below the command line.
#include <gtest/gtest.h>

#include <string>

#include "libcamera_reader.hpp"
#include "libcamera_rules.hpp"
#include "trailing_commas.hpp"
#include "tuning/tuning_tree.hpp"
#include "tuning_check.hpp"

namespace tessaly {
namespace {

TEST(LibcameraReader, KeepsTheLineOfEveryMemberAndValue) {
    const LibcameraJson json = readLibcameraJson("\xEF\xBB\xBF{\n\"a\":\n  [ 1,\n\n    \"x\" ],\n \"b\": { \"c\": -0.5e+3 }\n}");
    ASSERT_TRUE(json.root) << json.error;
    const JsonMember& a = json.root->members.at(0);
    EXPECT_EQ(a.line, 2U);
    EXPECT_EQ(a.value.line, 3U);
    EXPECT_EQ(a.value.elements.at(1).line, 5U);
    EXPECT_EQ(a.value.elements.at(1).text, "x");
    const JsonMember& c = json.root->members.at(1).value.members.at(0);
    EXPECT_EQ(c.line, 6U);
    EXPECT_EQ(c.value.kind, JsonValue::Kind::Number);
    // A number keeps its spelling from the file; it is not converted and printed again.
    EXPECT_EQ(c.value.text, "-0.5e+3");
}

TEST(LibcameraReader, FindsRepeatedKeysAtAnyDepthByTheirDecodedName) {
    const LibcameraJson json = readLibcameraJson(
        "{ \"list\": [ {}, { \"x\": 1,\n \"\\u0078\": 2 } ],\n \"rpi.agc\": 1,\n \"rpi.agc\": 2 }");
    ASSERT_TRUE(json.root) << json.error;
    ASSERT_EQ(json.duplicates.size(), 2U);
    EXPECT_EQ(json.duplicates[0].path, "list[1].x");
    EXPECT_EQ(json.duplicates[0].firstLine, 1U);
    EXPECT_EQ(json.duplicates[0].line, 2U);
    EXPECT_EQ(json.duplicates[1].path, "\"rpi.agc\"");
    EXPECT_EQ(json.duplicates[1].line, 4U);
    // Both members stay, in the order of the text.
    EXPECT_EQ(json.root->members.size(), 3U);
}

TEST(LibcameraReader, AcceptsTrailingCommasAndNamesThem) {
    const LibcameraJson json = readLibcameraJson("{ \"a\": [ 1, 2,\n ],\n \"b\": { \"c\": 1, },\n}");
    ASSERT_TRUE(json.root) << json.error;
    ASSERT_EQ(json.trailingCommas.size(), 3U);
    EXPECT_EQ(json.trailingCommas[0].path, "a");
    EXPECT_EQ(json.trailingCommas[0].line, 1U);
    EXPECT_EQ(json.trailingCommas[1].path, "b");
    EXPECT_EQ(json.trailingCommas[2].path, "");
    EXPECT_EQ(json.trailingCommas[2].line, 3U);
}

TEST(LibcameraReader, RefusesWhatIsNotJsonWithTheLine) {
    struct Case {
        const char* text;
        unsigned long line;
    };
    const Case cases[] = {
        {"", 1},          {"{\n\"a\": 01 }", 2}, {"[ 1.\n ]", 1},       {"[ - ]", 1},
        {"[ , ]", 1},     {"{ \"a\" 1 }", 1},    {"\n\n[ \"a\nb\" ]", 3}, {"[ \"\\q\" ]", 1},
        {"[ True ]", 1},  {"{ a: 1 }", 1},       {"[ 1 ] [", 1},       {"{ \"a\": [ 1, 2 }", 1},
        {"[ \"\\u12\" ]", 1}, {"{\n\"a\": 1,,\n}", 2},
    };
    for (const Case& c : cases) {
        const LibcameraJson json = readLibcameraJson(c.text);
        EXPECT_FALSE(json.root) << c.text;
        EXPECT_EQ(json.errorLine, c.line) << c.text << ": " << json.error;
        // A syntax error must stay distinguishable from text that is refused for its depth.
        EXPECT_FALSE(json.tooDeep) << c.text;
    }
}

TEST(LibcameraReader, NestsAsDeepAsTheLibraryAndNoDeeper) {
    const int limit = Ovelin::tuning::kMaxNestingDepth;
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(readLibcameraJson(nested(limit)).root);
    const LibcameraJson deeper = readLibcameraJson(nested(limit + 1));
    EXPECT_FALSE(deeper.root);
    EXPECT_TRUE(deeper.tooDeep);
    // The depth has to be checked on the way down: a reader that first recursed through a million
    // levels could exhaust the stack before it reported anything.
    EXPECT_TRUE(readLibcameraJson(nested(1000000)).tooDeep);
}

// A dot, a hyphen, a leading digit or an empty name puts the key in quotes, with quotes and
// backslashes inside it escaped. An underscore or a capital does not. An empty parent path adds no
// leading dot.
TEST(ReadablePath, QuotesKeysThatAreNoPlainWord) {
    EXPECT_EQ(memberPath("", "algorithms"), "algorithms");
    EXPECT_EQ(memberPath(elementPath("algorithms", 7), "rpi.agc"), "algorithms[7].\"rpi.agc\"");
    EXPECT_EQ(memberPath("m", "centre-weighted"), "m.\"centre-weighted\"");
    EXPECT_EQ(memberPath("m", "min_G"), "m.min_G");
    EXPECT_EQ(memberPath("m", "2x"), "m.\"2x\"");
    EXPECT_EQ(memberPath("m", ""), "m.\"\"");
    EXPECT_EQ(memberPath("m", "a\"b\\"), "m.\"a\\\"b\\\\\"");
}

TEST(TrailingCommas, RemovesOnlyThoseOutsideStrings) {
    // The string value holds ",]" and, after an escaped quote, ",}". If the escaped quote were
    // taken for the end of the string, that second comma would look like a trailing one and be
    // removed.
    const std::string text = "{ \"s\": \"a,] \\\",}\",\n  \"t\": [ 1, 2, ],\n  \"u\": { \"v\": [],\n  },\n}\n";
    const RepairedText repaired = removeTrailingCommas(text);
    // Only the commas go; spaces and newlines stay, so line numbers in the repaired text still
    // match the original.
    EXPECT_EQ(repaired.text, "{ \"s\": \"a,] \\\",}\",\n  \"t\": [ 1, 2 ],\n  \"u\": { \"v\": []\n  }\n}\n");
    EXPECT_EQ(repaired.lines, (std::vector<unsigned long>{2, 3, 4}));
    EXPECT_EQ(describeRepair(repaired), "removed the trailing commas on lines 2, 3 and 4");
    const LibcameraJson json = readLibcameraJson(repaired.text);
    ASSERT_TRUE(json.root) << json.error;
    EXPECT_TRUE(json.trailingCommas.empty());
    // A second pass finds nothing more to remove.
    EXPECT_EQ(removeTrailingCommas(repaired.text).text, repaired.text);
    EXPECT_EQ(describeRepair(removeTrailingCommas("[ 1 ]")), "");
    // Each line once, however many commas it had; "line" for one line.
    EXPECT_EQ(describeRepair(removeTrailingCommas("[ [ 1, ], ]")), "removed the trailing commas on line 1");
    EXPECT_EQ(describeRepair(removeTrailingCommas("[ [ 1, ],\n[ 2, ], [ 3, ],\n]")),
              "removed the trailing commas on lines 1 and 2");
}

TEST(RuleMessages, EveryRuleHasItsRow) {
    // The bound relies on DefaultModeChanged being the last enumerator and on the ids being
    // contiguous from 0. A rule added after it is not visited until the bound is moved.
    for (int id = 0; id <= static_cast<int>(RuleId::DefaultModeChanged); ++id) {
        const Rule& row = rule(static_cast<RuleId>(id));
        // Catches a table whose rows are not in the order of the enumerators.
        EXPECT_EQ(static_cast<int>(row.id), id);
        EXPECT_STRNE(row.where, "");
        EXPECT_STRNE(row.what, "");
        EXPECT_STRNE(row.remedy, "");
    }
}

TEST(RuleMessages, FillTheirPlaceholdersOnce) {
    // The first argument is itself "{}". Filling must continue behind the inserted text; otherwise
    // the "3" would land inside the key instead of after "line".
    const Finding finding = makeFinding(RuleId::DuplicateKey, 9, "a.\"{}\"", {"{}", "3"});
    EXPECT_EQ(finding.severity, Severity::Error);
    EXPECT_EQ(finding.message,
              "the key \"{}\" appears again (first at line 3); libcamera refuses the whole file "
              "(\"Duplicated key\"); keep one of the two");
}

// The default is the first mode of a list, so changing the order alone changes it: matrix, spot
// becomes spot, matrix. The exposure modes start with "normal" in both texts and give no finding.
// Lines and paths refer to the converted text.
TEST(DefaultModes, EachChangedListIsNamedWithOldAndNew) {
    const std::string legacy = "{ \"rpi.agc\": { \"metering_modes\": { \"matrix\": {}, \"spot\": {} },\n"
                               "  \"exposure_modes\": { \"normal\": {} }, \"constraint_modes\": { \"normal\": [] } } }";
    const std::string converted = "{ \"version\": 2, \"target\": \"pisp\", \"algorithms\": [ { \"rpi.agc\": {\n"
                                  "  \"channels\": [ { \"metering_modes\": { \"spot\": {}, \"matrix\": {} },\n"
                                  "  \"exposure_modes\": { \"normal\": {} },\n"
                                  "  \"constraint_modes\": { \"shadows\": [], \"normal\": [] } } ] } } ] }";
    const std::vector<Finding> changes = defaultModeChanges(legacy, converted);
    ASSERT_EQ(changes.size(), 2U);
    EXPECT_EQ(changes[0].line, 2U);
    EXPECT_EQ(changes[0].path, "algorithms[0].\"rpi.agc\".channels[0].metering_modes");
    // rfind with position 0 matches only at the start, so this checks how the message begins and
    // leaves the rest open.
    EXPECT_EQ(changes[0].message.rfind("the default metering mode changes from \"matrix\" to \"spot\"", 0), 0U);
    EXPECT_EQ(changes[1].line, 4U);
    EXPECT_EQ(changes[1].message.rfind("the default constraint mode changes from \"normal\" to \"shadows\"", 0), 0U);
    EXPECT_TRUE(defaultModeChanges(converted, converted).empty());
}

}  // namespace
}  // namespace tessaly
