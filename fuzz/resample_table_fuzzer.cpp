// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzes resampleTable with bounded dimensions (output width up to 64) and a
// grid taken from the fuzz data. Checks: children already in the tree stay in
// front; exactly outW x outH children are appended, each with an empty key,
// no children and a number text that reads back; the first value equals the
// first grid value; with finite inputs every value lies within the grid's
// range, as a bilinear interpolation must.
#include "ovelin_tessaly.hpp"

#include "fuzz_check.hpp"
#include "resample_input.hpp"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <cstdint>
#include <iterator>
#include <limits>

#include <boost/property_tree/ptree.hpp>

namespace {

using boost::property_tree::ptree;

void checkRange(const ptree& out, const ResampleInput& input) {
    const auto [lowest, highest] = std::minmax_element(input.grid.begin(), input.grid.end());
    const bool finite = std::all_of(input.grid.begin(), input.grid.end(),
                                    [](double v) { return std::isfinite(v) && std::fabs(v) < 1e300; });
    if (!finite) {
        return;
    }
    const double magnitude = std::max(std::fabs(*lowest), std::fabs(*highest));
    const double slack = magnitude * 1e-12 + 8 * std::numeric_limits<double>::denorm_min();
    for (auto it = std::next(out.begin()); it != out.end(); ++it) {
        const double value = it->second.get_value<double>();
        FUZZ_CHECK(value >= *lowest - slack && value <= *highest + slack);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ResampleInput input;
    if (!decodeResampleInput(data, size, input)) {
        return 0;
    }
    ptree out;
    out.push_back(ptree::value_type("kept", ptree("x")));
    resampleTable(out, input.outW, input.outH, input.grid.data(), input.inW, input.inH);

    const std::size_t expected =
        input.outW > 0 && input.outH > 0 ? static_cast<std::size_t>(input.outW * input.outH) : 0;
    FUZZ_CHECK(out.size() == expected + 1);
    FUZZ_CHECK(out.front().first == "kept" && out.front().second.data() == "x");
    for (auto it = std::next(out.begin()); it != out.end(); ++it) {
        FUZZ_CHECK(it->first.empty());
        FUZZ_CHECK(it->second.empty());
        FUZZ_CHECK(!it->second.data().empty());
    }
    if (expected == 0) {
        return 0;
    }
    // Output element 0 blends four copies of grid element 0 with weights of
    // one half, exact for every normal double and zero.
    const double first = input.grid[0];
    if (std::isfinite(first) && (first == 0 || std::fabs(first) >= 4 * DBL_MIN)) {
        FUZZ_CHECK(std::next(out.begin())->second.get_value<double>() == first);
    }
    checkRange(out, input);
    return 0;
}
