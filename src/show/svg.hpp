// SPDX-License-Identifier: LGPL-2.1-or-later
// The pictures of a tuning page as inline SVG: heat maps on a shared colour
// scale, grids of numbers, and plots of curves. Each takes numbers and the
// texts to show, already safe for HTML; none knows a tuning file.
#ifndef TESSALY_SHOW_SVG_HPP
#define TESSALY_SHOW_SVG_HPP

#include <optional>
#include <string>
#include <vector>

namespace tessaly {

// The values that one colour scale spans.
struct ValueRange {
    double low = 0;
    double high = 0;
    bool empty = true;

    void include(double value);
};

// One cell of a heat map or grid: its value when it reads as a number, and
// its text as the file writes it (HTML-safe).
struct Cell {
    std::optional<double> value;
    std::string text;
};

// A heat map of `cells` row by row, `width` cells a row: one rect of class
// "cell" per cell, coloured on `range`, its text as the cell's title. A cell
// without a number is drawn grey.
std::string heatMapSvg(const std::vector<Cell>& cells, int width, const ValueRange& range);

// The colour bar of `range`, from low to high, with its ends labelled.
std::string colourScaleSvg(const ValueRange& range);

// A grid of `cells` with their texts written in them, shaded from white (the
// least) to dark (the greatest), `width` cells a row.
std::string numberGridSvg(const std::vector<Cell>& cells, int width);

// One line of a plot: its points in order of x.
struct Series {
    std::string name;  // HTML-safe
    std::vector<std::pair<double, double>> points;
};

// A plot of `series` on shared axes, each series one polyline of class
// "series" (and a dot per point where there are few), the axes' ends
// labelled, and a legend when there is more than one series.
std::string plotSvg(const std::vector<Series>& series, const std::string& xAxis, const std::string& yAxis);

// A number as the pictures label it: at most 6 significant digits.
std::string shortNumber(double value);

}  // namespace tessaly

#endif  // TESSALY_SHOW_SVG_HPP
