// SPDX-License-Identifier: LGPL-2.1-or-later
// The page of a tuning file as text: every table of a real file drawn with
// its cells, one colour scale for all lens-shading tables, the findings in
// the section of their block, hostile texts escaped, nothing to fetch, and a
// bounded page for a huge file. And the page of two files: each block's
// changes above it and marked on both sides.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ovelin_tessaly.hpp"
#include "src/check/safe_text.hpp"
#include "src/check/tuning_check.hpp"
#include "src/diff/tuning_diff.hpp"
#include "src/show/tuning_page.hpp"
#include "test_data.hpp"

namespace tessaly {
namespace {

using test_support::testData;

// Counts matches that do not overlap, because the search resumes behind each match. The word must
// not be empty: the position moves on by its length, so an empty one would keep the loop at the
// same place.
std::size_t countOf(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
        ++count;
    }
    return count;
}

// Reads, checks and draws the text in one go, so the findings on the page come from the same
// Document that the page shows.
std::string pageOf(const std::string& text, const std::string& name = "file.json") {
    const Document document(text);
    return tuningPage(name, document, check(document));
}

// The section of the block `name` (as the page writes it), or "".
std::string sectionOf(const std::string& page, const std::string& name) {
    // The slice starts at the data-block attribute, inside the opening tag. The class and id that
    // the page writes before it are therefore not in the result, and tests of those search the
    // whole page. The name has to be passed in its escaped form.
    const std::size_t start = page.find("data-block=\"" + name + "\"");
    if (start == std::string::npos) {
        return "";
    }
    // With no closing tag the length wraps to a huge value, which substr cuts down to the rest of
    // the page.
    return page.substr(start, page.find("</section>", start) - start);
}

// The elements `element` of class `kind` in `html`, each from its tag to its end.
std::vector<std::string> elementsOf(const std::string& html, const std::string& element, const std::string& kind) {
    std::vector<std::string> elements;
    // The tag is matched without its closing bracket, so other attributes may follow, but class
    // must come first and equal `kind` as a whole: "table" does not match an element of class
    // "table changed".
    const std::string tag = "<" + element + " class=\"" + kind + "\"";
    for (std::size_t at = html.find(tag); at != std::string::npos; at = html.find(tag, at + 1)) {
        // An element ends at the first end tag of its name, so one nested in another of the same
        // name would cut the outer one short.
        elements.push_back(html.substr(at, html.find("</" + element + ">", at) - at));
    }
    return elements;
}

std::vector<std::string> picturesOf(const std::string& html, const std::string& kind) {
    return elementsOf(html, "svg", kind);
}

// convertPISP rewrites the string in place and returns 0 on success. EXPECT_EQ is used since the
// ASSERT macros of GoogleTest return without a value and do not compile in a function that returns
// a string.
std::string pispOf(const std::string& relative) {
    std::string text = testData(relative);
    EXPECT_EQ(Ovelin::OvelinUtils::convertPISP(text), 0);
    return text;
}

// The counts that the page of one file must show. A zero in ctPoints switches the curve check off,
// while a zero in priors is still checked and demands that no prior is drawn.
struct RealFile {
    const char* name;
    std::string text;
    std::size_t heatMaps;    // calibrations_Cr and _Cb of each ct, and luminance_lut
    std::size_t alscCells;   // per map: 16 x 12 or 32 x 32
    std::size_t matrices;    // "ccms" of rpi.ccm
    std::size_t weightGrids; // metering modes, of every channel
    std::size_t zones;       // per grid: 15 or 15 x 15
    std::size_t ctPoints;    // triples of ct_curve
    std::size_t priors;      // curves of rpi.awb's priors
};

// The last row is the first file after conversion: the number of pictures stays the same, 7 maps
// and 9 grids, but each map grows from 192 to 1,024 cells and each grid from 15 to 225. A block
// that is absent gives an empty section and so fails the ASSERT on its count.
TEST(TuningPage, DrawsEveryTableOfRealFiles) {
    const std::vector<RealFile> files = {
        {"vc4-v2/imx477.json", testData("vc4-v2/imx477.json"), 7, 192, 6, 9, 15, 12, 3},
        {"legacy/imx477.json", testData("legacy/imx477.json"), 7, 192, 11, 3, 15, 10, 3},
        {"vc4-v2/imx290.json", testData("vc4-v2/imx290.json"), 1, 192, 1, 3, 15, 0, 0},
        {"pisp of vc4-v2/imx477.json", pispOf("vc4-v2/imx477.json"), 7, 1024, 6, 9, 225, 12, 3},
    };
    for (const RealFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::string page = pageOf(file.text);
        const std::vector<std::string> maps = picturesOf(sectionOf(page, "rpi.alsc"), "heatmap");
        ASSERT_EQ(maps.size(), file.heatMaps);
        for (const std::string& map : maps) {
            EXPECT_EQ(countOf(map, "<rect class=\"cell\""), file.alscCells);
        }
        // One scale for the whole section, even where seven maps are drawn in it.
        EXPECT_EQ(countOf(sectionOf(page, "rpi.alsc"), "<svg class=\"colour-scale\""), 1U);

        const std::vector<std::string> matrices = elementsOf(sectionOf(page, "rpi.ccm"), "table", "ccm");
        ASSERT_EQ(matrices.size(), file.matrices);
        for (const std::string& matrix : matrices) {
            // Only rows without attributes match "<tr>", whereas the open-ended "<td" also counts
            // cells that carry a class.
            EXPECT_EQ(countOf(matrix, "<tr>"), 3U);
            EXPECT_EQ(countOf(matrix, "<td"), 9U);
        }

        const std::vector<std::string> grids = picturesOf(sectionOf(page, "rpi.agc"), "grid");
        ASSERT_EQ(grids.size(), file.weightGrids);
        for (const std::string& grid : grids) {
            EXPECT_EQ(countOf(grid, "<rect class=\"cell\""), file.zones);
        }
        // One exposure plot for each holder of modes, a line for each of its three modes.
        const std::size_t holders = file.weightGrids / 3;
        // The caption appears once per plot, so 9 grids in threes ask for 3 plots and the 3 grids
        // of the other files for 1.
        EXPECT_EQ(countOf(sectionOf(page, "rpi.agc"), "exposure_modes: gain against exposure time"), holders);

        // gamma_curve: 33 points, each a dot on its line.
        const std::vector<std::string> gamma = picturesOf(sectionOf(page, "rpi.contrast"), "plot");
        ASSERT_EQ(gamma.size(), 1U);
        EXPECT_NE(gamma[0].find("data-points=\"33\""), std::string::npos);
        EXPECT_EQ(countOf(gamma[0], "<circle"), 33U);

        const std::string awb = sectionOf(page, "rpi.awb");
        // A file without a curve is skipped here, as there is no point count to look for.
        if (file.ctPoints != 0) {
            // Each triple holds ct, r and b, so the curve gives two lines over ct with the same
            // number of points: 12 triples make two lines of 12.
            EXPECT_EQ(countOf(awb, "data-points=\"" + std::to_string(file.ctPoints) + "\""), 2U) << "r and b";
        }
        EXPECT_EQ(countOf(awb, "<figcaption>priors["), file.priors);
    }
}

// Both tables are constant. A scale fitted to each table alone could not tell them apart, so the
// two end colours appear only if the range 1.0 to 2.0 is taken over both.
TEST(TuningPage, SharesOneColourScaleAmongTheLensShadingTables) {
    // Every value of the Cr table is the least of the block, every value of
    // the Cb table the greatest: on one scale they take its two ends.
    const std::string cr(191 * 4, ' ');
    std::string ones;
    std::string twos;
    // 192 values are the 16 x 12 cells of this target, so neither table is off size.
    for (int i = 0; i < 192; ++i) {
        ones += i == 0 ? "1.0" : ", 1.0";
        twos += i == 0 ? "2.0" : ", 2.0";
    }
    const std::string page = pageOf(
        "{ \"version\": 2.0, \"target\": \"bcm2835\", \"algorithms\": [ { \"rpi.alsc\": {"
        " \"calibrations_Cr\": [ { \"ct\": 3000, \"table\": [ " + ones + " ] } ],"
        " \"calibrations_Cb\": [ { \"ct\": 3000, \"table\": [ " + twos + " ] } ] } } ] }");
    const std::vector<std::string> maps = picturesOf(page, "heatmap");
    ASSERT_EQ(maps.size(), 2U);
    // All 192 cells take the colour of the low end, and those of the second map below take the
    // colour of the high end. The maps come in page order, Cr before Cb.
    EXPECT_EQ(countOf(maps[0], "fill=\"#440154\""), 192U);
    EXPECT_EQ(countOf(maps[1], "fill=\"#fde725\""), 192U);
    EXPECT_NE(page.find("ct 3000 K"), std::string::npos);
}

// A finding with an empty path must appear in the file section. Any other must show its path in
// the section of the block it names and in neither of the other two.
TEST(TuningPage, PutsEachFindingBesideItsBlock) {
    const std::string text =
        "{ \"version\": 2.0, \"algorithms\": [\n"
        "  { \"rpi.black_level\": { \"black_level\": 4096 } },\n"
        "  { \"rpi.agc\": { \"metering_modes\": { \"centre\": { \"weights\": [ 1, 2, 3 ] } },\n"
        "      \"exposure_modes\": { \"normal\": { \"shutter\": [ 100, 10000 ], \"gain\": [ 1.0, 2.0 ] } },\n"
        "      \"constraint_modes\": { \"normal\": [ ] }, \"y_target\": [ 0, 0.16, 1000, 0.165 ] } },\n"
        "  { \"rpi.alsc\": { \"luminance_lut\": [ 1, 2, 3 ] } }\n"
        "] }";
    const Document document(text);
    const Report report = check(document);
    const std::string page = tuningPage("faults.json", document, report);
    const std::vector<std::string> blocks = {"rpi.black_level", "rpi.agc", "rpi.alsc"};
    std::vector<std::size_t> found(blocks.size());
    std::size_t fileFindings = 0;
    for (const Finding& finding : report.findings) {
        const std::string path = finding.path.text();
        // The page holds escaped text, so message and path pass through htmlText before the
        // search.
        const std::string shown = htmlText(finding.message());
        SCOPED_TRACE(path + ": " + finding.message());
        if (path.empty()) {
            const std::size_t start = page.find("<section class=\"file\"");
            ASSERT_NE(start, std::string::npos);
            EXPECT_NE(page.substr(start, page.find("</section>", start) - start).find(shown), std::string::npos);
            ++fileFindings;
            continue;
        }
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            // The quotes around the name make it match a whole key of the path, not a part of a
            // longer one.
            const bool within = path.find("\"" + blocks[i] + "\"") != std::string::npos;
            const std::string section = sectionOf(page, blocks[i]);
            // Compares two truth values, so a path that turns up in a foreign section fails just
            // like one missing from its own.
            EXPECT_EQ(section.find(htmlText(path)) != std::string::npos, within) << blocks[i];
            found[i] += within ? 1 : 0;
        }
    }
    // The file names no target, its weights and its table are the wrong size.
    EXPECT_EQ(fileFindings, 1U);
    // The order is that of `blocks`: nothing for the black level, one finding for the weights, one
    // for the table.
    EXPECT_EQ(found, (std::vector<std::size_t>{0, 1, 1}));
    EXPECT_NE(sectionOf(page, "rpi.black_level").find("No findings."), std::string::npos);
    // The text names no target, yet the expected message measures the table against 16 x 12.
    EXPECT_NE(sectionOf(page, "rpi.alsc").find("3 values, where a table of this target has 16 x 12 = 192"),
              std::string::npos);
}

// Markup is planted where file text can reach the page: a block name, a member name, a string
// value, a mode name, a weight, a ct, a matrix cell and the file name.
TEST(TuningPage, EscapesEveryTextOfTheFile) {
    const std::string text =
        "{ \"version\": 2.0, \"target\": \"bcm2835\", \"algorithms\": [\n"
        "  { \"<script>alert(1)</script>\": { \"\\\"><img src=x onerror=alert(1)>\": \"a\\u0001b&c\\u0085\" } },\n"
        "  { \"rpi.agc\": { \"metering_modes\": { \"</svg><b>\": { \"weights\": [ \"<i>\", 1, 1, 1, 1, 1, 1, 1,"
        " 1, 1, 1, 1, 1, 1, 1 ] } } } },\n"
        "  { \"rpi.ccm\": { \"ccms\": [ { \"ct\": \"<u>\", \"ccm\": [ 1, 0, 0, 0, 1, 0, 0, 0, \"'\" ] } ] } }\n"
        "] }";
    const std::string page = pageOf(text, "name\x1b[31m<\xff>.json");
    // The last entry is U+0085 in UTF-8, a control character that a test of single bytes below
    // 0x20 would miss.
    for (const char* raw : {"<script", "<img", "<b>", "<i>", "<u>", "\x1b", "\x01", "\xC2\x85"}) {
        EXPECT_EQ(page.find(raw), std::string::npos) << raw;
    }
    for (const char* shown : {"&lt;script&gt;alert(1)&lt;/script&gt;", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;",
                              "a\\x01b&amp;c\\u0085", "&lt;/svg&gt;&lt;b&gt;", "&lt;i&gt;", "ct &lt;u&gt; K", "&#39;",
                              "name\\x1B[31m&lt;\\xFF&gt;.json"}) {
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    }
    EXPECT_EQ(sectionOf(page, "rpi.ccm").find('\''), std::string::npos);
    // Steps from character to character. A length of 0 means a malformed sequence, and the ASSERT
    // then leaves the test, as the loop could not advance.
    for (std::size_t i = 0; i < page.size();) {
        const std::size_t length = utf8SequenceLength(page, i);
        ASSERT_NE(length, 0U) << "not UTF-8 at byte " << i;
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would
        // fail the comparison. A tab is refused too; only the newline may pass.
        ASSERT_TRUE(static_cast<unsigned char>(page[i]) >= 0x20 || page[i] == '\n') << "control character at byte " << i;
        i += length;
    }
}

TEST(TuningPage, NamesNothingToFetch) {
    for (const std::string& text : {testData("vc4-v2/imx477.json"), pispOf("vc4-v2/imx477.json")}) {
        const std::string page = pageOf(text);
        // "://" rules out any absolute address, even one in an SVG namespace declaration.
        for (const char* fetching : {"://", "src=", "url(", "@import", "<script", "<link", "<img", "<iframe", "<object"}) {
            EXPECT_EQ(page.find(fetching), std::string::npos) << fetching;
        }
        // Equal counts mean that each link leads to a block of the same page.
        EXPECT_EQ(countOf(page, "href=\""), countOf(page, "href=\"#block-"));
    }
}

TEST(TuningPage, StaysBoundedForAHugeFile) {
    // 400 calibrations of 1,024 values: more cells than one page draws.
    std::string table;
    for (int i = 0; i < 1024; ++i) {
        table += i == 0 ? "1.5" : ",1.5";
    }
    std::string calibrations;
    for (int ct = 0; ct < 400; ++ct) {
        // The std::string in the middle is needed because two character pointers cannot be added.
        calibrations += (ct == 0 ? "" : ",") + std::string("{\"ct\":") + std::to_string(2000 + ct) + ",\"table\":[" + table + "]}";
    }
    const std::string text = "{\"version\":2.0,\"target\":\"pisp\",\"algorithms\":[{\"rpi.alsc\":{\"calibrations_Cr\":[" +
                             calibrations + "]}}]}";
    const std::string page = pageOf(text);
    const std::size_t drawn = countOf(page, "<rect class=\"cell\"");
    // The bounds are 10,240 and 409,600 cells: some tables must be drawn in full measure, but not
    // all 400.
    EXPECT_GT(drawn, 1024U * 10);
    EXPECT_LT(drawn, 1024U * 400);
    EXPECT_NE(page.find("1024 values, not drawn"), std::string::npos);
    // The text is about 1.6 MB, so the page must stay below roughly 16 MB.
    EXPECT_LT(page.size(), text.size() * 10);
    EXPECT_EQ(countOf(page, "<figure class=\"table\""), 400U) << "every table named, drawn or not";
}

TEST(TuningPage, ShowsATextThatDoesNotReadAsItsFindings) {
    const std::string page = pageOf("{ \"a\": [ 1,\n");
    const std::size_t start = page.find("<section class=\"file\"");
    ASSERT_NE(start, std::string::npos);
    EXPECT_NE(page.find("line 2: ", start), std::string::npos);
    EXPECT_EQ(page.find("<section class=\"block\""), std::string::npos);
    EXPECT_NE(page.find("</html>"), std::string::npos);
}

std::string vc4(const std::string& algorithms) {
    return "{ \"version\": 2.0, \"target\": \"bcm2835\", \"algorithms\": [ " + algorithms + " ] }";
}

// Documents, reports and names are locals that live until the page text is returned. The diff runs
// from `before` to `after`, which decides what counts as added.
std::string comparisonOf(const std::string& before, const std::string& after) {
    const Document first(before);
    const Document second(after);
    const Report firstReport = check(first);
    const Report secondReport = check(second);
    const std::string a = "a.json";
    const std::string b = "b.json";
    return comparisonPage({a, first, firstReport}, {b, second, secondReport}, diff(first, second));
}

// 192 values, of which only the first varies. It is written as 1.500000 for 1.5, which is the same
// number as the others, so two such tables differ in one value at most.
std::string vc4Table(double first) {
    std::string table = std::to_string(first);
    for (int i = 1; i < 192; ++i) {
        table += ", 1.5";
    }
    return table;
}

TEST(ComparisonPage, ListsAndMarksEachBlocksChangesOnBothSides) {
    const std::string common = "{ \"rpi.black_level\": { \"black_level\": 4096 } }, ";
    const std::string before = vc4(common +
        "{ \"rpi.lux\": { \"reference_Y\": 12000, \"reference_lux\": 800 } },"
        " { \"rpi.alsc\": { \"calibrations_Cr\": [ { \"ct\": 3000, \"table\": [ " + vc4Table(1.5) + " ] } ],"
        " \"luminance_lut\": [ " + vc4Table(1.5) + " ] } }");
    const std::string after = vc4(common +
        "{ \"rpi.lux\": { \"reference_Y\": 12500, \"reference_lux\": 800 } },"
        " { \"rpi.alsc\": { \"calibrations_Cr\": [ { \"ct\": 3000, \"table\": [ " + vc4Table(2.5) + " ] } ],"
        " \"luminance_lut\": [ " + vc4Table(1.5) + " ] } },"
        " { \"<b>rpi.sdn</b>\": { } }");
    const std::string page = comparisonOf(before, after);

    const std::string same = sectionOf(page, "rpi.black_level");
    // Searched in the whole page, because the class stands before the point where sectionOf
    // starts.
    EXPECT_NE(page.find("<section class=\"pair\" id=\"block-0\" data-block=\"rpi.black_level\">"), std::string::npos);
    EXPECT_NE(page.find("<section class=\"pair changed\" id=\"block-1\" data-block=\"rpi.lux\">"), std::string::npos);
    EXPECT_NE(same.find("the same"), std::string::npos);
    EXPECT_EQ(same.find("changed"), std::string::npos);

    const std::string lux = sectionOf(page, "rpi.lux");
    EXPECT_NE(lux.find("rpi.lux reference_Y: 12000 -&gt; 12500"), std::string::npos);
    EXPECT_EQ(countOf(lux, "<tr class=\"changed\"><th>reference_Y</th>"), 2U) << "on both sides";
    EXPECT_EQ(countOf(lux, "<tr><th>reference_lux</th>"), 2U) << "unchanged, unmarked";

    const std::string alsc = sectionOf(page, "rpi.alsc");
    // One value out of 192 went from 1.5 to 2.5, and that marks the whole table on both sides.
    EXPECT_EQ(countOf(alsc, "<figure class=\"table changed\" data-member=\"calibrations_Cr ct 3000\""), 2U);
    // The quote right after "table" makes this match unmarked figures only.
    EXPECT_EQ(countOf(alsc, "<figure class=\"table\" data-member=\"luminance_lut\""), 2U);
    // Two tables on each of two sides.
    EXPECT_EQ(picturesOf(alsc, "heatmap").size(), 4U);

    const std::string added = sectionOf(page, "&lt;b&gt;rpi.sdn&lt;/b&gt;");
    ASSERT_NE(added, "");
    EXPECT_NE(added.find("added"), std::string::npos);
    EXPECT_NE(added.find("<div class=\"side absent\"><h3>a.json</h3><p>not in this file</p>"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // The three are reference_Y, the Cr table and the added block.
    EXPECT_NE(page.find("for libcamera: 3 changes"), std::string::npos);
}

TEST(ComparisonPage, DrawsAVc4FileBesideItsPispConversion) {
    const std::string vc4File = testData("vc4-v2/imx477.json");
    const std::string page = comparisonOf(vc4File, pispOf("vc4-v2/imx477.json"));
    const std::vector<std::string> maps = picturesOf(sectionOf(page, "rpi.alsc"), "heatmap");
    // Seven maps for each file, the first file's before the second's, so index 7 is the first map
    // with 32 x 32 cells.
    ASSERT_EQ(maps.size(), 14U);
    for (std::size_t i = 0; i < maps.size(); ++i) {
        EXPECT_EQ(countOf(maps[i], "<rect class=\"cell\""), i < 7 ? 192U : 1024U) << i;
    }
    EXPECT_NE(page.find("note: "), std::string::npos) << "the resampling is named";
    EXPECT_NE(sectionOf(page, "rpi.agc").find("<figure class=\"weights changed\""), std::string::npos);
    EXPECT_EQ(countOf(page, "href=\""), countOf(page, "href=\"#"));
    EXPECT_EQ(page.find("://"), std::string::npos);
}

}  // namespace
}  // namespace tessaly
