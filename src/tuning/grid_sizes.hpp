// SPDX-License-Identifier: LGPL-2.1-or-later
// The statistics grids of the two Raspberry Pi pipelines, which fix the
// sizes of the tables in their tuning files. The conversions resample to
// them and the checking library counts against them. Internal.
#ifndef OVELIN_TUNING_GRID_SIZES_HPP
#define OVELIN_TUNING_GRID_SIZES_HPP

#include <cstddef>

namespace Ovelin {
namespace tuning {

struct GridSizes {
    int alscWidth;                // the lens-shading (ALSC) grid
    int alscHeight;
    std::size_t meteringWeights;  // the AGC zones: "weights" of each metering mode
    std::size_t cacLut;           // each lut of "rpi.cac": the CAC grid plus one, squared
    constexpr std::size_t alscValues() const { return std::size_t(alscWidth) * std::size_t(alscHeight); }
};

// vc4 (target "bcm2835"): 16 x 12, 15 zones, no CAC stage (a 0 x 0 grid).
constexpr GridSizes kVc4Grid{16, 12, 15, 1};
// pisp: 32 x 32, 15 x 15 zones, an 8 x 8 CAC grid.
constexpr GridSizes kPispGrid{32, 32, 225, 81};

// The longest side of a lens-shading grid that resampleTable is made for,
// twice the pisp grid's: its column tables hold this many entries.
constexpr int kMaxAlscSide = 64;

}  // namespace tuning
}  // namespace Ovelin

#endif  // OVELIN_TUNING_GRID_SIZES_HPP
