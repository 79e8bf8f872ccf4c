// SPDX-License-Identifier: LGPL-2.1-or-later
// The checking library's conversions: a text is refused for the reason
// libcamera has, its layout is the one libcamera reads, and a result that
// libcamera would not load is found before anything is written; the JSON
// verdict and libcamera's are each right on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/check/conversion.hpp"
#include "src/check/document.hpp"
#include "src/check/hdr_modes.hpp"
#include "src/check/tuning_check.hpp"
#include "test_data.hpp"

namespace tessaly {
namespace {

// The argument is the inside of the "algorithms" list, without its brackets, so several blocks are
// passed joined by commas, and an empty text gives an empty list.
std::string vc4(const std::string& algorithms) {
    return R"({ "version": 2.0, "target": "bcm2835", "algorithms": [ )" + algorithms + " ] }";
}

// The third argument is the converter for the legacy layout. It records a failure when called, so
// each test that goes through here also checks that its text was not sent down the legacy path.
// The local Document is gone when this returns, and callers still read the result's text, message
// and fault.
Conversion toPisp(const std::string& text) {
    const Document document(text);
    return convertTuning(document, "t.json", "pisp", [](std::string&) -> int {
        // FAIL would not compile here, since it returns without a value and the lambda must give
        // an int. ADD_FAILURE only records the failure and goes on to the return.
        ADD_FAILURE() << "a legacy conversion of a version-2 text";
        return 1;
    });
}

// Members are numbered from 0 so that no key repeats: objectOf(2, "k") gives {"k0": {}, "k1": {}}.
// The prefix goes in unescaped, so it must hold no quotation mark or backslash.
std::string objectOf(std::size_t members, const std::string& prefix) {
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i) {
        text += (i == 0 ? "\"" : ", \"") + prefix + std::to_string(i) + "\": {}";
    }
    return text + "}";
}

TEST(Conversion, RefusesForTheReasonLibcameraHas) {
    struct Case {
        std::string text;
        const char* said;  // in the message or the finding at fault
    };
    // 2000 members are the fewest that break the limit of 1999. The second text is valid JSON,
    // with both halves of its surrogate pair, and must still be refused. The third is a
    // well-formed legacy text, to be refused without a call to the legacy converter.
    const Case cases[] = {
        {objectOf(2000, "k"), "more than 1999 entries in one object"},
        {R"({"a": "\ud83d\udcf7"})", "libcamera cannot read the text: found invalid Unicode character escape code"},
        {R"({ "version": 1.0, "target": "bcm2835", "algorithms": [] })",
         "its \"version\" is below 2, so libcamera reads the legacy layout"},
    };
    for (const Case& c : cases) {
        const Conversion conversion = toPisp(c.text);
        ASSERT_EQ(conversion.result, Conversion::Result::Refused) << c.said;
        // The reason may stand in the message or in the finding, so both are joined and searched
        // as one. The finding is optional and is read only when it is set.
        const std::string said = conversion.message + (conversion.fault ? conversion.fault->message() : "");
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Each text here is a JSON object, so a refusal that fell back on this general reason
        // would mislead the user.
        EXPECT_EQ(said.find("not a JSON object"), std::string::npos) << said;
    }
}

TEST(Conversion, AResultThatLibcameraWouldNotLoadIsFound) {
    // vc4 takes a CAC table of one value, pisp does not; two entries of 999
    // blocks become one list of 1,998 blocks and the template's two.
    const std::string cac = vc4(R"({ "rpi.cac": { "lut_rx": [ 0 ], "lut_ry": [ 0 ], "lut_bx": [ 0 ], "lut_by": [ 0 ] } })");
    // Each object holds 999 members, below the limit of 1999, so the original loads. After the
    // conversion 999 + 999 + 2 makes 2000, one too many.
    const std::string blocks = vc4(objectOf(999, "x.a") + ", " + objectOf(999, "x.b"));
    for (const std::string& text : {cac, blocks}) {
        const Document original(text);
        // The original must load as it stands; otherwise the failure found below could come from
        // the input and not from the conversion.
        ASSERT_TRUE(check(original).loads());
        const Conversion conversion = toPisp(text);
        // The conversion itself succeeds for both texts. It is checkConverted that finds the
        // result unfit, so a caller has to run it before using the text.
        ASSERT_EQ(conversion.result, Conversion::Result::Converted);
        const Report report = checkConverted(original, Document(conversion.text), "pisp");
        EXPECT_FALSE(report.loads());
        EXPECT_EQ(report.target, "pisp");
    }
    const Conversion converted = toPisp(cac);
    const Report report = checkConverted(Document(cac), Document(converted.text), "pisp");
    // The assertion guards the index below, since findings[0] of an empty vector is undefined.
    ASSERT_FALSE(report.findings.empty());
    // Path and line are those of the original text, which is written on one line with the CAC
    // block as its first entry.
    EXPECT_EQ(report.findings[0].path.text(), "algorithms[0].\"rpi.cac\".lut_rx");
    EXPECT_EQ(report.findings[0].line, 1U);

    // The counterpart to the two texts above: a full camera file must pass, so a checkConverted
    // that turned down every result would fail here.
    const std::string stock = test_support::testData("vc4-v2/imx477.json");
    const Conversion imx477 = toPisp(stock);
    ASSERT_EQ(imx477.result, Conversion::Result::Converted);
    EXPECT_TRUE(checkConverted(Document(stock), Document(imx477.text), "pisp").loads());
}

TEST(Conversion, TheLayoutIsTheOneLibcameraReads) {
    struct Case {
        const char* text;
        const char* layout;
    };
    // The version is decided before the target: 1.99 with "pisp" is still legacy. A version
    // written as the string "2.0" counts like the number, and an object with neither member is
    // legacy.
    const Case cases[] = {
        {R"({ "version": 1.0, "target": "bcm2835", "algorithms": [] })", "legacy"},
        {R"({ "version": 1.99, "target": "pisp", "algorithms": [] })", "legacy"},
        {R"({ "version": 2, "target": "pisp", "algorithms": [] })", "pisp"},
        {R"({ "version": "2.0", "target": "bcm2835", "algorithms": [] })", "vc4"},
        {R"({})", "legacy"},
    };
    for (const Case& c : cases) {
        const TuningLayout layout = layoutOf(Document(c.text));
        EXPECT_TRUE(layout.isObject) << c.text;
        EXPECT_EQ(describeLayout(layout), c.layout) << c.text;
    }
}

TEST(Check, GivesTheJsonAndTheLibcameraVerdictEachTheirOwn) {
    struct Case {
        const char* text;
        bool strictJson;  // the library's reader takes it
        bool loads;       // libcamera does
    };
    // The rows cover all four pairs of verdicts. Trailing commas are not JSON, yet libcamera loads
    // them; a surrogate pair or a repeated key passes as JSON, yet libcamera does not load it;
    // half a pair fails both.
    const Case cases[] = {
        {R"({ "rpi.black_level": { "black_level": 4096, } })", false, true},
        {R"({ "rpi.black_level": { "black_level": 4096 }, })", false, true},
        {R"({ "rpi.black_level": { "black_level": 4096 } })", true, true},
        {R"({ "a": "\ud800" })", false, false},
        {R"({ "a": "\udc00" })", false, false},
        {R"({ "a": "\ud800\udc00" })", true, false},
        {R"({ "a": 1, "a": 2 })", true, false},
    };
    for (const Case& c : cases) {
        const Report report = checkText(c.text);
        EXPECT_EQ(report.strictJson, c.strictJson) << c.text;
        EXPECT_EQ(report.loads(), c.loads) << c.text;
    }
    // An empty object is an object: the legacy layout, with no block.
    const Report empty = checkText("{}");
    ASSERT_EQ(empty.findings.size(), 1U);
    EXPECT_EQ(empty.findings[0].what, "the legacy layout");
}

TEST(Conversion, ThePi5HdrModesAreNamedAndAddedFromTheTemplate) {
    // The block has one mode, and it is none of the three that the warning below lists, so all
    // three are reported together in a single finding.
    const std::string vc4Block = R"({ "rpi.hdr": { "MultiExposureUnmerged": { "cadence": [ 1, 2 ] } } })";
    const auto pisp = [](const std::string& algorithms) {
        return R"({ "version": 2.0, "target": "pisp", "algorithms": [ )" + algorithms + " ] }";
    };
    const Report carried = checkText(pisp(vc4Block));
    ASSERT_EQ(carried.warnings, 1U);
    EXPECT_EQ(carried.findings[0].path.text(), "algorithms[0].\"rpi.hdr\"");
    EXPECT_EQ(carried.findings[0].what,
              "no HDR modes \"SingleExposure\", \"MultiExposure\" and \"Night\", which Pi 5 applications ask for "
              "by name");
    EXPECT_EQ(checkText(vc4(vc4Block)).warnings, 0U);  // vc4 applications ask for no other
    // A block that holds no mode at all, only the switch set to false, gives no warning.
    EXPECT_EQ(checkText(pisp(R"({ "rpi.hdr": { "enabled": false } })")).warnings, 0U);

    const AddedHdrModes added = withTemplateHdrModes(pisp(vc4Block));
    EXPECT_TRUE(added.hasBlock);
    // "Off" is added as well, although the warning does not name it, so the list of added modes is
    // longer than the list of missing ones reported.
    EXPECT_EQ(added.modes, (std::vector<std::string>{"Off", "SingleExposure", "MultiExposure", "Night"}));
    const Document result(added.text);
    // The reference points into the tree that `result` owns, so `result` must stay alive as long
    // as `block` is used.
    const Node& block = result.tree().root()["algorithms"].children.at(0)["rpi.hdr"];
    // One mode of the file's own and four added make five; the added ones follow in the order of
    // `modes`.
    ASSERT_EQ(block.children.size(), 5U);
    EXPECT_EQ(block.children[0].key, "MultiExposureUnmerged");  // the file's own, first and as it was
    EXPECT_EQ(block.children[0]["cadence"].children.size(), 2U);
    EXPECT_EQ(block.children[4].key, "Night");
    EXPECT_EQ(check(result).warnings, 0U);
    EXPECT_TRUE(check(result).loads());

    // Nothing to add: the text as it was.
    EXPECT_EQ(withTemplateHdrModes(added.text).text, added.text);
    EXPECT_TRUE(withTemplateHdrModes(added.text).modes.empty());
    // Without an "rpi.hdr" block nothing is created and the text comes back unchanged. hasBlock
    // tells this case from the one above, where the block is there and already complete.
    const std::string noBlock = pisp(R"({ "rpi.black_level": { "black_level": 4096 } })");
    const AddedHdrModes none = withTemplateHdrModes(noBlock);
    EXPECT_FALSE(none.hasBlock);
    EXPECT_EQ(none.text, noBlock);
}

}  // namespace
}  // namespace tessaly
