// SPDX-License-Identifier: LGPL-2.1-or-later
// The pictures of one algorithm block, as HTML with inline SVG: the
// lens-shading tables of "rpi.alsc" as heat maps on one colour scale, the
// colour matrices of "rpi.ccm", the colour-temperature curve of "rpi.awb",
// the exposure profiles and metering weights of "rpi.agc", every curve of
// any block as a plot, and the block's plain members as a table.
#ifndef TESSALY_SHOW_BLOCK_PICTURES_HPP
#define TESSALY_SHOW_BLOCK_PICTURES_HPP

#include <cstddef>
#include <string>
#include <string_view>

#include "src/check/document.hpp"
#include "src/show/change_marks.hpp"
#include "src/tuning/grid_sizes.hpp"

namespace tessaly {

// What one page draws at most, so that a huge file gives a page of bounded
// size; what is over is named, not drawn.
struct PageBudget {
    std::size_t cells = 100000;  // cells of heat maps, grids and matrices
    std::size_t plots = 500;
    std::size_t members = 20000;  // rows of the members' tables
};

// The pictures of the block `name` whose value is `block`, for the grid of
// the file's target, each marked where `marks` has a change. Every text
// from the file in them is HTML-safe.
std::string blockPictures(std::string_view name, const Node& block, const Ovelin::tuning::GridSizes& grid,
                          const ChangeMarks& marks, PageBudget& budget);

}  // namespace tessaly

#endif  // TESSALY_SHOW_BLOCK_PICTURES_HPP
