// SPDX-License-Identifier: LGPL-2.1-or-later
// The show library: a tuning file, or two side by side, as one
// self-contained HTML page. Every
// table is a picture in inline SVG (lens shading as heat maps on a shared
// colour scale, curves as plots, colour matrices, exposure profiles,
// metering weights), each block beside the check's findings about it. The
// page fetches nothing, needs no script, prints, and holds every text of the
// file made safe for HTML. It never prints and never exits; the tool and the
// Python module write the page where they need it.
#ifndef TESSALY_SHOW_TUNING_PAGE_HPP
#define TESSALY_SHOW_TUNING_PAGE_HPP

#include <string>

#include "src/check/tuning_check.hpp"
#include "src/diff/tuning_diff.hpp"

namespace tessaly {

/// The page of `document`, named `name` (a file name, shown as its title),
/// with the findings of `report`, a check of the same document. The grid of
/// the lens-shading tables is the one of the report's target. A huge file
/// gives a page of bounded size: what is over the page's limits is named,
/// not drawn.
std::string tuningPage(const std::string& name, const Document& document, const Report& report);

/// A file as a comparison shows it: its name, its text and its check.
struct ShownFile {
    const std::string& name;     ///< a file name, shown as the side's title
    const Document& document;    ///< the text
    const Report& report;        ///< a check of it
};

/// The page of two files side by side, block by block (matched by name;
/// a block of one file only stands beside an empty side): each block's
/// changes from `before` to `after`, as `changes` (a diff of the two) has
/// them, listed above it and marked on the pictures and members they touch,
/// and each side beside its own findings.
std::string comparisonPage(const ShownFile& before, const ShownFile& after, const Diff& changes);

}  // namespace tessaly

#endif  // TESSALY_SHOW_TUNING_PAGE_HPP
