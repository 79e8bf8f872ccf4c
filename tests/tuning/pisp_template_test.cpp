// SPDX-License-Identifier: LGPL-2.1-or-later
// The built-in pisp template, node by node. The parsed text is flattened into
// one "path = text" line per leaf, in document order (object members as
// "/key", array elements as "[n]"), and compared with tables of the expected
// members and number texts.
#include "ovelin_tessaly.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

namespace {

using boost::property_tree::ptree;
using Lines = std::vector<std::string>;

// Parses afresh on every call and returns the tree by value, so tests share no state. A caller
// that keeps references into the tree must store it in a variable first.
ptree parseTemplate() {
    std::istringstream stream(json_template);
    ptree tree;
    boost::property_tree::read_json(stream, tree);
    return tree;
}

// Keys such as "rpi.agc" hold a dot, so lookups use '/' as path separator.
const ptree& child(const ptree& node, const std::string& path) {
    // Throws ptree_bad_path when a step is missing, which fails the calling test. The reference is
    // valid only as long as the tree that was passed in.
    return node.get_child(ptree::path_type(path, '/'));
}

// Walks depth first and emits a line only at nodes without children, so the lines follow document
// order. In "rpi.agc", for example, the steps "channels", "[0]" and "/comment" join to
// "channels[0]/comment".
void flattenInto(const ptree& node, const std::string& path, Lines& lines) {
    // An empty object, an empty array and an empty string all look the same in the tree, so each
    // gives a line with nothing after " = ". For an empty root the path is empty too and the line
    // is just " = ".
    if (node.empty()) {
        lines.push_back(path + " = " + node.data());
        return;
    }
    std::size_t index = 0;
    for (const auto& [key, value] : node) {
        // An empty key marks an array element, which is named by its position. The slash is left
        // out at the top level so that paths do not begin with one.
        std::string step = key.empty() ? "[" + std::to_string(index) + "]"
                                       : (path.empty() ? key : "/" + key);
        ++index;
        flattenInto(value, path + step, lines);
    }
}

Lines flatten(const ptree& node) {
    Lines lines;
    flattenInto(node, "", lines);
    return lines;
}

// Joins with the same ", " that Outline::add splits on, so the parts may themselves hold several
// numbers: "0, 0" and "1024, 5040" become one list of four.
std::string join(std::initializer_list<const char*> parts) {
    std::string joined;
    for (const char* part : parts) {
        joined += (joined.empty() ? "" : ", ") + std::string(part);
    }
    return joined;
}

// The expected lines of one block. A path ending in "[]" is an array whose
// elements are the comma-separated numbers of the value.
class Outline {
public:
    // Produces lines in the format of flattenInto, and the two must change together. Returns the
    // outline itself so that calls can be chained; the order of calls is the expected document
    // order.
    Outline& add(const std::string& path, const std::string& value) {
        // The size test keeps size() - 2 from wrapping around for very short paths, such as the
        // empty one used for empty blocks.
        if (path.size() < 2 || path.compare(path.size() - 2, 2, "[]") != 0) {
            lines_.push_back(path + " = " + value);
            return *this;
        }
        const std::string array = path.substr(0, path.size() - 2);
        std::size_t index = 0;
        std::size_t begin = 0;
        // For "1, 2", of size 4, the first pass takes "1" and moves begin to 3; the second takes
        // "2" and moves it to 6, which ends the loop. An empty value would still give one line for
        // element 0, so an empty array has to be added without "[]".
        while (begin <= value.size()) {
            // When no separator is left, find returns npos, the largest value of its type, and min
            // turns that into the end of the text.
            std::size_t end = std::min(value.find(", ", begin), value.size());
            lines_.push_back(array + "[" + std::to_string(index++) + "] = " +
                             value.substr(begin, end - begin));
            begin = end + 2;
        }
        return *this;
    }

    const Lines& lines() const { return lines_; }

private:
    Lines lines_;
};

// The value is a std::string so that text built at run time, such as the joined gamma curve, can
// stand beside literals.
struct Row {
    const char* path;
    std::string value;
};

// The rows must be listed in the order in which the template holds the members, since the
// comparison goes line by line.
Outline outlineOf(std::initializer_list<Row> rows) {
    Outline outline;
    for (const Row& row : rows) {
        outline.add(row.path, row.value);
    }
    return outline;
}

::testing::AssertionResult sameLines(const Lines& actual, const Lines& expected) {
    // The common part is compared first, so the report shows the first line that differs. A
    // missing member in the middle shows up there, with the line that took its place, rather than
    // as a difference in length.
    const std::size_t common = std::min(actual.size(), expected.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (actual[i] != expected[i]) {
            return ::testing::AssertionFailure()
                   << "line " << i << ": got \"" << actual[i] << "\", expected \"" << expected[i]
                   << "\"";
        }
    }
    // Reached only when the shorter list is a prefix of the longer one, so index common is valid
    // in the longer list, and that is the one read for the message.
    if (actual.size() != expected.size()) {
        const bool longer = actual.size() > expected.size();
        return ::testing::AssertionFailure()
               << actual.size() << " lines, expected " << expected.size() << "; first "
               << (longer ? "extra: \"" + actual[common] : "missing: \"" + expected[common])
               << "\"";
    }
    return ::testing::AssertionSuccess();
}

// ---- The weight grids, row by row ----

const char* const kCentreWeighted[15] = {
    "0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0", "0, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 0",
    "1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1", "1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1",
    "1, 1, 2, 2, 2, 2, 3, 3, 3, 2, 2, 2, 2, 1, 1", "1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1",
    "1, 1, 2, 2, 3, 3, 3, 4, 3, 3, 3, 2, 2, 1, 1", "1, 1, 2, 2, 3, 3, 4, 4, 4, 3, 3, 2, 2, 1, 1",
    "1, 1, 2, 2, 3, 3, 3, 4, 3, 3, 3, 2, 2, 1, 1", "1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 2, 2, 2, 1, 1",
    "1, 1, 2, 2, 2, 2, 3, 3, 3, 2, 2, 2, 2, 1, 1", "1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1",
    "1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1", "0, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 0",
    "0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0",
};

const char* const kZeros = "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0";
// Five zero rows, five rows around the centre and five zero rows. The middle rows add up to 1, 4,
// 9, 4 and 1, which is the 19 given in kGrids.
const char* const kSpot[15] = {
    kZeros, kZeros, kZeros, kZeros, kZeros,
    "0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0", "0, 0, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0",
    "0, 0, 0, 0, 0, 1, 2, 3, 2, 1, 0, 0, 0, 0, 0", "0, 0, 0, 0, 0, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0",
    "0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0",
    kZeros, kZeros, kZeros, kZeros, kZeros,
};

const char* const kOnes = "1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1";
// 15 rows of 15 ones, hence the sum of 225.
const char* const kMatrix[15] = {kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes,
                                 kOnes, kOnes, kOnes, kOnes, kOnes, kOnes, kOnes};

// rows must point to at least 15 texts, as gridText reads that many without knowing the length.
// sum is stated separately, as a check on both the table and the template.
struct Grid {
    const char* name;
    const char* const* rows;
    int sum;
};

// The order matters: agcOutline adds the grids as listed, and the template must hold the metering
// modes in the same order.
const Grid kGrids[] = {
    {"centre-weighted", kCentreWeighted, 374},
    {"spot", kSpot, 19},
    {"matrix", kMatrix, 225},
};

// Joins the rows into one list, because the template stores the weights as a flat array. Row 7,
// column 7, the centre, becomes element 7 * 15 + 7 = 112.
std::string gridText(const Grid& grid) {
    std::string text;
    for (int row = 0; row < 15; ++row) {
        text += (row == 0 ? "" : ", ") + std::string(grid.rows[row]);
    }
    return text;
}

// ---- "rpi.agc" ----

struct Channel {
    const char* comment;
    const char* scalarName;  // nullptr: the channel has no scalar besides "comment"
    const char* scalarValue;
    const char* yTarget;
};

// The position in this array is the channel's index in the template. The channels differ in their
// extra scalar, and channel 3 also has 0.16 instead of 0.165 at 1000.
const Channel kChannels[4] = {
    {"Channel 0 is normal AGC", nullptr, nullptr, "0, 0.16, 1000, 0.165, 10000, 0.17"},
    {"Channel 1 is the HDR short channel", "desaturate", "0", "0, 0.16, 1000, 0.165, 10000, 0.17"},
    {"Channel 2 is the HDR long channel", "desaturate", "0", "0, 0.16, 1000, 0.165, 10000, 0.17"},
    {"Channel 3 is the night mode channel", "base_ev", "0.33", "0, 0.16, 1000, 0.16, 10000, 0.17"},
};

// Belongs to the channel with the given index. Rows for one channel must keep the template's order
// of modes.
struct ExposureMode {
    int channel;
    const char* mode;
    const char* shutter;
    const char* gain;
};

// In every row the shutter and gain lists have the same number of elements, which differs from row
// to row between three and six.
const ExposureMode kExposureModes[] = {
    {0, "normal", "100, 10000, 30000, 60000, 66666", "1.0, 1.5, 2.0, 4.0, 8.0"},
    {0, "short", "100, 5000, 10000, 20000, 60000", "1.0, 1.5, 2.0, 4.0, 8.0"},
    {0, "long", "100, 10000, 30000, 60000, 90000, 120000", "1.0, 1.5, 2.0, 4.0, 8.0, 12.0"},
    {1, "normal", "100, 20000, 60000", "1.0, 1.0, 1.0"},
    {1, "short", "100, 20000, 60000", "1.0, 1.0, 1.0"},
    {1, "long", "100, 20000, 60000", "1.0, 1.0, 1.0"},
    {2, "normal", "100, 20000, 30000, 60000", "1.0, 2.0, 4.0, 8.0"},
    {2, "short", "100, 20000, 30000, 60000", "1.0, 2.0, 4.0, 8.0"},
    {2, "long", "100, 20000, 30000, 60000", "1.0, 2.0, 4.0, 8.0"},
    {3, "normal", "100, 20000, 66666", "1.0, 2.0, 4.0"},
    {3, "short", "100, 20000, 33333", "1.0, 2.0, 4.0"},
    {3, "long", "100, 20000, 66666, 120000", "1.0, 2.0, 4.0, 4.0"},
};

// element is the position inside the mode's array, written by hand: it has to start at 0 for each
// channel and mode and rise by one, or the paths will not match those of flattenInto.
struct Constraint {
    int channel;
    const char* mode;
    int element;
    const char* bound;
    const char* qLo;
    const char* qHi;
    const char* yTarget;
};

// Channel 2 has none: its three arrays are empty.
const Constraint kConstraints[] = {
    {0, "normal", 0, "LOWER", "0.98", "1.0", "0, 0.5, 1000, 0.5"},
    {0, "highlight", 0, "LOWER", "0.98", "1.0", "0, 0.5, 1000, 0.5"},
    {0, "highlight", 1, "UPPER", "0.98", "1.0", "0, 0.8, 1000, 0.8"},
    {0, "shadows", 0, "LOWER", "0.0", "0.5", "0, 0.17, 1000, 0.17"},
    {1, "normal", 0, "LOWER", "0.95", "1.0", "0, 0.5, 1000, 0.5"},
    {1, "normal", 1, "UPPER", "0.95", "1.0", "0, 0.7, 1000, 0.7"},
    {1, "normal", 2, "LOWER", "0.0", "0.2", "0, 0.002, 1000, 0.002"},
    {1, "highlight", 0, "LOWER", "0.95", "1.0", "0, 0.5, 1000, 0.5"},
    {1, "highlight", 1, "UPPER", "0.95", "1.0", "0, 0.7, 1000, 0.7"},
    {1, "highlight", 2, "LOWER", "0.0", "0.2", "0, 0.002, 1000, 0.002"},
    {1, "shadows", 0, "LOWER", "0.95", "1.0", "0, 0.5, 1000, 0.5"},
    {1, "shadows", 1, "UPPER", "0.95", "1.0", "0, 0.7, 1000, 0.7"},
    {1, "shadows", 2, "LOWER", "0.0", "0.2", "0, 0.002, 1000, 0.002"},
    {3, "normal", 0, "LOWER", "0.98", "1.0", "0, 0.5, 1000, 0.5"},
    {3, "highlight", 0, "LOWER", "0.98", "1.0", "0, 0.5, 1000, 0.5"},
    {3, "highlight", 1, "UPPER", "0.98", "1.0", "0, 0.8, 1000, 0.8"},
    {3, "shadows", 0, "LOWER", "0.98", "1.0", "0, 0.5, 1000, 0.5"},
};

// Builds the expected lines of the whole block from the tables above. Within a channel the order
// is comment, scalar, metering modes, exposure modes, constraint modes, channel constraints and
// target; moving one of these calls breaks the line-by-line comparison.
Outline agcOutline() {
    Outline outline;
    for (int c = 0; c < 4; ++c) {
        const Channel& channel = kChannels[c];
        const std::string at = "channels[" + std::to_string(c) + "]/";
        outline.add(at + "comment", channel.comment);
        // A null name means no line at all. Channel 0 goes straight from its comment to the
        // metering modes.
        if (channel.scalarName != nullptr) {
            outline.add(at + channel.scalarName, channel.scalarValue);
        }
        for (const Grid& grid : kGrids) {
            outline.add(at + "metering_modes/" + grid.name + "/weights[]", gridText(grid));
        }
        for (const ExposureMode& mode : kExposureModes) {
            // The table holds the rows of all channels, so each pass picks out its own and keeps
            // their relative order.
            if (mode.channel == c) {
                const std::string modeAt = at + "exposure_modes/" + mode.mode;
                outline.add(modeAt + "/shutter[]", mode.shutter).add(modeAt + "/gain[]", mode.gain);
            }
        }
        // These names are looped over in a fixed order rather than taken from kConstraints, so
        // that a mode without any row is still visited and can be expected as an empty array.
        for (const char* mode : {"normal", "highlight", "shadows"}) {
            const std::string modeAt = at + "constraint_modes/" + mode;
            bool empty = true;
            for (const Constraint& k : kConstraints) {
                // Wrapping one side in std::string compares the characters; two plain const char
                // pointers would compare addresses.
                if (k.channel != c || std::string(k.mode) != mode) {
                    continue;
                }
                empty = false;
                const std::string elementAt = modeAt + "[" + std::to_string(k.element) + "]/";
                outline.add(elementAt + "bound", k.bound)
                    .add(elementAt + "q_lo", k.qLo)
                    .add(elementAt + "q_hi", k.qHi)
                    .add(elementAt + "y_target[]", k.yTarget);
            }
            if (empty) {
                // Channel 2 gets here for all three modes, for example with the line
                // "channels[2]/constraint_modes/normal = ". The path has no "[]", since that would
                // expect an element 0.
                outline.add(modeAt, "");
            }
        }
        // Only this channel has the member. It stands between the constraint modes and the target,
        // so it is added here and not after the loop.
        if (c == 2) {
            outline.add(at + "channel_constraints[0]/bound", "UPPER")
                .add(at + "channel_constraints[0]/channel", "4")
                .add(at + "channel_constraints[0]/factor", "8")
                .add(at + "channel_constraints[1]/bound", "LOWER")
                .add(at + "channel_constraints[1]/channel", "4")
                .add(at + "channel_constraints[1]/factor", "2");
        }
        outline.add(at + "y_target[]", channel.yTarget);
    }
    return outline;
}

// ---- Tests ----

TEST(PispTemplate, HasTheFourteenBlocksInOrder) {
    // Repeated, additional or reordered blocks fail as well, because the complete list of keys is
    // compared.
    const Lines expected = {"rpi.black_level", "rpi.lux",      "rpi.dpc",     "rpi.noise",
                            "rpi.geq",         "rpi.denoise",  "rpi.awb",     "rpi.agc",
                            "rpi.alsc",        "rpi.contrast", "rpi.ccm",     "rpi.cac",
                            "rpi.sharpen",     "rpi.hdr"};
    Lines keys;
    // The temporary tree is the range itself, so it lives until the loop ends. Looping over
    // child(parseTemplate(), ...) instead would leave a dangling reference.
    for (const auto& member : parseTemplate()) {
        keys.push_back(member.first);
    }
    EXPECT_EQ(keys, expected);
}

TEST(PispTemplate, SmallAndEmptyBlocksMatch) {
    const ptree tree = parseTemplate();
    // The number texts count, not just the values: "reference_gain" is "1" while
    // "reference_aperture" is "1.0". A row with empty path and value stands for an empty block,
    // whose single flattened line is " = ".
    const struct {
        const char* block;
        Outline outline;
    } cases[] = {
        {"rpi.black_level", outlineOf({{"black_level", "4096"}})},
        {"rpi.lux", outlineOf({{"reference_shutter_speed", "10000"},
                               {"reference_gain", "1"},
                               {"reference_aperture", "1.0"}})},
        {"rpi.dpc", outlineOf({{"strength", "1"}})},
        {"rpi.noise", outlineOf({{"", ""}})},
        {"rpi.geq", outlineOf({{"", ""}})},
        {"rpi.alsc",
         outlineOf({{"omega", "1.3"}, {"n_iter", "100"}, {"luminance_strength", "0.8"}})},
        {"rpi.ccm", outlineOf({{"", ""}})},
        {"rpi.cac", outlineOf({{"", ""}})},
        {"rpi.sharpen", outlineOf({{"threshold", "0.25"}, {"limit", "1.0"}, {"strength", "1.0"}})},
    };
    for (const auto& c : cases) {
        // Adds the block's name to a failure message, as the flattened paths are relative to the
        // block and do not contain it.
        SCOPED_TRACE(c.block);
        EXPECT_TRUE(sameLines(flatten(child(tree, c.block)), c.outline.lines()));
    }
}

TEST(PispTemplate, DenoiseModesMatch) {
    // Each row holds one setting in all three modes, which makes the differences easy to see: only
    // the two "tdn" members differ, and there "hdr" and "night" agree.
    const struct {
        const char* path;
        const char* normal;
        const char* hdr;
        const char* night;
    } rows[] = {
        {"sdn/deviation", "1.6", "1.6", "1.6"},
        {"sdn/strength", "0.5", "0.5", "0.5"},
        {"sdn/deviation2", "3.2", "3.2", "3.2"},
        {"sdn/deviation_no_tdn", "3.2", "3.2", "3.2"},
        {"sdn/strength_no_tdn", "0.75", "0.75", "0.75"},
        {"cdn/deviation", "200", "200", "200"},
        {"cdn/strength", "0.3", "0.3", "0.3"},
        {"tdn/deviation", "0.8", "1.3", "1.3"},
        {"tdn/threshold", "0.05", "0.1", "0.1"},
    };
    Outline expected;
    // Three separate loops are needed because the template finishes one mode before it starts the
    // next. A single loop over the rows would interleave the modes and fail at the second line.
    for (const auto& row : rows) expected.add(std::string("normal/") + row.path, row.normal);
    for (const auto& row : rows) expected.add(std::string("hdr/") + row.path, row.hdr);
    for (const auto& row : rows) expected.add(std::string("night/") + row.path, row.night);
    // The parsed tree is a temporary, but it lasts until the end of the full expression, and
    // flatten has copied its lines by then.
    EXPECT_TRUE(sameLines(flatten(child(parseTemplate(), "rpi.denoise")), expected.lines()));
}

TEST(PispTemplate, AwbMatches) {
    // The "[]" rows expand to one line per number, so "priors[0]/prior[]" stands for six lines,
    // from prior[0] to prior[5]. The single "bayes" member comes after all priors and modes.
    const Outline expected = outlineOf({
        {"priors[0]/lux", "0"},
        {"priors[0]/prior[]", "2000, 1.0, 3000, 0.0, 13000, 0.0"},
        {"priors[1]/lux", "800"},
        {"priors[1]/prior[]", "2000, 0.0, 6000, 2.0, 13000, 2.0"},
        {"priors[2]/lux", "1500"},
        {"priors[2]/prior[]", "2000, 0.0, 4000, 1.0, 6000, 6.0, 6500, 7.0, 7000, 1.0, 13000, 1.0"},
        {"modes/auto/lo", "2500"},
        {"modes/auto/hi", "7700"},
        {"modes/incandescent/lo", "2500"},
        {"modes/incandescent/hi", "3000"},
        {"modes/tungsten/lo", "3000"},
        {"modes/tungsten/hi", "3500"},
        {"modes/fluorescent/lo", "4000"},
        {"modes/fluorescent/hi", "4700"},
        {"modes/indoor/lo", "3000"},
        {"modes/indoor/hi", "5000"},
        {"modes/daylight/lo", "5500"},
        {"modes/daylight/hi", "6500"},
        {"modes/cloudy/lo", "7000"},
        {"modes/cloudy/hi", "8000"},
        {"bayes", "1"},
    });
    EXPECT_TRUE(sameLines(flatten(child(parseTemplate(), "rpi.awb")), expected.lines()));
}

TEST(PispTemplate, ContrastHasTheGammaCurve) {
    // Written in pairs for reading, but stored as one flat array. The 33 pairs give elements 0 to
    // 65, with the first number of a pair at an even index.
    const std::string gamma = join({
        "0, 0",         "1024, 5040",   "2048, 9338",   "3072, 12356",  "4096, 15312",
        "5120, 18051",  "6144, 20790",  "7168, 23193",  "8192, 25744",  "9216, 27942",
        "10240, 30035", "11264, 32005", "12288, 33975", "13312, 35815", "14336, 37600",
        "15360, 39168", "16384, 40642", "18432, 43379", "20480, 45749", "22528, 47753",
        "24576, 49621", "26624, 51253", "28672, 52698", "30720, 53796", "32768, 54876",
        "36864, 57012", "40960, 58656", "45056, 59954", "49152, 61183", "53248, 62355",
        "57344, 63419", "61440, 64476", "65535, 65535",
    });
    const ptree tree = parseTemplate();
    // Checks the count on its own, so a lost or added number is reported as such before the
    // comparison points at a shifted line.
    EXPECT_EQ(child(tree, "rpi.contrast/gamma_curve").size(), 66u);
    EXPECT_TRUE(sameLines(flatten(child(tree, "rpi.contrast")),
                          outlineOf({{"ce_enable", "1"}, {"gamma_curve[]", gamma}}).lines()));
}

TEST(PispTemplate, HdrModesMatch) {
    // Modes differ in which members they have, and a member not listed here fails the test even if
    // it is empty, since an empty node also gives a line. A cadence of one number is still an
    // array: "Off/cadence[]" expects "Off/cadence[0] = 0".
    const Outline expected = outlineOf({
        {"Off/cadence[]", "0"},
        {"MultiExposureUnmerged/cadence[]", "1, 2"},
        {"MultiExposureUnmerged/channel_map/short", "1"},
        {"MultiExposureUnmerged/channel_map/long", "2"},
        {"SingleExposure/cadence[]", "1"},
        {"SingleExposure/channel_map/short", "1"},
        {"SingleExposure/spatial_gain", "2.0"},
        {"SingleExposure/tonemap_enable", "1"},
        {"MultiExposure/cadence[]", "1, 2"},
        {"MultiExposure/channel_map/short", "1"},
        {"MultiExposure/channel_map/long", "2"},
        {"MultiExposure/stitch_enable", "1"},
        {"MultiExposure/spatial_gain", "2.0"},
        {"MultiExposure/tonemap_enable", "1"},
        {"Night/cadence[]", "3"},
        {"Night/channel_map/night", "3"},
        {"Night/tonemap_enable", "1"},
        {"Night/tonemap[]", "0, 0, 5000, 20000, 10000, 30000, 20000, 47000, 30000, 55000, 65535, 65535"},
    });
    EXPECT_TRUE(sameLines(flatten(child(parseTemplate(), "rpi.hdr")), expected.lines()));
}

// Compares the block in full, the 4 x 3 x 225 = 2700 weights included, so a failure names the
// first differing line by its path.
TEST(PispTemplate, AgcChannelsMatch) {
    EXPECT_TRUE(sameLines(flatten(child(parseTemplate(), "rpi.agc")), agcOutline().lines()));
}

// The conversion takes the metering modes of the channel that carries the
// normal-AGC comment; it must be the first, and its grids those of every
// channel, with the weights as integers of the stated sums.
TEST(PispTemplate, MeteringGridsAreTheSameInEveryChannel) {
    // Kept in a variable because channels and the references taken in the loops below point into
    // it.
    const ptree tree = parseTemplate();
    const ptree& channels = child(tree, "rpi.agc/channels");
    // Has to end the test on a mismatch, as front() must not be called on an empty node.
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_EQ(channels.front().second.get<std::string>("comment"), "Channel 0 is normal AGC");
    // The first channel is the reference for the others. The loop compares it with itself too,
    // which is harmless and keeps the loop simple.
    const Lines first = flatten(channels.front().second.get_child("metering_modes"));
    for (const auto& channel : channels) {
        SCOPED_TRACE(channel.second.get<std::string>("comment"));
        const ptree& modes = channel.second.get_child("metering_modes");
        EXPECT_TRUE(sameLines(flatten(modes), first));
        for (const Grid& grid : kGrids) {
            const ptree& weights = child(modes, std::string(grid.name) + "/weights");
            int sum = 0;
            for (const auto& weight : weights) {
                // The conversion must use up the whole text, so a weight written as "1.0" would
                // throw ptree_bad_data here instead of counting as 1.
                sum += weight.second.get_value<int>();
            }
            // The weights form a grid of 15 x 15.
            EXPECT_EQ(weights.size(), 225u) << grid.name;
            EXPECT_EQ(sum, grid.sum) << grid.name;
        }
    }
}

// The tree keeps 1 and "1" alike, so the text itself must show that every
// number stands unquoted. Strings hold names and words only, with no escapes.
TEST(PispTemplate, NumbersAreUnquotedAndStringsPlain) {
    // Walks the raw text from one quotation mark to the next. At the top of the loop open is at an
    // opening mark, which holds as long as no string contains an escaped one; the backslash check
    // below guards that.
    std::size_t open = json_template.find('"');
    ASSERT_NE(open, std::string::npos);
    while (open != std::string::npos) {
        const std::size_t close = json_template.find('"', open + 1);
        // An odd number of quotation marks ends the test here, before npos is used in the
        // arithmetic below.
        ASSERT_NE(close, std::string::npos);
        const std::string token = json_template.substr(open + 1, close - open - 1);
        // Must be an assertion that stops, since token[0] is examined next.
        ASSERT_FALSE(token.empty());
        EXPECT_EQ(token.find('\\'), std::string::npos) << token;
        // A quoted number such as "4096" would be caught by its first character. The cast is
        // needed because isdigit is undefined for negative char values.
        EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(token[0])) || token[0] == '-' ||
                     token[0] == '.')
            << token;
        // Continues behind the closing mark, so that it is not taken for the start of the next
        // string.
        open = json_template.find('"', close + 1);
    }
}

}  // namespace
