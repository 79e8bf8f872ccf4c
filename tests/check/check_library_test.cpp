// SPDX-License-Identifier: LGPL-2.1-or-later
// The checking library: the tree it reads, the value readers, how its rule
// tables say a member is read, the JSON scan and its repair, its verdict and
// findings against libcamera's on labelled fixtures, and its findings on
// libcamera's own files.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "src/check/algorithm_registry.hpp"
#include "src/check/document.hpp"
#include "src/check/report_text.hpp"
#include "src/check/tuning_check.hpp"
#include "src/check/value_readers.hpp"
#include "test_data.hpp"

namespace tessaly {
namespace {

using test_support::testData;

std::string vc4(const std::string& algorithms) {
    return "{ \"version\": 2.0, \"target\": \"bcm2835\", \"algorithms\": [ " + algorithms + " ] }";
}

// Compares the printed form of each path, so callers write keys with dots quoted, and "" stands
// for the root. Only the first of several findings at one path is seen. The result points into
// `report`, which must outlive it, and is null when nothing matches, so callers assert before they
// dereference.
const Finding* findingAt(const Report& report, const std::string& path) {
    for (const Finding& finding : report.findings) {
        if (finding.path.text() == path) {
            return &finding;
        }
    }
    return nullptr;
}

TEST(YamlTree, KeepsKindsTextsAndPlaces) {
    const YamlTree tree("{\n\"a\":\n  [ 1,\n    'x', {}, [] ],\n b: { \"c\": -0.5e+3 } # comment\n}");
    ASSERT_FALSE(tree.fault()) << tree.fault()->problem;
    const Node& a = tree.root()["a"];
    EXPECT_EQ(a.keyLine, 2U);
    EXPECT_EQ(a.line, 3U);
    ASSERT_EQ(a.children.size(), 4U);
    EXPECT_EQ(a.children[1].text, "x");
    EXPECT_EQ(a.children[1].line, 4U);
    EXPECT_TRUE(a.children[2].isEmpty());
    // An empty list and an empty object both have no children, so the way the node was written has
    // to be kept to tell them apart.
    EXPECT_EQ(a.children[3].written, Node::Written::EmptyList);
    EXPECT_EQ(tree.root()["b"]["c"].text, "-0.5e+3");
    // A failed lookup gives a node that does not exist instead of an error, also when a key is
    // looked up in a list. That is what lets lookups be chained without a test at each step.
    EXPECT_FALSE(tree.root()["missing"].exists());
    EXPECT_FALSE(tree.root()["a"]["no lookup in a list"].exists());
}

TEST(YamlTree, FindsRepeatedKeysAtAnyDepthAndInLargeObjects) {
    std::string large = "{ \"list\": [ {}, { \"x\": 1,\n \"x\": 2 } ]";
    for (int i = 0; i < 100; ++i) {
        large += ", \"k" + std::to_string(i) + "\": 0";
    }
    large += ",\n \"k7\": 1 }";
    const YamlTree tree(large);
    ASSERT_FALSE(tree.fault());
    ASSERT_EQ(tree.repeatedKeys().size(), 2U);
    EXPECT_EQ(tree.repeatedKeys()[0].path.text(), "list[1].x");
    EXPECT_EQ(tree.repeatedKeys()[0].firstLine, 1U);
    EXPECT_EQ(tree.repeatedKeys()[0].line, 2U);
    EXPECT_EQ(tree.repeatedKeys()[1].path.text(), "k7");
    EXPECT_EQ(tree.repeatedKeys()[1].line, 3U);
}

TEST(YamlTree, RefusesWhatLibcameraCannotRead) {
    const std::string many = "[" + std::string(kMaxEntries * 2, ',').replace(0, 0, "") + "]";
    // Holds kMaxEntries values, one from the start and kMaxEntries - 1 from the loop. The bracket
    // stays open so that the same text can be closed at the limit and, with one more value, just
    // past it.
    std::string list1999 = "[0";
    for (std::size_t i = 1; i < kMaxEntries; ++i) {
        list1999 += ",0";
    }
    EXPECT_FALSE(YamlTree(list1999 + "]").fault());
    EXPECT_TRUE(YamlTree(list1999 + ",0]").fault());
    // Each text fails for a reason of its own: no content, an alias without an anchor, a list as
    // key, content after the root, a byte that is not UTF-8, an empty place between commas, and a
    // second document.
    for (const char* text : {"", "{ \"a\": *x }", "{ [1]: 2 }", "{ \"a\": 1 } x", "{ \"a\": \"caf\xE9\" }",
                             "{ \"a\": [0,,] }", "--- 1\n--- 2\n"}) {
        EXPECT_TRUE(YamlTree(text).fault()) << text;
    }
    // libcamera's reader descends as deep as kMaxDepth; the library only 512 levels.
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_FALSE(YamlTree(nested(kMaxDepth)).fault());
    // Asserted and not merely expected, because the next check dereferences the fault of the same
    // text.
    ASSERT_TRUE(YamlTree(nested(kMaxDepth + 1)).fault());
    EXPECT_EQ(YamlTree(nested(kMaxDepth + 1)).fault()->kind, ReadFault::Kind::TooDeep);
    EXPECT_TRUE(scanJson(nested(513)).fault->tooDeep);
}

TEST(ValueReaders, ReadScalarsAsLibcameraDoes) {
    // `text` is pasted unquoted after the key "v", so a case that needs a quoted scalar brings its
    // own quotes, as "1.5 " does to keep its trailing blank. `ok` is whether the reader takes the
    // value.
    struct Case {
        Reader reader;
        const char* text;
        bool ok;
    };
    // The pairs mark the edges. A plus sign passes for Number but not for Int32, and 65535 fits
    // Uint16 where 65536 does not. A curve is a flat run of x and y: x values 0 and 0.000001 are
    // too close, 0.000002 is far enough, and three values leave an x without its y. An object's
    // values are taken in place of a list by Curve and NumberList, but not by RealNumberList.
    const Case cases[] = {
        {Reader::Number, ".5", true},     {Reader::Number, "+4700", true},  {Reader::Number, "0x10", true},
        {Reader::Number, "nan", true},    {Reader::Number, "1e400", false}, {Reader::Number, "1e-400", false},
        {Reader::Number, "\"1.5 \"", false},  {Reader::Number, "", false},      {Reader::Number, ".inf", false},
        {Reader::Int32, "-3", true},      {Reader::Int32, "+3", false},     {Reader::Int32, "3.0", false},
        {Reader::Uint16, "65535", true},  {Reader::Uint16, "65536", false}, {Reader::Uint8, "-0", false},
        {Reader::Uint32, "007", true},    {Reader::Boolean, "true", true},  {Reader::Boolean, "True", false},
        {Reader::Curve, "5", true},       {Reader::Curve, "[0, 1, 0.000001, 2]", false},
        {Reader::Curve, "[0, 1, 0.000002, 2]", true}, {Reader::Curve, "[0, 1, 2]", false},
        {Reader::Curve, "[]", false},     {Reader::Curve, "[[0, 1], [2, 3]]", false},
        {Reader::Curve, "{\"a\": 0, \"b\": 1}", true},
        {Reader::Matrix, "[1,2,3,4,5,6,7,8,9]", true}, {Reader::Matrix, "[[1,2,3],[4,5,6],[7,8,9]]", false},
        {Reader::RealNumberList, "{\"a\": 1}", false}, {Reader::NumberList, "{\"a\": 1}", true},
        {Reader::RealUintList, "[1, \"2\", 03]", true}, {Reader::RealUintList, "[1.0]", false},
        // Lists of plain decimals take a shorter way than strtod: the same verdicts.
        {Reader::NumberList, "[.5, 5., -0, +4700, 012]", true}, {Reader::NumberList, "[\"-\"]", false},
        {Reader::NumberList, "[\".\"]", false}, {Reader::NumberList, "[\"1.2.3\"]", false},
        {Reader::NumberList, "[1e400]", false},
        {Reader::NumberList, "[0.0000000000000000000000000000000000001]", true},
    };
    // With 400 zeros after the point the value is 1e-401, far below the smallest double. It has
    // only plain decimal digits and no exponent, so it tests the range on the short way for lists
    // too.
    const std::string tiny = "[0." + std::string(400, '0') + "1]";
    const YamlTree tinyTree("{ \"v\": " + tiny + " }");
    EXPECT_FALSE(readAs(Reader::NumberList, tinyTree.root()["v"]).ok) << "a decimal below the double range";
    for (const Case& c : cases) {
        // An empty case is written as an empty string, since pasting nothing would leave the
        // member without a value, which is a different input.
        const YamlTree tree(std::string("{ \"v\": ") + (c.text[0] == '\0' ? "\"\"" : c.text) + " }");
        // A text that does not parse would also make the reader refuse, and a case expecting false
        // would then pass for the wrong reason.
        ASSERT_FALSE(tree.fault()) << c.text;
        EXPECT_EQ(readAs(c.reader, tree.root()["v"]).ok, c.ok) << readerWants(c.reader) << ": " << c.text;
    }
}

TEST(RuleTables, SayHowLibcameraReadsAMember) {
    // `steps` is the path below the block, with list elements given by their index as text. A path
    // must have every level to match: "q_lo" is found under a mode name and an index, but not
    // directly under "constraint_modes". A path that ends at a list or goes on below a scalar
    // gives None as well.
    struct Case {
        const char* algorithm;
        std::vector<std::string> steps;
        ScalarKind kind;
    };
    const Case cases[] = {
        {"rpi.agc", {"startup_frames"}, ScalarKind::Integer},
        {"rpi.agc", {"channels", "1", "speed"}, ScalarKind::Number},
        {"rpi.agc", {"y_target"}, ScalarKind::None},
        {"rpi.agc", {"metering_modes", "matrix", "weights"}, ScalarKind::None},
        {"rpi.agc", {"constraint_modes", "normal", "0", "q_lo"}, ScalarKind::Number},
        {"rpi.agc", {"channels", "0", "channel_constraints", "0", "channel"}, ScalarKind::Integer},
        {"rpi.agc", {"constraint_modes", "q_lo"}, ScalarKind::None},
        {"rpi.af", {"check_for_ir"}, ScalarKind::Boolean},
        {"rpi.af", {"speeds", "normal", "retrigger_delay"}, ScalarKind::Integer},
        {"rpi.alsc", {"corner_strength"}, ScalarKind::Number},
        {"rpi.alsc", {"calibrations_Cr", "0", "ct"}, ScalarKind::Number},
        {"rpi.hdr", {"Night", "diff_power"}, ScalarKind::Integer},
        {"rpi.hdr", {"diff_power"}, ScalarKind::None},
        {"rpi.dpc", {"strength"}, ScalarKind::Integer},
        {"rpi.dpc", {"strength", "x"}, ScalarKind::None},
        {"rpi.denoise", {"sdn"}, ScalarKind::None},
        {"rpi.focus", {"speed"}, ScalarKind::None},
        {"rpi.agc", {}, ScalarKind::None},
    };
    for (const Case& c : cases) {
        std::string where = c.algorithm;
        for (const std::string& step : c.steps) {
            where += "/" + step;
        }
        EXPECT_EQ(memberKind(c.algorithm, c.steps), c.kind) << where;
    }
}

TEST(JsonScan, FindsTrailingCommasAndTheFirstFault) {
    const JsonScan scan = scanJson("{ \"a\": [ 1, 2,\n ],\n \"b\": { \"c\": 1, },\n}");
    EXPECT_FALSE(scan.fault);
    ASSERT_EQ(scan.trailingCommas.size(), 3U);
    EXPECT_EQ(scan.trailingCommas[0].path.text(), "a");
    EXPECT_EQ(scan.trailingCommas[1].path.text(), "b");
    EXPECT_EQ(scan.trailingCommas[2].path.text(), "");
    EXPECT_EQ(scan.trailingCommas[2].line, 3U);
    struct Case {
        const char* text;
        std::uint32_t line;
    };
    for (const Case& c : {Case{"", 1}, Case{"{\n\"a\": 1\n\"b\": 2}", 3}, Case{"[ .5 ]", 1}, Case{"{ 'a': 1 }", 1},
                          Case{"[1] x", 1}, Case{"[\"\xE9\"]", 1}, Case{"[\n\n01]", 3}}) {
        const JsonScan bad = scanJson(c.text);
        ASSERT_TRUE(bad.fault) << c.text;
        EXPECT_EQ(bad.fault->line, c.line) << c.text;
    }
}

TEST(JsonScan, RepairRemovesOnlyTrailingCommas) {
    // The string "a,]" looks like a trailing comma but must survive. Only the comma itself goes,
    // while the blanks and the line feed around it stay, so line numbers remain valid after the
    // repair.
    const RepairedText repaired = removeTrailingCommas("{ \"s\": \"a,]\", \"a\": [ 1, ],\n \"b\": 2, }");
    EXPECT_EQ(repaired.text, "{ \"s\": \"a,]\", \"a\": [ 1 ],\n \"b\": 2 }");
    EXPECT_EQ(describeRepair(repaired), "removed the trailing commas on lines 1 and 2");
    // Two commas in a row are no trailing comma: the text stays as it is, and not JSON.
    const RepairedText broken = removeTrailingCommas("[0,,]");
    EXPECT_EQ(broken.text, "[0,,]");
    EXPECT_FALSE(checkText(broken.text).loads());
}

TEST(JsonScan, IndentsKeepingEveryValueAsWritten) {
    struct Case {
        const char* text;
        const char* indented;
    };
    // Object members get a line each, and a list of plain values shares lines. One nested list or
    // object in a list puts every element on its own line. Empty containers close up, a byte order
    // mark and trailing commas go, and numbers keep their spelling, as 2.50e1 does.
    const Case cases[] = {
        {"{}", "{}\n"},
        {"{\"a\":[],\"b\":{ }}", "{\n    \"a\": [],\n    \"b\": {}\n}\n"},
        {"[1,\"x, ]\",2.50e1]", "[\n    1, \"x, ]\", 2.50e1\n]\n"},
        {"[[1],{\"a\":true},3]", "[\n    [\n        1\n    ],\n    {\n        \"a\": true\n    },\n    3\n]\n"},
        {"\xEF\xBB\xBF{\"a\":null}", "{\n    \"a\": null\n}\n"},
        {"[1,2,]", "[\n    1, 2\n]\n"},
        {"{\"a\": 1 x", "{\"a\": 1 x"},  // not JSON: as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(indentedJson(c.text), c.indented) << c.text;
    }
    // A long list of plain values fills lines of about 100 columns.
    std::string list = "[";
    // Sixty values of four digits, each with a comma and a blank, need about 360 columns, so the
    // list has to wrap.
    for (int i = 0; i < 60; ++i) {
        list += (i == 0 ? "" : ",") + std::to_string(1000 + i);
    }
    const std::string filled = indentedJson(list + "]");
    std::size_t longest = 0;
    std::size_t start = 0;
    // Measures each line without its line feed. `start` must move past the old line feed before
    // the next search, which the comma operator guarantees.
    for (std::size_t at = filled.find('\n'); at != std::string::npos; start = at + 1, at = filled.find('\n', start)) {
        longest = std::max(longest, at - start);
    }
    EXPECT_LE(longest, 100U);
    // The lower bound matters as much as the upper one: a layout with one value per line would
    // satisfy the limit of 100 alone.
    EXPECT_GT(longest, 90U);
}

TEST(Check, NamesTheMemberTheLineAndWhatLibcameraDoes) {
    const Report report = checkText(vc4("{ \"rpi.agc\": { \"metering_modes\": { \"m\": {\n \"weights\": [ 1, 2 ] } } } },\n"
                                        "{ \"rpi.hdr\": { \"enabled\": true, \"M\": { \"cadence\": [ 1 ] } } }"));
    EXPECT_EQ(report.target, "bcm2835");
    EXPECT_EQ(report.errors, 3U);
    const Finding* weights = findingAt(report, "algorithms[0].\"rpi.agc\".metering_modes.m.weights");
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->line, 2U);
    EXPECT_EQ(weights->what, "2 weights, where bcm2835 needs 15");
    EXPECT_FALSE(weights->aborts);
    ASSERT_NE(findingAt(report, "algorithms[0].\"rpi.agc\".y_target"), nullptr);
    const Finding* enabled = findingAt(report, "algorithms[1].\"rpi.hdr\".enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_TRUE(enabled->aborts);
    EXPECT_EQ(enabled->line, 3U);
}

// An integer member written as text: the hint's example is one that the
// member takes (4000 is no switch, and more than an 8-bit shift holds).
TEST(Check, GivesAnExampleThatTheIntegerMemberTakes) {
    struct Case {
        const char* block;
        const char* member;
        const char* example;
    };
    const Case cases[] = {
        {"rpi.black_level", "black_level", "such as 4000"},
        {"rpi.contrast", "ce_enable", "such as 1"},
        {"rpi.awb", "bayes", "such as 1"},
        {"rpi.alsc", "n_iter", "such as 1"},
    };
    for (const Case& c : cases) {
        // The value "yes" is quoted text in every case, so the finding is about the type and the
        // remedy has to offer a number.
        const std::string block = std::string("{ \"") + c.block + "\": { \"" + c.member + "\": \"yes\" } }";
        const Report report = checkText(vc4(block));
        const Finding* finding =
            findingAt(report, std::string("algorithms[0].\"") + c.block + "\"." + c.member);
        ASSERT_NE(finding, nullptr) << block;
        // Compares everything from "write" to the end, so nothing may follow the example. A remedy
        // without that word makes substr throw, which also fails the test.
        EXPECT_EQ(finding->remedy.substr(finding->remedy.find("write")), std::string("write digits only, ") + c.example)
            << finding->message();
    }
}

TEST(Check, SaysWhetherTheTextIsStrictJson) {
    // Three things here are YAML only: bare keys, single quotes and a comment. The text still
    // loads, so the finding is a note and not an error.
    const Report yaml = checkText("{ version: 2.0, 'target': \"bcm2835\", # vc4\n \"algorithms\": [ ] }");
    EXPECT_TRUE(yaml.loads());
    EXPECT_FALSE(yaml.strictJson);
    ASSERT_EQ(yaml.notes, 1U);
    // Tests the prefix only, since the rest of the sentence depends on the first JSON fault found.
    EXPECT_EQ(yaml.findings.at(0).what.rfind("loads in libcamera; not JSON: ", 0), 0U);
    EXPECT_TRUE(checkText(vc4("")).strictJson);
}

TEST(Check, KeepsAThousandFindingsAndCountsTheRest) {
    // Three objects of 1,500 repeated keys each: within libcamera's limit of entries.
    std::string text = "{ \"version\": 2.0, \"target\": \"bcm2835\", \"algorithms\": [ ]";
    // Each object has one "a" and then 1,500 repeats of it, which makes 3 * 1,500 = 4,500 errors.
    // The names x0 to x2 differ, so the root adds none.
    for (int object = 0; object < 3; ++object) {
        text += ", \"x" + std::to_string(object) + "\": { \"a\": 0";
        for (int i = 0; i < 1500; ++i) {
            text += ", \"a\": 0";
        }
        text += " }";
    }
    const Report report = checkText(text + " }");
    EXPECT_EQ(report.errors, 4500U);
    EXPECT_EQ(report.findings.size(), kKeptFindings);
    EXPECT_EQ(report.omitted(), 4500U - kKeptFindings);
}

// Each fixture with libcamera's own verdict for its target and, where the
// row gives one, the finding that shows the rule: its path and severity.
TEST(Check, AgreesWithLibcameraOnTheLabelledFixtures) {
    std::istringstream table(testData("check/libcamera/verdicts.txt"));
    std::string row;
    int rows = 0;
    while (std::getline(table, row)) {
        if (row.empty() || row[0] == '#') {
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream cells(row);
        for (std::string cell; std::getline(cells, cell, '|');) {
            fields.push_back(cell);
        }
        // A row is file|target|verdict, optionally followed by |path|severity. An empty path
        // between two bars still counts as a cell and means the root. A row with four cells is
        // malformed and stops the test.
        ASSERT_TRUE(fields.size() == 3 || fields.size() == 5) << row;
        const std::string& file = fields[0];
        const std::string& target = fields[1];
        const int verdict = std::stoi(fields[2]);
        const Report report = checkText(testData("check/libcamera/" + file), target);
        // Verdict 0 means that libcamera loaded the file, and any other value that it did not.
        EXPECT_EQ(report.loads(), verdict == 0) << file << " for " << target << ": libcamera says " << verdict;
        if (fields.size() == 5) {
            const Finding* shown = nullptr;
            for (const Finding& finding : report.findings) {
                // Path and severity must match on the same finding. findingAt would not do, as it
                // stops at the first finding of a path whatever its severity.
                if (finding.path.text() == fields[3] && severityName(finding.severity) == fields[4]) {
                    shown = &finding;
                    break;
                }
            }
            EXPECT_NE(shown, nullptr) << file << " for " << target << ": no " << fields[4] << " at " << fields[3];
            // The null test comes first so that a finding already reported as absent is not
            // dereferenced. `aborts` is required only for verdict 134.
            EXPECT_TRUE(shown == nullptr || verdict != 134 || shown->aborts)
                << file << ": libcamera aborts, and the finding at " << fields[3] << " does not say so";
        } else if (verdict == 134) {
            // A row without a path does not say which finding is responsible, so any one that
            // aborts is enough.
            const bool aborts = std::any_of(report.findings.begin(), report.findings.end(),
                                            [](const Finding& f) { return f.aborts; });
            EXPECT_TRUE(aborts) << file << ": libcamera aborts, and no finding says so";
        }
        ++rows;
    }
    // A table that is empty or holds only comments would otherwise pass without checking a
    // fixture.
    EXPECT_GT(rows, 0);
}

// Findings whose words matter: libcamera's own message, what it does in
// place of what the file means, and a warning on a file that does not load
// saying what libcamera would do if it loaded.
TEST(Check, SaysWhatLibcameraDoesInItsOwnWords) {
    // `says` is a part of the full message, not the whole of it. `target` is what the file is
    // checked for and may differ from the one it names, as in the row for target_list.json.
    struct Case {
        const char* file;
        const char* target;
        const char* path;
        const char* says;
    };
    const Case cases[] = {
        {"awb_transverse_zero.json", "bcm2835", "algorithms[0].\"rpi.awb\".transverse_pos",
         "(\"AwbConfig: transverse_pos/neg must be > 0\")"},
        {"target_list.json", "pisp", "", "the file is for bcm2835 (a target that is not text is read as bcm2835)"},
        {"agc_metering_none_pisp.json", "pisp", "algorithms[0].\"rpi.agc\".metering_modes",
         "the hardware's weights are programmed from past the end of the empty table"},
        {"awb_ct_curve_nan_first.json", "bcm2835", "algorithms[0].\"rpi.awb\".ct_curve[0]",
         "; write the colour temperature as a number"},
        {"awb_empty.json", "bcm2835", "algorithms[0].\"rpi.awb\"",
         "(\"Bayesian AWB mis-configured - switch to Grey method\")"},
        {"af_speed_missing.json", "bcm2835", "algorithms[0].\"rpi.af\".speeds.normal.retrigger_delay",
         "(\"Missing parameter \"retrigger_delay\"\")"},
        {"alsc_corner_text_asymmetry.json", "bcm2835", "algorithms[0].\"rpi.alsc\".corner_strength",
         "; if it loaded, libcamera ignores it and uses its default;"},
        {"cac_vc4_one.json", "bcm2835", "algorithms[0].\"rpi.cac\"", "; libcamera loads the block, and it does nothing"},
    };
    for (const Case& c : cases) {
        const Report report = checkText(testData(std::string("check/libcamera/") + c.file), c.target);
        const Finding* finding = findingAt(report, c.path);
        ASSERT_NE(finding, nullptr) << c.file << ": nothing at " << c.path;
        EXPECT_NE(finding->message().find(c.says), std::string::npos) << c.file << ": " << finding->message();
    }
}

// libcamera's own files, each for its own target: only the findings that are
// true of them, word for word.
TEST(Check, MakesOfLibcamerasOwnFilesOnlyTheirTrueFindings) {
    std::istringstream table(testData("stock/findings.txt"));
    std::vector<std::string> expected;
    for (std::string row; std::getline(table, row);) {
        if (!row.empty() && row[0] != '#') {
            expected.push_back(row);
        }
    }
    std::vector<std::string> found;
    // The order of the files is part of the expectation, because the findings of both go into one
    // list that is compared with the rows of the table in order.
    for (const char* file : {"stock/pisp/imx477.json", "stock/vc4/ov64a40.json"}) {
        const Report report = checkText(testData(file));
        EXPECT_TRUE(report.loads()) << file;
        for (const Finding& finding : report.findings) {
            found.push_back(formatFinding(file, finding));
        }
    }
    // Comparing whole lists makes a missing, an additional or a reordered finding fail, not only a
    // changed wording.
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace tessaly
