// SPDX-License-Identifier: LGPL-2.1-or-later
// Bilinear resampling of calibration grids. This file is compiled with
// -ffp-contract=off: every product and every sum below is rounded to double
// on its own, on every target, so the 17-digit output is the same everywhere.
#include "ovelin_tessaly.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "tuning/grid_sizes.hpp"
#include "tuning/tuning_tree.hpp"

namespace {

// Where one output sample lies between its two neighbours in one direction.
struct Neighbours {
    double f;  // weight of the upper neighbour, the fractional position
    int lo;
    int hi;
};

// Neighbours of the position `pos`, whose integer part is `ipos`, on an axis
// of `count` cells. Clamped at both edges, so that no index leaves the grid.
Neighbours neighboursAt(double pos, int ipos, int count) {
    Neighbours n;
    n.f = pos - ipos;
    n.lo = ipos > 0 ? (ipos < count ? ipos : count - 1) : 0;
    n.hi = ipos < count - 1 ? ipos + 1 : count - 1;
    return n;
}

// Tables up to this width live on the stack; wider ones on the heap.
constexpr int kStackColumns = Ovelin::tuning::kMaxAlscSide;

}  // namespace

void resampleTable(boost::property_tree::ptree& out, int outW, int outH, const double* in,
                   int inW, int inH) {
    if (in == nullptr) {
        throw std::invalid_argument("resampleTable: no input grid");
    }
    if (inW < 1 || inH < 1) {
        throw std::invalid_argument("resampleTable: the input grid needs at least one row and one column");
    }
    if (outW < 1 || outH < 1) {
        return;
    }

    std::array<Neighbours, kStackColumns> stackColumns;
    std::unique_ptr<Neighbours[]> heapColumns;
    Neighbours* columns = stackColumns.data();
    if (outW > kStackColumns) {
        heapColumns = std::make_unique<Neighbours[]>(static_cast<std::size_t>(outW));
        columns = heapColumns.get();
    }

    // Samples are spread from the outer edge at -0.5 to the one at size -
    // 0.5. The position is a running sum, the step added once per sample;
    // the last digits of the output depend on it. With a single sample the
    // step is never taken.
    const double stepX = outW > 1 ? inW / (outW - 1.0) : 0.0;
    double x = -0.5;
    int ix = -1;
    for (int i = 0; i < outW; ++i) {
        columns[i] = neighboursAt(x, ix, inW);
        if (i + 1 < outW) {
            x = x + stepX;
            ix = static_cast<int>(std::floor(x));
        }
    }

    const double stepY = outH > 1 ? inH / (outH - 1.0) : 0.0;
    double y = -0.5;
    int iy = -1;
    for (int j = 0; j < outH; ++j) {
        const Neighbours row = neighboursAt(y, iy, inH);
        const double* rowLo = in + static_cast<std::ptrdiff_t>(row.lo) * inW;
        const double* rowHi = in + static_cast<std::ptrdiff_t>(row.hi) * inW;
        for (int i = 0; i < outW; ++i) {
            const Neighbours& col = columns[i];
            const double a = col.f * rowLo[col.hi] + (1 - col.f) * rowLo[col.lo];
            const double b = col.f * rowHi[col.hi] + (1 - col.f) * rowHi[col.lo];
            const double value = row.f * b + (1 - row.f) * a;
            // Formatted before the child is appended, so that a failed
            // allocation leaves no half-built child in `out`.
            std::string text = Ovelin::tuning::formatNumber(value);
            Ovelin::tuning::appendChild(out, std::string()).data().swap(text);
        }
        if (j + 1 < outH) {
            y = y + stepY;
            iy = static_cast<int>(std::floor(y));
        }
    }
}
