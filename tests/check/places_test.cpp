// SPDX-License-Identifier: LGPL-2.1-or-later
// One place for every finding: the strict JSON scan counts lines and
// columns as libyaml does, whatever ends the lines, so that the findings of
// both on one text agree; and it reads strings as JSON writes them.
#include <gtest/gtest.h>

#include <string>

#include "src/check/document.hpp"
#include "src/check/json_scan.hpp"
#include "src/check/safe_text.hpp"

namespace tessaly {
namespace {

TEST(Places, LinesAgreeWithLibyamlForEveryLineEnd) {
    for (const std::string end : {"\n", "\r", "\r\n"}) {
        // A trailing comma on line 3, a repeated key on line 5.
        const std::string text = "{" + end + "  \"a\": [" + end + "    1," + end + "  ]," + end + "  \"a\": 2" + end + "}";
        const JsonScan scan = scanJson(text);
        const YamlTree tree(text);
        ASSERT_FALSE(tree.fault()) << escapedText(end);
        ASSERT_EQ(scan.trailingCommas.size(), 1U) << escapedText(end);
        EXPECT_EQ(scan.trailingCommas[0].line, 3U) << escapedText(end);
        EXPECT_EQ(scan.trailingCommas[0].column, 6U) << escapedText(end);
        ASSERT_EQ(tree.repeatedKeys().size(), 1U);
        EXPECT_EQ(tree.repeatedKeys()[0].line, 5U) << escapedText(end);
        EXPECT_EQ(tree.repeatedKeys()[0].column, 3U) << escapedText(end);
    }
}

TEST(Places, ALineBreakInsideAStringCountsAsLibyamlCountsIt) {
    // U+0085, U+2028 and U+2029 are text to JSON and line breaks to libyaml.
    for (const std::string brk : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        const std::string text = "{\"s\": \"x" + brk + "y\", \"b\": [1,], \"c\": 0}";
        const JsonScan scan = scanJson(text);
        const YamlTree tree(text);
        ASSERT_FALSE(tree.fault()) << escapedText(brk);
        ASSERT_EQ(scan.trailingCommas.size(), 1U);
        const Node& c = tree.root()["c"];
        EXPECT_EQ(c.keyLine, 2U) << escapedText(brk);
        EXPECT_EQ(scan.trailingCommas[0].line, c.keyLine) << escapedText(brk);
        // `y", "b": [1,` then the comma: its column, counted from 1.
        EXPECT_EQ(scan.trailingCommas[0].column, 12U) << escapedText(brk);
    }
}

TEST(Places, ColumnsCountCharactersFromOne) {
    // "é" and "€" are one column each, as libyaml counts them.
    const std::string text = "{\"\xC3\xA9\": [1,], \"\xE2\x82\xAC\": 0,}";
    const JsonScan scan = scanJson(text);
    const YamlTree tree(text);
    ASSERT_FALSE(tree.fault());
    ASSERT_EQ(scan.trailingCommas.size(), 2U);
    EXPECT_EQ(scan.trailingCommas[0].column, 9U);
    EXPECT_EQ(tree.root()["\xE2\x82\xAC"].keyColumn, 13U);
    EXPECT_EQ(scan.trailingCommas[1].column, 19U);
    EXPECT_EQ(tree.root().keyColumn, 0U);
    EXPECT_EQ(tree.root().column, 1U);
    const JsonScan fault = scanJson("\xC3\xA9");
    ASSERT_TRUE(fault.fault);
    EXPECT_EQ(fault.fault->column, 1U);
}

TEST(Places, TheScanReadsEscapesAsJsonWritesThem) {
    struct Case {
        const char* text;
        std::size_t commas;
        bool fault;
    };
    const Case cases[] = {
        {R"({"a": "ends in \",}"})", 0, false},
        {R"({"a": "\\", "b": [1,]})", 1, false},
        {R"({"a": ["\"]", 2,]})", 1, false},
        {R"({"a": "\u00e9\ud83d\udcf7",})", 1, false},
        {R"({"a": "\ud800"})", 0, true},
        {R"({"a": "\udc00\ud800"})", 0, true},
        {R"({"a": "\ud800\u0041"})", 0, true},
        {R"({"a": "\u12"})", 0, true},
    };
    for (const Case& c : cases) {
        const JsonScan scan = scanJson(c.text);
        EXPECT_EQ(scan.trailingCommas.size(), c.commas) << c.text;
        EXPECT_EQ(scan.fault.has_value(), c.fault) << c.text;
        if (c.commas == 0 && !c.fault) {
            EXPECT_EQ(removeTrailingCommas(c.text).text, c.text);
        }
    }
    const JsonScan lone = scanJson("{\n \"a\": \"x\\ud800\"}");
    ASSERT_TRUE(lone.fault);
    EXPECT_EQ(lone.fault->problem, "\\ud800 is the first half of a surrogate pair without the second");
    EXPECT_EQ(lone.fault->line, 2U);
    EXPECT_EQ(lone.fault->column, 9U);
}

}  // namespace
}  // namespace tessaly
