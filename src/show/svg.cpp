// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/show/svg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace tessaly {

namespace {

// Builds each picture as one string of SVG, joined from numbers and texts that go in exactly as
// given. A ValueRange gathers the finite values, fraction turns a value into a place from 0 to 1
// within it, and that place becomes a colour, a shade of grey or a pixel position. The heat map
// and the colour bar take their range from the caller, so that several maps can share one scale;
// the number grid and the plot gather their own in a first pass before drawing. Nothing is kept
// between calls.
struct Rgb {
    double r, g, b;
};

// A perceptually even scale from dark blue through green to yellow, which
// stays readable in grey print.
constexpr std::array<Rgb, 5> kScaleStops = {{
    {0x44, 0x01, 0x54},
    {0x3b, 0x52, 0x8b},
    {0x21, 0x91, 0x8c},
    {0x5e, 0xc9, 0x62},
    {0xfd, 0xe7, 0x25},
}};

// Lines of a plot, one colour per series in turn.
constexpr std::array<const char*, 6> kSeriesColours = {"#1f5fa8", "#c4461b", "#2e8b3d", "#8a3fa0", "#b08a00", "#444444"};

// Plots show every point as a dot up to this many points a series.
constexpr std::size_t kDottedPoints = 40;

std::string hexColour(const Rgb& colour) {
    // Exactly "#", six hex digits and the terminating null, so each channel must round to 0..255;
    // a blend of two stops stays within that.
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<unsigned>(std::lround(colour.r)),
                  static_cast<unsigned>(std::lround(colour.g)), static_cast<unsigned>(std::lround(colour.b)));
    return out;
}

// Where `value` stands in `range`, from 0 to 1; 0.5 for a range of one value.
double fraction(double value, const ValueRange& range) {
    // Written as a negated "greater than" so that equal ends land here too and the division below
    // never has a zero divisor.
    if (range.empty || !(range.high > range.low)) {
        return 0.5;
    }
    // The caller's range need not cover the value: anything outside takes the nearer end. The
    // value itself must be finite, which the callers check first, because clamp would let a NaN
    // through.
    return std::clamp((value - range.low) / (range.high - range.low), 0.0, 1.0);
}

// Blends the two stops around `at`, which must lie in 0..1. For 0.6 the place is 2.4, so the
// colour is 0.4 of the way from stop 2 to stop 3. For 1 the place is 4, but the stop is held at 3
// with t = 1, which gives the last colour without reading past the array.
std::string scaleColour(double at) {
    const double place = at * double(kScaleStops.size() - 1);
    const std::size_t stop = std::min(static_cast<std::size_t>(place), kScaleStops.size() - 2);
    const double t = place - double(stop);
    const Rgb& a = kScaleStops[stop];
    const Rgb& b = kScaleStops[stop + 1];
    return hexColour({a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t});
}

std::string coordinate(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%.1f", value);
    return out;
}

// Rounds up so that a partly filled last row counts: 33 cells at width 16 give (33 + 15) / 16 = 3
// rows.
int rowsOf(std::size_t cells, int width) {
    return width <= 0 ? 0 : static_cast<int>((cells + std::size_t(width) - 1) / std::size_t(width));
}

}  // namespace

// Skips NaN and infinities, since a single one would make every other value's place on the scale
// meaningless. The first finite value replaces both ends; otherwise the initial zeros would
// stretch a range of 1.2 to 1.8 down to 0.
void ValueRange::include(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    if (empty) {
        low = high = value;
        empty = false;
    } else {
        low = std::min(low, value);
        high = std::max(high, value);
    }
}

std::string shortNumber(double value) {
    char out[32];
    std::snprintf(out, sizeof out, "%.6g", value);
    return out;
}

std::string heatMapSvg(const std::vector<Cell>& cells, int width, const ValueRange& range) {
    const int rows = rowsOf(cells.size(), width);
    // Maps of any grid take about the same room: 256 pixels across.
    const int cellSize = std::max(4, 256 / std::max(width, 1));
    // The viewBox counts in cells and the outer size in pixels, so each rect below is simply 1 x 1
    // at its column and row. A 16 x 12 map has the viewBox "0 0 16 12" and is shown at 256 x 192.
    std::string svg = "<svg class=\"heatmap\" viewBox=\"0 0 " + std::to_string(width) +
                      " " + std::to_string(rows) + "\" width=\"" + std::to_string(width * cellSize) + "\" height=\"" +
                      std::to_string(rows * cellSize) + "\" role=\"img\" data-columns=\"" + std::to_string(width) +
                      "\" data-rows=\"" + std::to_string(rows) + "\">";
    // Only a starting estimate to save reallocations; the string still grows when the cells' texts
    // are longer.
    svg.reserve(svg.size() + cells.size() * 96);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        const std::size_t column = i % std::size_t(width);
        const std::size_t row = i / std::size_t(width);
        // An infinite or NaN value gets the same grey as a missing one, because fraction cannot
        // place it; the title still shows the cell's text.
        svg += "<rect class=\"cell\" x=\"" + std::to_string(column) + "\" y=\"" + std::to_string(row) +
               "\" width=\"1\" height=\"1\" fill=\"" +
               (cell.value && std::isfinite(*cell.value) ? scaleColour(fraction(*cell.value, range)) : std::string("#bbbbbb")) +
               "\"><title>column " + std::to_string(column) + ", row " + std::to_string(row) + ": " + cell.text +
               "</title></rect>";
    }
    return svg + "</svg>";
}

std::string colourScaleSvg(const ValueRange& range) {
    constexpr int kSteps = 32;
    std::string svg =
        "<svg class=\"colour-scale\" viewBox=\"0 0 300 34\" width=\"300\" "
        "height=\"34\" role=\"img\">";
    // Multiplying before dividing spreads the rounding over the bar: steps start 8 or 9 units
    // apart and are 9 wide, so no gap shows. The last starts at 10 + 271 = 281 and ends at 290,
    // where the right label is anchored. Dividing by kSteps - 1 lets the last step reach the
    // scale's final colour.
    for (int i = 0; i < kSteps; ++i) {
        svg += "<rect x=\"" + std::to_string(10 + i * 280 / kSteps) + "\" y=\"0\" width=\"" + std::to_string(280 / kSteps + 1) +
               "\" height=\"16\" fill=\"" + scaleColour(double(i) / (kSteps - 1)) + "\"/>";
    }
    const std::string low = range.empty ? std::string("no numbers") : shortNumber(range.low);
    const std::string high = range.empty ? std::string() : shortNumber(range.high);
    svg += "<text x=\"10\" y=\"30\">" + low + "</text><text x=\"290\" y=\"30\" text-anchor=\"end\">" + high + "</text>";
    return svg + "</svg>";
}

std::string numberGridSvg(const std::vector<Cell>& cells, int width) {
    constexpr int kCellWidth = 34;
    constexpr int kCellHeight = 20;
    const int rows = rowsOf(cells.size(), width);
    // The shades depend on the whole grid, so the range has to be complete before the first cell
    // is drawn.
    ValueRange range;
    for (const Cell& cell : cells) {
        if (cell.value) {
            range.include(*cell.value);
        }
    }
    std::string svg = "<svg class=\"grid\" viewBox=\"0 0 " +
                      std::to_string(width * kCellWidth) + " " + std::to_string(rows * kCellHeight) + "\" width=\"" +
                      std::to_string(width * kCellWidth) + "\" height=\"" + std::to_string(rows * kCellHeight) +
                      "\" role=\"img\" data-columns=\"" + std::to_string(width) + "\" data-rows=\"" + std::to_string(rows) + "\">";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        const int x = static_cast<int>(i % std::size_t(width)) * kCellWidth;
        const int y = static_cast<int>(i / std::size_t(width)) * kCellHeight;
        const double at = cell.value && std::isfinite(*cell.value) ? fraction(*cell.value, range) : 0;
        // Runs from 255 for the least value to 105 for the greatest. When all values are equal,
        // fraction gives 0.5 and every cell gets 255 - 75 = 180. A non-finite value stays white,
        // while a cell without a number gets the separate reddish fill below.
        const int grey = 255 - static_cast<int>(std::lround(at * 150));
        const Rgb shade{double(grey), double(grey), double(grey)};
        svg += "<rect class=\"cell\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(kCellWidth) + "\" height=\"" + std::to_string(kCellHeight) + "\" fill=\"" +
               (cell.value ? hexColour(shade) : std::string("#f4c7c3")) + "\"/><text x=\"" +
               std::to_string(x + kCellWidth / 2) + "\" y=\"" + std::to_string(y + 14) + "\" text-anchor=\"middle\">" +
               cell.text + "</text>";
    }
    return svg + "</svg>";
}

std::string plotSvg(const std::vector<Series>& series, const std::string& xAxis, const std::string& yAxis) {
    constexpr double kWidth = 380;
    constexpr double kHeight = 230;
    constexpr double kLeft = 62;
    constexpr double kRight = 14;
    constexpr double kTop = 12;
    constexpr double kBottom = 40;
    ValueRange xs;
    ValueRange ys;
    for (const Series& line : series) {
        for (const auto& [x, y] : line.points) {
            xs.include(x);
            ys.include(y);
        }
    }
    // x runs from 62 to 366. y is subtracted from the bottom edge because SVG counts downwards:
    // the least value lies at 190, the greatest at 12.
    const auto px = [&](double x) { return kLeft + fraction(x, xs) * (kWidth - kLeft - kRight); };
    const auto py = [&](double y) { return kHeight - kBottom - fraction(y, ys) * (kHeight - kTop - kBottom); };
    std::string svg = "<svg class=\"plot\" viewBox=\"0 0 380 230\" width=\"380\" "
                      "height=\"230\" role=\"img\">";
    // These literals, like those of the labels, follow from the constants above and must change
    // with them: 304 = 380 - 62 - 14 and 178 = 230 - 12 - 40.
    svg += "<rect class=\"frame\" x=\"62\" y=\"12\" width=\"304\" height=\"178\"/>";
    if (!xs.empty) {
        svg += "<text x=\"62\" y=\"206\" text-anchor=\"start\">" + shortNumber(xs.low) +
               "</text><text x=\"366\" y=\"206\" text-anchor=\"end\">" + shortNumber(xs.high) + "</text>";
        svg += "<text x=\"56\" y=\"194\" text-anchor=\"end\">" + shortNumber(ys.low) +
               "</text><text x=\"56\" y=\"22\" text-anchor=\"end\">" + shortNumber(ys.high) + "</text>";
    }
    svg += "<text class=\"axis\" x=\"214\" y=\"224\" text-anchor=\"middle\">" + xAxis + "</text>";
    svg += "<text class=\"axis\" x=\"4\" y=\"104\" transform=\"rotate(-90 12 104)\" text-anchor=\"middle\">" + yAxis + "</text>";
    for (std::size_t s = 0; s < series.size(); ++s) {
        const Series& line = series[s];
        // The seventh series starts again at the first colour. The legend picks its swatches by
        // the same expression, so the two must stay alike.
        const char* colour = kSeriesColours[s % kSeriesColours.size()];
        std::string points;
        std::string dots;
        // Counts the points kept, not those seen, so that the list gets no leading space when the
        // first points are skipped.
        std::size_t drawn = 0;
        for (const auto& [x, y] : line.points) {
            // The polyline joins the neighbours of a skipped point directly, leaving no gap.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                continue;
            }
            points += (drawn == 0 ? "" : " ") + coordinate(px(x)) + "," + coordinate(py(y));
            if (line.points.size() <= kDottedPoints) {
                dots += "<circle cx=\"" + coordinate(px(x)) + "\" cy=\"" + coordinate(py(y)) + "\" r=\"2.2\" fill=\"" +
                        colour + "\"/>";
            }
            ++drawn;
        }
        svg += "<polyline class=\"series\" data-name=\"" + line.name + "\" data-points=\"" + std::to_string(drawn) +
               "\" fill=\"none\" stroke=\"" + colour + "\" points=\"";
        svg += points;
        svg += "\"/>";
        svg += dots;
    }
    svg += "</svg>";
    // The legend is an HTML list after the closing svg tag, so the result fits only where HTML is
    // expected, not inside another SVG.
    if (series.size() > 1) {
        svg += "<ul class=\"legend\">";
        for (std::size_t s = 0; s < series.size(); ++s) {
            svg += "<li><span class=\"swatch\" style=\"background:" + std::string(kSeriesColours[s % kSeriesColours.size()]) +
                   "\"></span>" + series[s].name + "</li>";
        }
        svg += "</ul>";
    }
    return svg;
}

}  // namespace tessaly
