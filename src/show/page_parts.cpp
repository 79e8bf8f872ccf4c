// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/show/page_parts.hpp"

#include "src/check/safe_text.hpp"
#include "src/check/targets.hpp"

namespace tessaly {

namespace {

// The page's only style: screen and print, nothing fetched. The policy
// forbids the browser to load anything, should a text ever slip through.
constexpr const char* kHeadStart =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

// This text also closes the head, so it has to come after the title. The selectors must match the
// class names that the page code writes, such as "side", "changes", "mark" and "changed". Two
// sides stand next to each other while the content is at least 874 pixels wide: twice 420 plus 8
// of padding and 3 of border, and a gap of 12. Below that they wrap, one under the other.
constexpr const char* kStyle =
    "<style>\n"
    "body{font:14px/1.4 sans-serif;color:#111;background:#fff;margin:0 auto;padding:12px;max-width:1200px}\n"
    "h1{font-size:20px;margin:0 0 4px}h2{font-size:17px;margin:0 0 8px}h1,h2,h3,header p{overflow-wrap:anywhere}\n"
    "header p{margin:2px 0}nav ul{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:4px 12px}\n"
    "section.block{border-top:1px solid #999;padding:10px 0;display:flex;flex-wrap:wrap;gap:12px}\n"
    ".content{flex:1 1 640px;min-width:0}aside.findings{flex:0 1 340px;min-width:0;overflow-wrap:anywhere}\n"
    "aside.findings ul{margin:0;padding-left:18px}\n"
    ".error{color:#a00}.warning{color:#8a5a00}.note{color:#225}\n"
    ".pictures{display:flex;flex-wrap:wrap;gap:10px;margin-top:8px}\n"
    "figure{margin:0;max-width:100%}figcaption{font-size:12px;overflow-wrap:anywhere}\n"
    "svg{max-width:100%;height:auto;display:block}\n"
    "svg text{font:11px sans-serif}svg .axis{font-style:italic}\n"
    "svg.heatmap rect.cell{stroke:#fff;stroke-width:.04}\n"
    "svg.grid rect.cell{stroke:#888;stroke-width:.5}\n"
    "svg.plot rect.frame{fill:none;stroke:#888}svg.plot polyline{stroke-width:1.6}\n"
    "table{border-collapse:collapse;font-size:12px}td,th{border:1px solid #bbb;padding:1px 5px;text-align:right}\n"
    "table.members th{text-align:left;font-weight:normal;color:#333}table.members td{text-align:left;overflow-wrap:anywhere}\n"
    "table.members{max-width:100%}td.negative{color:#a00}caption{font-size:12px;text-align:left}\n"
    "ul.legend{list-style:none;padding:0;margin:2px 0;font-size:12px;display:flex;flex-wrap:wrap;gap:2px 10px}\n"
    ".swatch{display:inline-block;width:12px;height:4px;margin-right:4px;vertical-align:middle}\n"
    ".undrawn{font-style:italic;color:#555}\n"
    ".sides{display:flex;flex-wrap:wrap;gap:12px}.side{flex:1 1 420px;min-width:0;border-left:3px solid #ddd;padding-left:8px}\n"
    ".side.absent{color:#555;font-style:italic}ul.changes{margin:0 0 8px;padding-left:18px;overflow-wrap:anywhere}\n"
    ".changed{outline:2px solid #d07000;outline-offset:1px}tr.changed th,tr.changed td{background:#ffe7c2}\n"
    "h2 .mark{font-size:12px;font-weight:normal;margin-left:8px;padding:0 4px;border:1px solid #999}\n"
    "@media print{body{max-width:none;padding:0;font-size:11px}nav{display:none}\n"
    "section.block,section.pair{break-inside:avoid-page}figure,table{break-inside:avoid}\n"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}}\n"
    "</style>\n</head>\n";

}  // namespace

// The title is inserted as it is, so the caller must pass text that is already escaped. The body
// is left open, and the caller has to end the page with the closing body and html tags, as
// comparisonPage does.
std::string pageStart(const std::string& title) {
    return std::string(kHeadStart) + "<title>" + title + "</title>\n" + kStyle + "<body>\n";
}

std::string findingItem(const Finding& finding) {
    std::string where;
    if (finding.line != 0) {
        where = "line " + std::to_string(finding.line) + ": ";
    }
    if (!finding.path.empty()) {
        where += "<code>" + htmlText(finding.path.text()) + "</code>: ";
    }
    // The same word is both the class of the item and its visible label, so the colour rules for
    // error, warning and note apply only while the names are spelled as in the style sheet.
    const char* severity = severityName(finding.severity);
    return std::string("<li class=\"") + severity + "\"><strong>" + severity + "</strong> " + where +
           htmlText(finding.message()) + "</li>";
}

std::string findingList(const std::vector<const Finding*>& findings) {
    // An empty list is answered with a sentence, so the reader can tell a check without findings
    // from a missing part of the page.
    if (findings.empty()) {
        return "<p class=\"clean\">No findings.</p>";
    }
    std::string html = "<ul>";
    // The entries are dereferenced untested, so none may be null, and the report that owns the
    // findings must still exist.
    for (const Finding* finding : findings) {
        html += findingItem(*finding);
    }
    return html + "</ul>";
}

// A target without known sizes falls back to kVc4Grid, so callers get a usable grid in either
// case. The result is a reference, not a copy.
const Ovelin::tuning::GridSizes& gridOf(const Report& report) {
    const TargetSizes* sizes = targetSizes(report.target);
    return sizes != nullptr ? sizes->grid : Ovelin::tuning::kVc4Grid;
}

// Only the visible heading gets this substitute for an empty name; comparisonPage writes the name
// itself into data-block, where it stays empty.
std::string blockName(std::string_view name) {
    return name.empty() ? std::string("(no block name)") : htmlText(name);
}

}  // namespace tessaly
