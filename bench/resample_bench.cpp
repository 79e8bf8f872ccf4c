// SPDX-License-Identifier: LGPL-2.1-or-later
// resampleTable against building the same children from ready-made texts:
// what is left is the interpolation and the formatting of the numbers.
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <exception>
#include <sstream>

#include "harness.hpp"
#include "ovelin_tessaly.hpp"

namespace bench {

namespace {

using boost::property_tree::ptree;

constexpr int kInWidth = 16;
constexpr int kInHeight = 12;
constexpr int kOutSide = 32;

// The luminance table of a real VC4 tuning file: 16 x 12 values.
std::vector<double> realGrid() {
    std::istringstream in(readFile(dataPath("vc4-v2/imx477.json")));
    ptree root;
    boost::property_tree::read_json(in, root);
    for (const auto& entry : root.get_child("algorithms")) {
        // The dot is part of the key: find looks up a direct child by its whole name, whereas
        // get_child would split "rpi.alsc" into two levels.
        const auto alsc = entry.second.find("rpi.alsc");
        if (alsc == entry.second.not_found()) {
            continue;
        }
        std::vector<double> grid;
        for (const auto& value : alsc->second.get_child("luminance_lut")) {
            grid.push_back(value.second.get_value<double>());
        }
        return grid;
    }
    // An empty grid fails the caller's size check, which turns it into an unavailable row.
    return {};
}

}  // namespace

void registerResample(Harness& harness) {
    const char* const group = "resample";
    const std::string label = "16 x 12 -> 32 x 32 vs the same 1,024 children from texts";
    // Shared ownership, because the timing bodies run after this function has returned.
    auto grid = std::make_shared<const std::vector<double>>(realGrid());
    // resampleTable gets a bare pointer and the dimensions, so the grid must hold exactly 16 * 12
    // = 192 values.
    if (grid->size() != static_cast<std::size_t>(kInWidth * kInHeight)) {
        harness.unavailable(group, label, "no 16 x 12 table in the test data");
        return;
    }
    // One untimed run supplies the floor's texts, so both sides build children with the same data.
    auto texts = std::make_shared<std::vector<std::string>>();
    try {
        ptree out;
        resampleTable(out, kOutSide, kOutSide, grid->data(), kInWidth, kInHeight);
        for (const auto& child : out) {
            texts->push_back(child.second.data());
        }
    } catch (const std::exception& error) {
        harness.unavailable(group, label, error.what());
        return;
    }
    harness.time("resample/resampleTable", [grid] {
        ptree out;
        resampleTable(out, kOutSide, kOutSide, grid->data(), kInWidth, kInHeight);
        // Both bodies also destroy their tree within the timing, so that cost is in both sides of
        // the ratio.
        benchmark::DoNotOptimize(&out);
    });
    harness.time("resample/floor", [texts] {
        ptree out;
        for (const std::string& text : *texts) {
            // An empty key is how property_tree stores an array element.
            out.push_back(ptree::value_type(std::string(), ptree(text)));
        }
        benchmark::DoNotOptimize(&out);
    });
    // No target is passed, so the ratio has no goal to meet.
    harness.compare(group, label, "resample/resampleTable", "resample/floor");
    // Counts the children of the untimed run: 32 * 32 gives "1,024".
    harness.check(group, "children appended", grouped(texts->size()), grouped(kOutSide * kOutSide));
}

}  // namespace bench
