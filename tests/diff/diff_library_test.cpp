// SPDX-License-Identifier: LGPL-2.1-or-later
// The diff library: each kind of change on small files whose changes were
// worked out by hand, the lines and JSON that show them, and real file pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ovelin_tessaly.hpp"
#include "src/diff/diff_text.hpp"
#include "src/diff/tuning_diff.hpp"
#include "test_data.hpp"

namespace tessaly {
namespace {

using test_support::testData;

std::string vc4(const std::string& algorithms) {
    return "{ \"version\": 2.0, \"target\": \"bcm2835\", \"algorithms\": [ " + algorithms + " ] }";
}

// Differs from vc4 only in the target, so comparing vc4(x) with pisp(x) isolates what the target
// alone changes.
std::string pisp(const std::string& algorithms) {
    return "{ \"version\": 2.0, \"target\": \"pisp\", \"algorithms\": [ " + algorithms + " ] }";
}

// A list of `count` copies of `value`, with `changed` at `at`.
std::string values(std::size_t count, const std::string& value, std::size_t at = 0, const std::string& changed = "") {
    // An `at` outside the list changes nothing, without any error, and a count of 0 gives "[]".
    // For example, values(3, "1", 1, "2") gives "[1, 2, 1]".
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) {
        // An empty `changed` means that no entry differs; without that test the default `at` of 0
        // would blank the first entry.
        list += (i == 0 ? "" : ", ") + (i == at && !changed.empty() ? changed : value);
    }
    return list + "]";
}

// Puts the table under one colour temperature, which is where the "ct 5000" in the expected lines
// comes from. The table is pasted in as text, so its length sets the grid: 192 values are read as
// 16 x 12 and 1,024 as 32 x 32.
std::string alsc(const std::string& table) {
    return "{ \"rpi.alsc\": { \"calibrations_Cr\": [ { \"ct\": 5000, \"table\": " + table + " } ] } }";
}

// Both documents are destroyed on return, so the tests may use only what the Diff itself keeps.
Diff diffTexts(const std::string& a, const std::string& b, double tolerance = 0) {
    const Document before(a);
    const Document after(b);
    // A mistake in a test's own text shows up here as a reading fault instead of as a puzzling
    // difference later. These are EXPECT and not ASSERT because ASSERT needs a function that
    // returns void; the comparison therefore still runs after a failure.
    EXPECT_TRUE(readFaults(before).empty());
    EXPECT_TRUE(readFaults(after).empty());
    DiffOptions options;
    options.tolerance = tolerance;
    return diff(before, after, options);
}

// Shows the kept changes in the order the diff found them. Notes are left out, so a test that
// cares about resampling or block order has to look at them separately.
std::vector<std::string> lines(const Diff& diff) {
    std::vector<std::string> shown;
    for (const Change& change : diff.changes) {
        shown.push_back(changeLine(change));
    }
    return shown;
}

// One row of the table that cases() builds: two whole file texts, and what comparing a with b must
// show. The direction matters, since a is the "before" side of each line.
struct Case {
    const char* name;
    std::string a;
    std::string b;
    // Largest difference between two numbers that still counts as equal; 0 lets only equal numbers
    // pass.
    double tolerance;
    std::vector<std::string> expected;  // the change lines; none: the same for libcamera
};

const std::string kAwb = "{ \"rpi.awb\": { \"bayes\": 1 } }";
// Nine equal coefficients, so that a case can change one entry and have it located in a 3 x 3
// matrix.
const std::string kCcm = "{ \"rpi.ccm\": { \"ccms\": [ { \"ct\": 2850, \"ccm\": " + values(9, "0.5") + " } ] } }";
const std::string kSharpen = "{ \"rpi.sharpen\": { } }";
const std::string kBlack = "{ \"rpi.black_level\": { \"black_level\": 4096 } }";

// Most rows change one thing, so a failing row points at one rule. Rows with no expected lines
// matter as much as the others: they pin down differences in spelling, order or tolerance that
// must not be reported. To add a rule, add a row for the difference it reports and one for the
// nearest difference it must ignore.
std::vector<Case> cases() {
    // The spot weights have their single 1 at index 7, the middle of 15, so the two modes differ
    // in content as well as in name.
    const std::string agc = "{ \"rpi.agc\": { \"speed\": 0.2, \"metering_modes\": { \"centre-weighted\": { \"weights\": " +
                            values(15, "1") + " }, \"spot\": { \"weights\": " + values(15, "0", 7, "1") + " } } } }";
    // The same modes with the same weights as in agc, in the other order, so the only thing left
    // to report is which mode comes first.
    const std::string agcSwapped =
        "{ \"rpi.agc\": { \"speed\": 0.2, \"metering_modes\": { \"spot\": { \"weights\": " + values(15, "0", 7, "1") +
        " }, \"centre-weighted\": { \"weights\": " + values(15, "1") + " } } } }";
    // Columns and rows in the expected lines count from 1. Index 6 * 16 + 2 = 98 in a table 16
    // wide is column 98 % 16 + 1 = 3, row 98 / 16 + 1 = 7, and 1.541 - 1.5 gives +0.041. Index 5
    // in a 3 x 3 matrix is column 3, row 2. The text "04000" must equal 4000, so a leading zero
    // does not mean octal. In the row "a value", the substr call keeps everything from
    // metering_modes to the closing braces, which leaves speed as the only difference.
    return {
        {"itself", vc4(kBlack + ", " + agc), vc4(kBlack + ", " + agc), 0, {}},
        {"numbers as numbers", vc4("{ \"rpi.sharpen\": { \"strength\": 1.0, \"limit\": \"4096\", \"threshold\": 0x10 } }"),
         vc4("{ \"rpi.sharpen\": { \"strength\": 1, \"limit\": 4096, \"threshold\": 16 } }"), 0, {}},
        {"not-a-number equals itself", vc4("{ \"rpi.sharpen\": { \"strength\": nan } }"),
         vc4("{ \"rpi.sharpen\": { \"strength\": NAN } }"), 0, {}},
        {"empty nodes alike", vc4("{ \"rpi.sharpen\": { \"x\": {} } }"), vc4("{ \"rpi.sharpen\": { \"x\": [] } }"), 0, {}},
        {"an empty block as the library writes it", vc4("{ \"rpi.sync\": {} }, { \"rpi.sharpen\": \"\" }"),
         vc4("{ \"rpi.sync\": \"\" }, { \"rpi.sharpen\": [] }"), 0, {}},
        {"a block of text is no empty block", vc4("{ \"rpi.sync\": {} }"), vc4("{ \"rpi.sync\": \"x\" }"), 0,
         {"rpi.sync: {} -> \"x\""}},
        {"an integer only from its digits", vc4("{ \"rpi.black_level\": { \"black_level\": 4000, \"black_level_r\": 4000 } }"),
         vc4("{ \"rpi.black_level\": { \"black_level\": \"04000\", \"black_level_r\": 4000.0 } }"), 0,
         {"rpi.black_level black_level_r: 4000 -> 4000.0"}},
        {"a boolean only as true or false", vc4("{ \"rpi.af\": { \"check_for_ir\": 1, \"x\": true } }"),
         vc4("{ \"rpi.af\": { \"check_for_ir\": \"1.0\", \"x\": true } }"), 0, {}},
        {"a boolean", vc4("{ \"rpi.af\": { \"check_for_ir\": true } }"), vc4("{ \"rpi.af\": { \"check_for_ir\": false } }"),
         0, {"rpi.af check_for_ir: \"true\" -> \"false\""}},
        {"within the tolerance", vc4("{ \"rpi.sharpen\": { \"strength\": 1.0 } }"),
         vc4("{ \"rpi.sharpen\": { \"strength\": 1.005 } }"), 0.01, {}},
        {"beyond the tolerance", vc4("{ \"rpi.sharpen\": { \"strength\": 1.0 } }"),
         vc4("{ \"rpi.sharpen\": { \"strength\": 1.005 } }"), 0.001, {"rpi.sharpen strength: 1.0 -> 1.005"}},
        {"a value", vc4(agc), vc4("{ \"rpi.agc\": { \"speed\": 0.25, " + agc.substr(agc.find("\"metering")) ),
         0, {"rpi.agc speed: 0.2 -> 0.25"}},
        {"a text", vc4("{ \"rpi.agc\": { \"bound\": \"UPPER\" } }"), vc4("{ \"rpi.agc\": { \"bound\": \"LOWER\" } }"), 0,
         {"rpi.agc bound: \"UPPER\" -> \"LOWER\""}},
        {"a kind of value", vc4("{ \"rpi.sharpen\": { \"strength\": 1 } }"),
         vc4("{ \"rpi.sharpen\": { \"strength\": [1, 2] } }"), 0, {"rpi.sharpen strength: 1 -> [1, 2]"}},
        {"presence of an empty member", vc4("{ \"rpi.denoise\": { \"sdn\": {} } }"), vc4("{ \"rpi.denoise\": { } }"), 0,
         {"rpi.denoise sdn: removed ({})"}},
        {"members added and removed", vc4("{ \"rpi.sharpen\": { \"limit\": 2 } }"),
         vc4("{ \"rpi.sharpen\": { \"strength\": 1.5 } }"), 0,
         {"rpi.sharpen limit: removed (2)", "rpi.sharpen strength: added (1.5)"}},
        {"blocks added and removed", vc4(kBlack + ", { \"rpi.sdn\": { } }"), vc4(kBlack + ", { \"rpi.denoise\": { } }"), 0,
         {"rpi.sdn: removed", "rpi.denoise: added"}},
        {"the target", vc4(kBlack), pisp(kBlack), 0, {"target: \"bcm2835\" -> \"pisp\""}},
        {"no target is bcm2835", "{ \"version\": 2, \"algorithms\": [ " + kBlack + " ] }", vc4(kBlack), 0, {}},
        {"legacy through the same blocks", "{ \"rpi.black_level\": { \"black_level\": 4096 } }", vc4(kBlack), 0,
         {"layout: legacy -> version 2"}},
        {"a table", vc4(alsc(values(192, "1.5"))), vc4(alsc(values(192, "1.5", 6 * 16 + 2, "1.541"))), 0,
         {"rpi.alsc calibrations_Cr ct 5000: 192 values, 1 changed, largest change +0.041 at column 3, row 7"}},
        {"a table within the tolerance", vc4(alsc(values(192, "1.5"))),
         vc4(alsc(values(192, "1.5", 5, "1.5001"))), 0.001, {}},
        {"a list of another length", vc4(agc),
         vc4("{ \"rpi.agc\": { \"speed\": 0.2, \"metering_modes\": { \"centre-weighted\": { \"weights\": " +
             values(225, "1") + " }, \"spot\": { \"weights\": " + values(15, "0", 7, "1") + " } } } }"),
         0, {"rpi.agc metering_modes.\"centre-weighted\".weights: a list of 15 numbers -> a list of 225 numbers"}},
        {"a matrix as a grid", vc4(kCcm),
         vc4("{ \"rpi.ccm\": { \"ccms\": [ { \"ct\": 2850, \"ccm\": " + values(9, "0.5", 5, "0.25") + " } ] } }"), 0,
         {"rpi.ccm ccms ct 2850: 9 values, 1 changed, largest change -0.25 at column 3, row 2"}},
        {"entries known by their ct", vc4(kCcm),
         vc4("{ \"rpi.ccm\": { \"ccms\": [ { \"ct\": 2850.0, \"ccm\": " + values(9, "0.5") + " }, { \"ct\": 6500, \"ccm\": " +
             values(9, "0.5") + " } ] } }"),
         0, {"rpi.ccm ccms ct 6500: added (an object of 2 entries)"}},
        {"the default mode", vc4(agc), vc4(agcSwapped), 0,
         {"rpi.agc metering_modes: \"centre-weighted\" first -> \"spot\" first; the first is the default, which a "
          "program gets when it chooses none"}},
        {"an order that libcamera reads", vc4(kAwb + ", " + kCcm), vc4(kCcm + ", " + kAwb), 0,
         {"rpi.ccm: after rpi.awb -> before rpi.awb; each frame it finds no colour temperature and uses 4000 K"}},
        {"lux first matters on vc4 only", pisp("{ \"rpi.lux\": {} }, { \"rpi.geq\": {} }"),
         pisp("{ \"rpi.geq\": {} }, { \"rpi.lux\": {} }"), 0, {}},
        {"lux first on vc4", vc4("{ \"rpi.geq\": {} }, { \"rpi.lux\": {} }"), vc4("{ \"rpi.lux\": {} }, { \"rpi.geq\": {} }"),
         0, {"rpi.geq: before rpi.lux -> after rpi.lux; each frame it gets what rpi.lux found for the frame"}},
        {"an order that libcamera does not read", vc4(kBlack + ", " + kSharpen), vc4(kSharpen + ", " + kBlack), 0, {}},
        {"a vc4 grid against a pisp one", vc4(alsc(values(192, "1.5"))), pisp(alsc(values(1024, "1.5", 1023, "1.25"))), 0,
         {"target: \"bcm2835\" -> \"pisp\"",
          "rpi.alsc calibrations_Cr ct 5000: 1,024 values, 1 changed, largest change -0.25 at column 32, row 32 (the "
          "first file's 16 x 12 resampled to 32 x 32)"}},
    };
}

TEST(Diff, FindsEachKindOfChange) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Diff found = diffTexts(c.a, c.b, c.tolerance);
        EXPECT_EQ(lines(found), c.expected);
        // Ties same() to the change lines alone: a diff that has only notes still counts as the
        // same.
        EXPECT_EQ(found.same(), c.expected.empty());
        // The count covers dropped changes too, so it equals the number of lines only because each
        // case stays far below kKeptChanges.
        EXPECT_EQ(found.count, c.expected.size());
    }
}

TEST(Diff, KeepsTheLinesOfBothFiles) {
    const Diff found = diffTexts("{\n\"version\": 2,\n\"algorithms\": [\n{ \"rpi.sharpen\": {\n\"strength\": 1 } } ] }",
                                 vc4("{ \"rpi.sharpen\": { \"strength\": 2 } }"));
    ASSERT_EQ(found.changes.size(), 1U);
    EXPECT_EQ(found.changes[0].kind, ChangeKind::Changed);
    EXPECT_EQ(found.changes[0].block, "rpi.sharpen");
    EXPECT_EQ(found.changes[0].member, "strength");
    EXPECT_EQ(found.changes[0].lineBefore, 5U);
    EXPECT_EQ(found.changes[0].lineAfter, 1U);
}

TEST(Diff, NotesAResamplingAndAnOrderThatDoesNotMatter) {
    // A flat table stays flat at any grid size, so after resampling no value differs, and the
    // resampling itself can only appear as a note.
    const Diff resampled = diffTexts(vc4(alsc(values(192, "1.5"))), pisp(alsc(values(1024, "1.5"))));
    EXPECT_EQ(lines(resampled), std::vector<std::string>{"target: \"bcm2835\" -> \"pisp\""});
    ASSERT_EQ(resampled.notes.size(), 1U);
    EXPECT_NE(resampled.notes[0].find("16 x 12 tables of the first file were resampled to 32 x 32"), std::string::npos);

    // Neither of these blocks depends on the other's place, so swapping them yields a note and no
    // change.
    const Diff moved = diffTexts(vc4(kBlack + ", " + kSharpen), vc4(kSharpen + ", " + kBlack));
    EXPECT_TRUE(moved.same());
    ASSERT_EQ(moved.notes.size(), 1U);
    // Notes come after the change lines, hence back(). rfind with position 0 tests whether the
    // line starts with the given words.
    EXPECT_EQ(diffLines(moved, 10).back().rfind("note: the blocks stand in another order", 0), 0U);
    EXPECT_EQ(diffSummary(moved), "the same for libcamera");
}

TEST(Diff, BoundsWhatItKeeps) {
    // The entries are texts because a list of numbers would be reported as one table change. Each
    // differing text counts by itself, giving 2 * 1,999 = 3,998 changes.
    const std::string many = "{ \"rpi.sharpen\": { \"a\": " + values(1999, "\"x\"") + ", \"b\": " + values(1999, "\"x\"") + " } }";
    const std::string other = "{ \"rpi.sharpen\": { \"a\": " + values(1999, "\"y\"") + ", \"b\": " + values(1999, "\"y\"") + " } }";
    const Diff found = diffTexts(vc4(many), vc4(other));
    EXPECT_EQ(found.count, 3998U);
    // Only the list of changes is capped; count keeps the full total, and omitted() is the
    // difference between the two.
    EXPECT_EQ(found.changes.size(), kKeptChanges);
    EXPECT_EQ(found.omitted(), 3998U - kKeptChanges);
    // The limit of 100 applies to change lines, and one closing line follows, hence 101. Its
    // figure is 3,998 - 100 = 3,898: it counts all changes not shown, including those that were
    // never kept.
    const std::vector<std::string> shown = diffLines(found, 100);
    ASSERT_EQ(shown.size(), 101U);
    EXPECT_EQ(shown[100], "... and 3,898 more changes");
    EXPECT_EQ(diffSummary(found), "3,998 changes");
}

TEST(Diff, ComparesTheDeepestTextThatLibcameraReads) {
    // The 1,990 lists sit inside four more levels: the file, its algorithms, the block entry and
    // the block's object. Reading and comparing both have to get through that depth.
    const auto nested = [](const std::string& inner) {
        return vc4("{ \"rpi.sharpen\": { \"x\": " + std::string(1990, '[') + inner + std::string(1990, ']') + " } }");
    };
    // 1.0 and 1 differ as text, so this passes only if the innermost values are really compared as
    // numbers.
    const Diff same = diffTexts(nested("1.0"), nested("1"));
    EXPECT_TRUE(same.same());
    const Diff found = diffTexts(nested("1"), nested("2"));
    ASSERT_EQ(found.count, 1U);
    EXPECT_EQ(found.changes[0].block, "rpi.sharpen");
    EXPECT_EQ(found.changes[0].member.rfind("x[0][0]", 0), 0U);
    // The difference lies in the innermost number, yet the change is reported at a list around it,
    // so very deep paths are cut short while the difference itself is still found.
    EXPECT_EQ(found.changes[0].before, "a list of 1 entry");
}

TEST(Diff, RefusesWhatDoesNotRead) {
    const Document broken("{ \"version\": 2,\n  \"algorithms\": [ }");
    const std::vector<Finding> faults = readFaults(broken);
    // The checks stop here if there is no fault, because the next line reads the first one. How
    // many faults follow it is left open.
    ASSERT_FALSE(faults.empty());
    EXPECT_EQ(faults[0].line, 2U);
    // A repeated key is a fault even though the JSON is otherwise well formed, and it is reported
    // at the second "a", not the first.
    const Document repeated("{ \"a\": 1,\n \"a\": 2 }");
    ASSERT_EQ(readFaults(repeated).size(), 1U);
    EXPECT_EQ(readFaults(repeated)[0].line, 2U);
}

TEST(Diff, JsonHoldsEveryChange) {
    // Index 17 counts from 0 here, unlike the column and row of the text lines, where the same
    // cell would be column 2, row 2. The largest change is 2 - 1.5 = 0.5.
    const Diff found = diffTexts(vc4(alsc(values(192, "1.5"))), vc4(alsc(values(192, "1.5", 17, "2"))));
    // The quote in the second name checks that names are escaped before they go into the JSON.
    const std::string json = diffJson(found, "a.json", "b\"json");
    EXPECT_NE(json.find("{\"first\": \"a.json\", \"second\": \"b\\\"json\", \"same\": false, \"count\": 1"),
              std::string::npos);
    EXPECT_NE(json.find("\"kind\": \"table\", \"block\": \"rpi.alsc\", \"member\": \"calibrations_Cr ct 5000\""),
              std::string::npos);
    EXPECT_NE(json.find("\"table\": {\"values\": 192, \"changed\": 1, \"largest\": 0.5, \"index\": 17, \"width\": 16, "
                        "\"height\": 12"),
              std::string::npos);
    // Compares the entire output, so a change to the spacing, the member order or the final line
    // break fails here first.
    EXPECT_EQ(diffJson(diffTexts(vc4(kBlack), vc4(kBlack)), "a", "a"),
              "{\"first\": \"a\", \"second\": \"a\", \"same\": true, \"count\": 0, \"omitted\": 0,\n \"notes\": [],\n "
              "\"changes\": []}\n");
}

TEST(Diff, EveryRealFileIsTheSameAsItself) {
    // legacy/imx219.json repeats a key, which libcamera refuses.
    for (const char* file : {"legacy/imx477.json", "legacy/ov5647.json", "vc4-v2/imx219.json",
                             "vc4-v2/imx290.json", "vc4-v2/imx477.json", "vc4-v2/ov5647.json",
                             "vc4-v2/ov9281_mono.json", "vc4-v2/imx477_scientific.json", "pisp/imx477.json",
                             "pisp/imx477_scientific.json"}) {
        SCOPED_TRACE(file);
        const std::string text = testData(file);
        // The text is parsed into two separate documents, so equality has to come from their
        // contents.
        const Diff found = diffTexts(text, text);
        // The message is built only on failure, and even then the list may be empty, so the first
        // change is not read unchecked.
        EXPECT_TRUE(found.same()) << (found.changes.empty() ? "" : changeLine(found.changes[0]));
        EXPECT_TRUE(found.notes.empty());
    }
}

// Finds the first kept change at exactly this place, or null. An empty member means the whole
// block, and an empty block means the file itself, as for the target. The pointer leads into the
// diff's own vector, so the Diff has to be a named object that outlives it, not a temporary.
const Change* changeOf(const Diff& diff, const std::string& block, const std::string& member) {
    for (const Change& change : diff.changes) {
        if (change.block == block && change.member == member) {
            return &change;
        }
    }
    return nullptr;
}

TEST(Diff, AVc4FileAgainstItsPispConversion) {
    const std::string original = testData("vc4-v2/imx477.json");
    // convertPISP rewrites its argument in place, so the original is copied first to have
    // something to compare with.
    std::string converted = original;
    ASSERT_EQ(Ovelin::OvelinUtils::convertPISP(converted), 0);
    const Diff found = diffTexts(original, converted);
    // The lens-shading tables are the same once resampled; the target, the
    // denoise blocks, rpi.dpc and the AGC metering modes come from the
    // template.
    for (const Change& change : found.changes) {
        EXPECT_NE(change.block, "rpi.alsc") << changeLine(change);
    }
    ASSERT_FALSE(found.notes.empty());
    EXPECT_EQ(found.notes[0].rfind("rpi.alsc: the 16 x 12 tables of the first file were resampled to 32 x 32", 0), 0U);
    // ASSERT stops the test before the next line would dereference null.
    ASSERT_NE(changeOf(found, "", "target"), nullptr);
    EXPECT_EQ(changeLine(*changeOf(found, "", "target")), "target: \"bcm2835\" -> \"pisp\"");
    ASSERT_NE(changeOf(found, "rpi.sdn", ""), nullptr);
    EXPECT_EQ(changeOf(found, "rpi.sdn", "")->kind, ChangeKind::Removed);
    ASSERT_NE(changeOf(found, "rpi.denoise", ""), nullptr);
    EXPECT_EQ(changeOf(found, "rpi.denoise", "")->kind, ChangeKind::Added);
    // The path quotes a name with a hyphen, whereas plain names such as metering_modes stand bare.
    // Both sides are described by their length, since lists of 15 and 225 numbers have no matching
    // entries to compare.
    const Change* weights = changeOf(found, "rpi.agc", "channels[0].metering_modes.\"centre-weighted\".weights");
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->before, "a list of 15 numbers");
    EXPECT_EQ(weights->after, "a list of 225 numbers");
    // The empty "rpi.sync" block, which the conversion writes as "", is
    // the same block for libcamera.
    EXPECT_EQ(changeOf(found, "rpi.sync", ""), nullptr);
}

TEST(Diff, LibcamerasImx477AgainstItsScientificTuning) {
    const Diff found = diffTexts(testData("pisp/imx477.json"), testData("pisp/imx477_scientific.json"));
    // Pins the total, so an extra or lost change is noticed even when it is not among the lines
    // listed below.
    EXPECT_EQ(found.count, 56U);
    // The normal denoise configuration and the AGC's first channel hold
    // the same as the other file's blocks of the short form, so those are
    // compared. Checked by hand against the two files.
    const std::vector<std::string> shown = lines(found);
    // A sample of the changes, each looked up anywhere in the output, so their order is not
    // tested. Lists that form no grid give a position instead of a column and row, counted from 1,
    // and large differences are rounded to three digits.
    for (const std::string& expected : std::vector<std::string>{
             "rpi.denoise hdr: removed (an object of 3 entries)",
             "rpi.awb sensitivity_r: 1.0 -> 1.05",
             "rpi.awb ct_curve: a list of 18 numbers -> a list of 57 numbers",
             "rpi.agc channels[0].exposure_modes.normal.shutter: 5 values, 1 changed, largest change +1e+04 at value 4",
             "rpi.agc channels[1]: removed (an object of 6 entries)",
             "rpi.alsc: removed",
             "rpi.contrast gamma_curve: 102 values, 49 changed, largest change -6.77e+03 at value 54",
             "rpi.ccm ccms ct 7600: 9 values, 9 changed, largest change -0.724 at column 2, row 2",
             "rpi.ccm ccms ct 2850: removed (an object of 2 entries)",
             "rpi.ccm ccms ct 8600: added (an object of 2 entries)",
             "rpi.hdr: removed",
         }) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end()) << expected;
    }
}

}  // namespace
}  // namespace tessaly
