// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/show/block_pictures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "src/check/safe_text.hpp"
#include "src/check/value_readers.hpp"
#include "src/show/change_marks.hpp"
#include "src/show/svg.hpp"

namespace tessaly {

namespace {

using Ovelin::tuning::GridSizes;
using Ovelin::tuning::kPispGrid;
using Ovelin::tuning::kVc4Grid;

// The members that libcamera reads as curves (x, y pairs), in any block,
// with the names of their axes.
struct CurveMember {
    std::string_view key;
    const char* x;
    const char* y;
};
// The size is written by hand: one entry too many does not compile, while one too few leaves a
// blank entry with an empty key and null axis names.
constexpr std::array<CurveMember, 8> kCurveMembers = {{
    {"gamma_curve", "input", "output"},
    {"y_target", "lux", "target Y"},
    {"prior", "colour temperature (K)", "log likelihood"},
    {"saturation", "lux", "saturation"},
    {"decompand_curve", "input", "output"},
    {"strength", "lux", "strength"},
    {"tonemap", "input", "output"},
    {"spatial_gain_curve", "lux", "spatial gain"},
}};

// How deep the search for curves goes below a block: as deep as libcamera's
// deepest curve (channels[i].constraint_modes.NAME[j].y_target) and a little more.
constexpr int kCurveDepth = 8;

// Metering weights are drawn this many zones a row: pisp's 15 x 15, vc4's one row of 15.
constexpr int kZonesPerRow = 15;

// Empty for a node that the Number reader refuses. Callers that dereference the result unchecked
// must have read the whole list successfully first.
std::optional<double> numberOf(const Node& node) {
    const Reading reading = readAs(Reader::Number, node);
    return reading.ok ? std::optional<double>(reading.number) : std::nullopt;
}

// A value as a page shows it: a scalar's text, otherwise what it is.
std::string shownText(const Node& node) {
    // Both forms pass through htmlText here, so the result goes into the page as it is and must
    // not be escaped again.
    return htmlText(node.isScalar() ? std::string(node.text) : shownValue(node));
}

// Makes one cell for each entry, also for one that is no number: it keeps its text and has no
// value. Counts and positions therefore match the list, which the size checks and the grid layouts
// rely on.
std::vector<Cell> cellsOf(const Node& list) {
    std::vector<Cell> cells;
    const std::vector<Node>& entries = entriesOf(list);
    cells.reserve(entries.size());
    for (const Node& entry : entries) {
        cells.push_back({numberOf(entry), shownText(entry)});
    }
    return cells;
}

// The start of a figure of class `kind` that shows `member`, marked when a
// change touches it.
std::string figureStart(const char* kind, const std::string& member, const ChangeMarks& marks) {
    // The tag is left open so that a caller can add attributes such as data-values; each caller
    // closes it with ">". The mark is appended directly to the class, and `member` must come in
    // without HTML escaping, as that happens here.
    return std::string("<figure class=\"") + kind + marks.classOf(member) + "\" data-member=\"" + htmlText(member) + "\"";
}

// Puts `text` in as it stands, so it must already be fit for HTML.
std::string note(const std::string& text) {
    return "<p class=\"undrawn\">" + text + "</p>";
}

// Takes `cells` from the page's budget; false when they are over it.
bool spend(PageBudget& budget, std::size_t cells) {
    if (cells > budget.cells) {
        // A refusal empties the budget, so that drawing stops there instead of going on with
        // whichever smaller pictures still fit. With 100 cells left, a table of 192 is refused,
        // and a matrix of 9 after it is refused too.
        budget.cells = 0;
        return false;
    }
    // The subtraction cannot wrap, as larger requests have returned above. A request for exactly
    // what is left succeeds and leaves 0.
    budget.cells -= cells;
    return true;
}

std::string overBudget(std::size_t values) {
    return note(std::to_string(values) + " values, not drawn: the page has drawn as many cells as it draws");
}

// The columns of a lens-shading table of `values`: the target's grid, or
// the other target's where the count is that one's; 0 for neither.
int alscColumns(std::size_t values, const GridSizes& grid) {
    // The target's own grid is tried first, so its width wins should another grid have the same
    // number of values.
    for (const GridSizes* sizes : {&grid, &kVc4Grid, &kPispGrid}) {
        if (values == sizes->alscValues()) {
            return sizes->alscWidth;
        }
    }
    return 0;
}

// Works in two passes, because all tables share one colour scale that stands before them: the
// first settles which tables are drawn and gathers their range, the second writes the HTML. A
// single pass would colour the early tables without knowing the later values.
std::string alscPictures(const Node& block, const GridSizes& grid, const ChangeMarks& marks, PageBudget& budget) {
    struct Table {
        std::string member;  // as a diff names it
        std::string caption;
        std::vector<Cell> cells;
        int columns = 0;
        bool drawn = false;
    };
    // The order in which tables are added is both their order on the page and their order of claim
    // on the cell budget: Cr, Cb, then luminance.
    std::vector<Table> tables;
    for (const char* key : {"calibrations_Cr", "calibrations_Cb"}) {
        for (const Node& calibration : entriesOf(block[key])) {
            const Node& ct = calibration["ct"];
            // The two names are escaped differently: the member name is matched against the change
            // marks and gets its HTML escaping in figureStart, while the caption goes into the
            // page directly and so uses shownText.
            tables.push_back({std::string(key) + " ct " + escapedText(ct.text), std::string(key) + ", ct " + shownText(ct) + " K",
                              cellsOf(calibration["table"])});
        }
    }
    // Without this check a block that lacks the member could still get a figure for a table of no
    // values.
    if (block.has("luminance_lut")) {
        tables.push_back({"luminance_lut", "luminance_lut", cellsOf(block["luminance_lut"])});
    }
    if (tables.empty()) {
        return "";
    }
    ValueRange range;
    for (Table& table : tables) {
        table.columns = alscColumns(table.cells.size(), grid);
        // The column test comes first, so a table whose size fits no grid takes nothing from the
        // budget.
        table.drawn = table.columns != 0 && spend(budget, table.cells.size());
        if (table.drawn) {
            // Only drawn tables widen the range; otherwise values that appear nowhere on the page
            // would stretch the colours of those that do. Cells without a number are passed over.
            for (const Cell& cell : table.cells) {
                if (cell.value) {
                    range.include(*cell.value);
                }
            }
        }
    }
    std::string html = "<div class=\"pictures alsc\"><figure class=\"scale\">" + colourScaleSvg(range) +
                       "<figcaption>one colour scale for every table of the block</figcaption></figure>";
    for (const Table& table : tables) {
        html += figureStart("table", table.member, marks) + " data-values=\"" + std::to_string(table.cells.size()) + "\">";
        if (table.drawn) {
            // `columns` is not 0 here, since a table is marked as drawn only when its size matched
            // a grid.
            const std::size_t rows = table.cells.size() / std::size_t(table.columns);
            html += heatMapSvg(table.cells, table.columns, range) + "<figcaption>" + table.caption + " (" +
                    std::to_string(table.columns) + " x " + std::to_string(rows) + ")</figcaption>";
        } else if (table.columns == 0) {
            // The note gives the size for this target only, although a table of the other target's
            // size is drawn as well.
            html += "<figcaption>" + table.caption + "</figcaption>" +
                    note(std::to_string(table.cells.size()) + " values, where a table of this target has " +
                         std::to_string(grid.alscWidth) + " x " + std::to_string(grid.alscHeight) +
                         " = " + std::to_string(grid.alscValues()));
        } else {
            // The size did match a grid here, so the budget is the one reason left for not
            // drawing.
            html += "<figcaption>" + table.caption + "</figcaption>" + overBudget(table.cells.size());
        }
        html += "</figure>";
    }
    return html + "</div>";
}

std::string matrixPictures(const Node& block, const ChangeMarks& marks, PageBudget& budget) {
    const std::vector<Node>& ccms = entriesOf(block["ccms"]);
    if (ccms.empty()) {
        return "";
    }
    std::string html = "<div class=\"pictures ccms\">";
    for (const Node& entry : ccms) {
        const std::string caption = "ct " + shownText(entry["ct"]) + " K";
        const std::string member = "ccms ct " + escapedText(entry["ct"].text);
        const std::vector<Cell> cells = cellsOf(entry["ccm"]);
        // Checked before the budget is touched, so a list of the wrong length costs nothing, and
        // the loops below can index cells 0 to 8 without a further check.
        if (cells.size() != 9) {
            html += figureStart("matrix", member, marks) + "><figcaption>" + caption + "</figcaption>" +
                    note(std::to_string(cells.size()) + " values, where a colour matrix has 9") + "</figure>";
            continue;
        }
        if (!spend(budget, cells.size())) {
            html += figureStart("matrix", member, marks) + "><figcaption>" + caption + "</figcaption>" + overBudget(9) + "</figure>";
            continue;
        }
        // A drawn matrix is a table and not a figure, so figureStart does not serve; the class
        // mark and data-member are written in the same form by hand.
        html += std::string("<table class=\"ccm") + marks.classOf(member) + "\" data-member=\"" + htmlText(member) +
                "\"><caption>" + caption + "</caption>";
        for (std::size_t row = 0; row < 3; ++row) {
            html += "<tr>";
            for (std::size_t column = 0; column < 3; ++column) {
                // The nine values are stored row by row: row 1, column 2 is cells[5].
                const Cell& cell = cells[row * 3 + column];
                // A cell that holds no number is never styled as negative, but its text is still
                // shown.
                const bool negative = cell.value && *cell.value < 0;
                html += std::string(negative ? "<td class=\"negative\">" : "<td>") + cell.text + "</td>";
            }
            html += "</tr>";
        }
        html += "</table>";
    }
    return html + "</div>";
}

// A plot, or a note when the page has drawn as many as it draws.
// Where a plot shows the member `member`, its caption and its axes.
struct PlotPlace {
    // Escaped later by figureStart, unlike `caption`, which is put into the page unchanged.
    std::string member;
    std::string caption;
    // The axis names are held as pointers, not copied, so they must outlive the place; the callers
    // pass literals or the names in kCurveMembers.
    const char* xAxis;
    const char* yAxis;
};

std::string plotFigure(const PlotPlace& place, const std::vector<Series>& series, const ChangeMarks& marks,
                       PageBudget& budget) {
    const std::string start = figureStart("curve", place.member, marks) + ">";
    // The budget counts figures, not lines: a plot of several series costs one. A refused plot
    // keeps its figure, caption and change mark, so a change to it still shows.
    if (budget.plots == 0) {
        return start + "<figcaption>" + place.caption + "</figcaption>" +
               note("not drawn: the page has drawn as many plots as it draws") + "</figure>";
    }
    --budget.plots;
    return start + plotSvg(series, place.xAxis, place.yAxis) + "<figcaption>" + place.caption + "</figcaption></figure>";
}

std::string ctCurvePicture(const Node& block, const ChangeMarks& marks, PageBudget& budget) {
    const Node& curve = block["ct_curve"];
    const std::vector<Node>& entries = entriesOf(curve);
    // The list is flat, with three numbers to a point: ct, r, b. At least two points are needed
    // for a line, so 6 entries pass, while 3 or 8 give no picture. The NumberList reading is what
    // allows the unchecked dereferences below.
    if (entries.size() < 6 || entries.size() % 3 != 0 || !readAs(Reader::NumberList, curve).ok) {
        return "";
    }
    Series r{"r", {}};
    Series b{"b", {}};
    // Each step takes one ct for both lines: entries 0 to 5 give r the points (0, 1) and (3, 4),
    // and b the points (0, 2) and (3, 5), by index.
    for (std::size_t i = 0; i + 2 < entries.size(); i += 3) {
        const double ct = *numberOf(entries[i]);
        r.points.emplace_back(ct, *numberOf(entries[i + 1]));
        b.points.emplace_back(ct, *numberOf(entries[i + 2]));
    }
    return "<div class=\"pictures ct-curve\">" +
           plotFigure({"ct_curve", "ct_curve: r and b against colour temperature (" + std::to_string(entries.size() / 3) + " points)",
                       "colour temperature (K)", "r, b"},
                      {r, b}, marks, budget) +
           "</div>";
}

// A curve found in a block: its points, named by its path, and its axes.
struct Curve {
    // Its name is the path already escaped for HTML; `path` keeps the unescaped form that the
    // change marks are asked about.
    Series series;
    std::string path;  // within the block, as a diff names it
    // Points into kCurveMembers, which lives as long as the program.
    const CurveMember* member;
};

// The points of a curve that reads as x, y pairs.
std::optional<Series> curveOf(const Node& node, std::string name) {
    const Reading reading = readAs(Reader::Curve, node);
    // A scalar is refused even if the reader accepts it, because the pairs are taken from the
    // entries of a list.
    if (!reading.ok || node.isScalar() || reading.count < 2) {
        return std::nullopt;
    }
    const std::vector<Node>& entries = entriesOf(node);
    Series series{std::move(name), {}};
    // Entries 0 and 1 make the first point, 2 and 3 the second; the bound keeps the second index
    // of a pair inside the list.
    for (std::size_t i = 0; i + 1 < entries.size(); i += 2) {
        series.points.emplace_back(*numberOf(entries[i]), *numberOf(entries[i + 1]));
    }
    return series;
}

// Every curve below `node`, whose path within the block is `path`.
void findCurves(const Node& node, const std::string& path, int depth, std::vector<Curve>& curves) {
    // The block itself is depth 0, and each member or list index adds one. In
    // channels[0].constraint_modes.NAME[0].y_target the object that holds y_target is at depth 5,
    // within the limit. The limit also bounds the recursion on deeply nested input.
    if (depth > kCurveDepth) {
        return;
    }
    if (node.isObject()) {
        for (const Node& member : node.children) {
            // Builds the path in the form used for the change marks: no dot before the first key,
            // one before each later key, and indices in brackets.
            const std::string at = (path.empty() ? "" : path + ".") + pathKey(member.key);
            const auto* known = std::find_if(kCurveMembers.begin(), kCurveMembers.end(),
                                             [&](const CurveMember& curve) { return curve.key == member.key; });
            // The name alone is not enough: the member must also read as a curve. If it does not,
            // it is searched like any other member, so curves nested below such a name are still
            // found. A curve that was taken is not searched further.
            std::optional<Series> curve = known != kCurveMembers.end() ? curveOf(member, htmlText(at)) : std::nullopt;
            if (curve) {
                curves.push_back({std::move(*curve), at, known});
            } else {
                findCurves(member, at, depth + 1, curves);
            }
        }
    } else if (node.isList()) {
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            findCurves(node.children[i], path + "[" + std::to_string(i) + "]", depth + 1, curves);
        }
    }
}

std::string curvePictures(const Node& block, const ChangeMarks& marks, PageBudget& budget) {
    std::vector<Curve> curves;
    findCurves(block, "", 0, curves);
    if (curves.empty()) {
        return "";
    }
    std::string html = "<div class=\"pictures curves\">";
    for (Curve& curve : curves) {
        // Built before the next statement, which moves the series away.
        const std::string caption = curve.series.name + " (" + std::to_string(curve.series.points.size()) + " points)";
        html += plotFigure({curve.path, caption, curve.member->x, curve.member->y}, {std::move(curve.series)}, marks, budget);
    }
    return html + "</div>";
}

// The exposure profiles and metering weights of one holder of modes: the
// block itself, or one of its "channels".
std::string agcModePictures(const Node& holder, const std::string& prefix, const ChangeMarks& marks, PageBudget& budget) {
    // `prefix` is empty for the block itself or ends in a dot, as in "channels[0].", so that
    // member names can be appended directly.
    std::string html;
    const Node& exposures = holder["exposure_modes"];
    if (exposures.isObject()) {
        std::vector<Series> profiles;
        for (const Node& mode : exposures.children) {
            Series profile{htmlText(mode.key), {}};
            const std::vector<Node>& shutter = entriesOf(mode["shutter"]);
            const std::vector<Node>& gain = entriesOf(mode["gain"]);
            // Shutter and gain are parallel lists, paired by index up to the shorter one: 5 times
            // and 4 gains give 4 points.
            for (std::size_t i = 0; i < std::min(shutter.size(), gain.size()); ++i) {
                const std::optional<double> time = numberOf(shutter[i]);
                const std::optional<double> factor = numberOf(gain[i]);
                // A pair with an unreadable half is left out as a whole; the pairs after it keep
                // their partners, since both lists go by the same index.
                if (time && factor) {
                    profile.points.emplace_back(*time, *factor);
                }
            }
            profiles.push_back(std::move(profile));
        }
        // All modes share one plot, so a holder takes one from the plot budget however many modes
        // it has.
        html += plotFigure({prefix + "exposure_modes", prefix + "exposure_modes: gain against exposure time, one line a mode",
                            "exposure time (µs)", "gain"},
                           profiles, marks, budget);
    }
    const Node& metering = holder["metering_modes"];
    if (metering.isObject()) {
        for (const Node& mode : metering.children) {
            const std::vector<Cell> cells = cellsOf(mode["weights"]);
            const std::string member = prefix + "metering_modes." + pathKey(mode.key) + ".weights";
            const std::string caption = htmlText(member);
            html += figureStart("weights", member, marks) + " data-values=\"" + std::to_string(cells.size()) + "\">";
            // Tested before the budget, as spending 0 cells succeeds and would lead to a grid of 0
            // columns below.
            if (cells.empty()) {
                html += "<figcaption>" + caption + "</figcaption>" + note("no weights");
            } else if (!spend(budget, cells.size())) {
                html += "<figcaption>" + caption + "</figcaption>" + overBudget(cells.size());
            } else {
                // A list shorter than a full row sets the width itself: 225 weights make 15 rows
                // of 15, 15 make a single row, and 9 make one row of 9.
                const int columns = static_cast<int>(std::min<std::size_t>(cells.size(), kZonesPerRow));
                html += numberGridSvg(cells, columns) + "<figcaption>" + caption + " (" + std::to_string(cells.size()) +
                        " zones)</figcaption>";
            }
            html += "</figure>";
        }
    }
    return html;
}

std::string agcPictures(const Node& block, const ChangeMarks& marks, PageBudget& budget) {
    // Modes may stand in the block itself or in its channels; both places are looked at, and what
    // either holds is drawn.
    std::string html = agcModePictures(block, "", marks, budget);
    const std::vector<Node>& channels = entriesOf(block["channels"]);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        html += agcModePictures(channels[i], "channels[" + std::to_string(i) + "].", marks, budget);
    }
    return html.empty() ? html : "<div class=\"pictures agc\">" + html + "</div>";
}

std::string memberTable(const Node& block, const ChangeMarks& marks, PageBudget& budget) {
    // Anything without members to list, an empty object included, is shown as one line and takes
    // nothing from the member budget.
    if (!block.isObject() || block.children.empty()) {
        return "<p class=\"members\">" + shownText(block) + "</p>";
    }
    std::string html = "<table class=\"members\">";
    std::size_t shown = 0;
    for (const Node& member : block.children) {
        // The budget is shared by the whole page, so it may run out in the middle of a block. With
        // 5 left, a block of 12 members lists 5, and the note after the table reports the other 7.
        if (budget.members == 0) {
            break;
        }
        --budget.members;
        ++shown;
        const std::string key = pathKey(member.key);
        html += std::string(marks.touches(key) ? "<tr class=\"changed\">" : "<tr>") + "<th>" + htmlText(key) + "</th><td>";
        if (member.isScalar()) {
            html += htmlText(member.text);
        } else {
            // Lists and objects show only their size here, which keeps a row short whatever its
            // member holds.
            const std::size_t count = member.children.size();
            html += member.isList() ? "a list of " + std::to_string(count)
                  : member.isObject() ? "an object of " + std::to_string(count) + (count == 1 ? " member" : " members")
                                      : shownText(member);
        }
        html += "</td></tr>";
    }
    html += "</table>";
    if (shown < block.children.size()) {
        html += note(std::to_string(block.children.size() - shown) + " more members, not listed: the page has listed as many as it lists");
    }
    return html;
}

}  // namespace

// The order of the calls is the order on the page and also the order of claim on the shared
// budget: the general curves come last and get the plots that ct_curve and the exposure modes have
// left.
std::string blockPictures(std::string_view name, const Node& block, const GridSizes& grid, const ChangeMarks& marks,
                          PageBudget& budget) {
    std::string html = memberTable(block, marks, budget);
    if (name == "rpi.alsc") {
        html += alscPictures(block, grid, marks, budget);
    }
    // The matrices and ct_curve are chosen by the member's presence, whatever the block is called,
    // whereas the lens-shading and exposure pictures depend on the block's name.
    if (block.has("ccms")) {
        html += matrixPictures(block, marks, budget);
    }
    if (block.has("ct_curve")) {
        html += ctCurvePicture(block, marks, budget);
    }
    if (name == "rpi.agc") {
        html += agcPictures(block, marks, budget);
    }
    // Runs for every block, whatever its name. ct_curve is not among kCurveMembers, so it is not
    // drawn a second time here.
    return html + curvePictures(block, marks, budget);
}

}  // namespace tessaly
