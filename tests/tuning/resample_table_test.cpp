// SPDX-License-Identifier: LGPL-2.1-or-later
// resampleTable: bilinear resampling, exact to the last bit. Expected texts
// come from an independent double-precision model of the running-sum
// positions and the clamped neighbours.
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ovelin_tessaly.hpp"
#include "tuning_test_support.hpp"

namespace {

using tuning_test::ptree;
using tuning_test::digest;
using tuning_test::texts;

// Pins down resampleTable by feeding it small synthetic grids and comparing the strings it appends
// to a tree. Grids are flat and stored row by row, so a 16 x 12 grid has 192 values and element
// (r, c) sits at r * 16 + c. Index and reciprocal grids expose sample positions and rounding,
// while other cases cover number formatting, appending, odd sizes and refused input. Comparing
// text at 17 significant digits makes a change in the last bit of a result visible, and digest
// extends that to whole tables.
std::vector<double> grid16x12(double (*value)(int row, int col)) {
    std::vector<double> grid;
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 16; ++c) {
            grid.push_back(value(r, c));
        }
    }
    return grid;
}

// The texts of a 16 x 12 grid resampled to 32 x 32 on a fresh tree.
std::vector<std::string> resampled(const std::vector<double>& grid) {
    ptree out;
    resampleTable(out, 32, 32, grid.data(), 16, 12);
    return texts(out);
}

// Runs from 1/3 at element 0 to 1/194 at element 191. Most of these values have no exact binary
// form, so rounding in the interpolation shows in the output.
std::vector<double> reciprocalGrid() {
    return grid16x12([](int r, int c) { return 1.0 / (r * 16 + c + 3); });
}

// Positions start at -0.5 and advance by 16/31. Column 1 lies at -0.5 + 0.516129 = 0.016129, and
// column 31 at 15.5, which is clamped to 15. Adding the step repeatedly leaves small rounding
// errors, as in 4.1451612903225801, and the expected texts include them.
TEST(ResampleTable, ColumnPositionsAreRunningSumsFromTheEdge) {
    // A grid whose value is its column index shows each column's position
    // in row 0 (where both neighbour rows are input row 0), clamped to 0 and
    // 15 in the edge columns only.
    const std::vector<double> grid = grid16x12([](int, int c) { return double(c); });
    const std::vector<std::string> values = resampled(grid);
    ASSERT_EQ(values.size(), 1024u);
    const std::vector<std::string> row0 = {
        "0", "0.016129032258064502", "0.532258064516129", "1.0483870967741935",
        "1.564516129032258", "2.0806451612903225", "2.596774193548387", "3.1129032258064515",
        "3.629032258064516", "4.1451612903225801", "4.6612903225806441", "5.1774193548387082",
        "5.6935483870967722", "6.2096774193548363", "6.7258064516129004", "7.2419354838709644",
        "7.7580645161290285", "8.2741935483870925", "8.7903225806451566", "9.3064516129032206",
        "9.8225806451612847", "10.338709677419349", "10.854838709677413", "11.370967741935477",
        "11.887096774193541", "12.403225806451605", "12.919354838709669", "13.435483870967733",
        "13.951612903225797", "14.467741935483861", "14.983870967741925", "15"};
    EXPECT_EQ(std::vector<std::string>(values.begin(), values.begin() + 32), row0);
    // Later rows are checked at their two edge columns only.
    for (int row = 1; row < 32; ++row) {
        EXPECT_EQ(values[row * 32], "0") << "row " << row;
        EXPECT_EQ(values[row * 32 + 31], "15") << "row " << row;
    }
}

// The row step is 12/31, about 0.387. Row 1 lies at -0.113 and is clamped to 0, row 2 lies at
// 0.274, and rows 30 and 31 lie at 11.113 and 11.5, both clamped to 11.
TEST(ResampleTable, RowPositionsAreRunningSumsFromTheEdge) {
    // Rows 0 and 1 take input row 0 only, rows 30 and 31 input row 11 only.
    const std::vector<double> grid = grid16x12([](int r, int) { return double(r); });
    const std::vector<std::string> values = resampled(grid);
    const std::vector<std::string> column0 = {
        "0", "0", "0.27419354838709675", "0.66129032258064513", "1.0483870967741935",
        "1.435483870967742", "1.8225806451612905", "2.209677419354839", "2.5967741935483875",
        "2.9838709677419359", "3.3709677419354844", "3.7580645161290329", "4.145161290322581",
        "4.532258064516129", "4.919354838709677", "5.3064516129032251", "5.6935483870967731",
        "6.0806451612903212", "6.4677419354838692", "6.8548387096774173", "7.2419354838709653",
        "7.6290322580645133", "8.0161290322580623", "8.4032258064516103", "8.7903225806451584",
        "9.1774193548387064", "9.5645161290322545", "9.9516129032258025", "10.338709677419351",
        "10.725806451612899", "11", "11"};
    for (int row = 0; row < 32; ++row) {
        for (int col = 0; col < 32; ++col) {
            ASSERT_EQ(values[row * 32 + col], column0[row]) << "row " << row << " col " << col;
        }
    }
}

TEST(ResampleTable, EveryProductAndSumIsRoundedOnItsOwn) {
    const std::vector<double> grid = reciprocalGrid();
    const std::vector<std::string> values = resampled(grid);
    ASSERT_EQ(values.size(), 1024u);
    EXPECT_EQ(values[0], "0.33333333333333331");  // input element 0 exactly
    // Column 1 mixes 1/3 and 1/4 with weight 0.016129 on the second: 0.333333 - 0.083333 *
    // 0.016129 = 0.331989.
    EXPECT_EQ(values[1], "0.33198924731182794");
    EXPECT_EQ(values[31], "0.055555555555555552");
    // Index 33 is row 1, column 1. Row 1 is still clamped to input row 0, so the value equals the
    // one at index 1.
    EXPECT_EQ(values[33], "0.33198924731182794");
    EXPECT_EQ(values[500], "0.01028799244307553");
    EXPECT_EQ(values[1023], "0.0051546391752577319");
    // Covers the elements not listed above. Fusing a multiplication with an addition, or
    // regrouping the sums, can change last digits and so this value.
    EXPECT_EQ(digest(values), 0x371e4ab5b25704c5u);
}

TEST(ResampleTable, ChildrenAreFlatArrayElements) {
    const std::vector<double> grid = reciprocalGrid();
    ptree out;
    resampleTable(out, 32, 32, grid.data(), 16, 12);
    for (const auto& child : out) {
        // The JSON writer prints a node as an array only if all its children have empty keys.
        ASSERT_EQ(child.first, "");
        ASSERT_TRUE(child.second.empty());
    }
    // Written as the value of a member: one flat array of numbers as strings.
    ptree root;
    root.add_child("t", out);
    std::ostringstream json;
    boost::property_tree::write_json(json, root, false);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(json.str().rfind("{\"t\":[\"0.33333333333333331\",\"0.3319892473118279", 0), 0u);
    const std::string tail = ",\"0.0051546391752577319\"]}\n";
    EXPECT_EQ(json.str().substr(json.str().size() - tail.size()), tail);
    // The opening bracket is at index 5. The next bracket after it must be the closing one, three
    // characters from the end, which rules out nested arrays.
    EXPECT_EQ(json.str().find_first_of("[]", 6), json.str().size() - 3);
}

TEST(ResampleTable, NumbersHaveSeventeenSignificantDigits) {
    // A 1 x 1 grid gives its value everywhere, which shows the formatting.
    struct Case {
        double value;
        const char* text;
    };
    // General formatting switches to an exponent below 1e-4 and from 1e17 upwards. The last value
    // lies between two doubles, which are 2 apart at that size, and is stored as
    // 12345678901234568.
    for (const Case& c : {Case{2.0, "2"}, Case{0.5, "0.5"}, Case{0.1, "0.10000000000000001"},
                          Case{0.00001, "1.0000000000000001e-05"}, Case{1e17, "1e+17"},
                          Case{123456.789, "123456.789"},
                          Case{-0.0, "-0"}, Case{1e-300, "1e-300"},
                          Case{12345678901234567.0, "12345678901234568"}}) {
        ptree out;
        resampleTable(out, 2, 1, &c.value, 1, 1);
        EXPECT_EQ(texts(out), std::vector<std::string>(2, c.text)) << c.text;
    }
}

TEST(ResampleTable, TextIsWhatAClassicStreamWritesAtPrecision17) {
    // The factor r - 5.5 gives both negative and positive values.
    const std::vector<double> grid = grid16x12([](int r, int c) { return (r - 5.5) * 1e3 / (c + 7); });
    ptree out;
    resampleTable(out, 64, 64, grid.data(), 16, 12);
    std::istringstream in;
    in.imbue(std::locale::classic());
    for (const auto& child : out) {
        // Reading a number to the end of the string sets the end-of-file flag, which would make
        // the next extraction fail if it were not cleared.
        in.clear();
        in.str(child.second.data());
        double value = 0;
        in >> value;
        std::ostringstream written;
        written.imbue(std::locale::classic());
        written.precision(17);
        written << value;
        ASSERT_EQ(written.str(), child.second.data());
    }
}

TEST(ResampleTable, AppendsAfterExistingChildren) {
    const std::vector<double> grid = reciprocalGrid();
    ptree out;
    out.push_back(ptree::value_type("kept", ptree("x")));
    resampleTable(out, 32, 32, grid.data(), 16, 12);
    resampleTable(out, 32, 32, grid.data(), 16, 12);
    // One existing child plus two tables of 1024.
    ASSERT_EQ(out.size(), 2049u);
    EXPECT_EQ(out.front().first, "kept");
    std::vector<std::string> values = texts(out);
    // Drops the text of the child that was there first, leaving the two tables, which must be
    // identical.
    values.erase(values.begin());
    const std::vector<std::string> once = resampled(grid);
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(values, twice);
}

// A width or height of zero or less adds no children, and the node's own data stays as it was.
TEST(ResampleTable, DegenerateOutputSizes) {
    const std::vector<double> grid = reciprocalGrid();
    for (int outH : {0, -3}) {
        ptree out("keep");
        resampleTable(out, 32, outH, grid.data(), 16, 12);
        EXPECT_EQ(out, ptree("keep"));
    }
    for (int outW : {0, -3}) {
        ptree out;
        resampleTable(out, outW, 32, grid.data(), 16, 12);
        EXPECT_TRUE(out.empty());
    }
    // A single column lies at -0.5: input column 0, rows 0 and 11.
    ptree out;
    // With two output rows the step is 12, so they lie at -0.5 and 11.5 and clamp to rows 0 and
    // 11. The second value is 1 / (11 * 16 + 3) = 1/179.
    resampleTable(out, 1, 2, grid.data(), 16, 12);
    EXPECT_EQ(texts(out),
              (std::vector<std::string>{"0.33333333333333331", "0.0055865921787709499"}));
}

TEST(ResampleTable, WiderThanSixtyFourColumns) {
    const std::vector<double> grid = reciprocalGrid();
    ptree out;
    resampleTable(out, 100, 3, grid.data(), 16, 12);
    const std::vector<std::string> values = texts(out);
    ASSERT_EQ(values.size(), 300u);
    EXPECT_EQ(values[0], "0.33333333333333331");
    // Column 57 lies at -0.5 + 57 * 16/99 = 8.712, between 1/11 and 1/12, which gives about
    // 0.085514.
    EXPECT_EQ(values[57], "0.085514233241505949");
    EXPECT_EQ(values[299], "0.0051546391752577319");
    EXPECT_EQ(digest(values), 0xd107b5d6f2a19318u);
}

// Blending equal neighbours must return the same double, without drift in the last digit.
TEST(ResampleTable, ConstantGridStaysConstant) {
    EXPECT_EQ(resampled(std::vector<double>(192, 0.7)),
              std::vector<std::string>(1024, "0.69999999999999996"));
}

// Covers a null grid and zero or negative input sizes, each with a valid output size.
TEST(ResampleTable, RefusesAnInputGridThatCannotBeRead) {
    const std::vector<double> grid = reciprocalGrid();
    struct Case {
        const double* in;
        int inW;
        int inH;
    };
    for (const Case& c : {Case{nullptr, 16, 12}, Case{grid.data(), 0, 12},
                          Case{grid.data(), 16, 0}, Case{grid.data(), -1, 12},
                          Case{grid.data(), 16, -5}, Case{nullptr, 0, 0}}) {
        ptree out;
        // An existing child makes it visible if the call clears or extends the tree before it
        // throws.
        out.push_back(ptree::value_type("", ptree("1")));
        const ptree before = out;
        EXPECT_THROW(resampleTable(out, 32, 32, c.in, c.inW, c.inH), std::invalid_argument);
        EXPECT_EQ(out, before);
    }
}

}  // namespace
