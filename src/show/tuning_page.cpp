// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tuning_page.hpp"

#include "block_pictures.hpp"
#include "page_blocks.hpp"
#include "report_text.hpp"
#include "safe_text.hpp"
#include "targets.hpp"

namespace tessaly {

namespace {

// The page's only style: screen and print, nothing fetched. The policy
// forbids the browser to load anything, should a text ever slip through.
constexpr const char* kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

constexpr const char* kStyle =
    "<style>\n"
    "body{font:14px/1.4 sans-serif;color:#111;background:#fff;margin:0 auto;padding:12px;max-width:1200px}\n"
    "h1{font-size:20px;margin:0 0 4px}h2{font-size:17px;margin:0 0 8px}\n"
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
    "@media print{body{max-width:none;padding:0;font-size:11px}nav{display:none}\n"
    "section.block{break-inside:avoid-page}figure,table{break-inside:avoid}\n"
    "*{-webkit-print-color-adjust:exact;print-color-adjust:exact}}\n"
    "</style>\n</head>\n";

std::string findingItem(const Finding& finding) {
    std::string where;
    if (finding.line != 0) {
        where = "line " + std::to_string(finding.line) + ": ";
    }
    if (!finding.path.empty()) {
        where += "<code>" + htmlText(finding.path.text()) + "</code>: ";
    }
    const char* severity = severityName(finding.severity);
    return std::string("<li class=\"") + severity + "\"><strong>" + severity + "</strong> " + where +
           htmlText(finding.message()) + "</li>";
}

std::string findingList(const std::vector<const Finding*>& findings) {
    if (findings.empty()) {
        return "<p class=\"clean\">No findings.</p>";
    }
    std::string html = "<ul>";
    for (const Finding* finding : findings) {
        html += findingItem(*finding);
    }
    return html + "</ul>";
}

std::string blockName(const PageBlock& block) {
    return block.name.empty() ? std::string("(no block name)") : htmlText(block.name);
}

}  // namespace

std::string tuningPage(const std::string& name, const Document& document, const Report& report) {
    const PageBlocks blocks = pageBlocks(document, report);
    const TargetSizes* sizes = targetSizes(report.target);
    const Ovelin::tuning::GridSizes& grid = sizes != nullptr ? sizes->grid : Ovelin::tuning::kVc4Grid;
    const std::string title = htmlText(name);

    std::string html = kHead;
    html += "<title>" + title + ": tuning file</title>\n";
    html += kStyle;
    html += "<body>\n<header><h1>" + title + "</h1><p class=\"layout\">layout: " +
            htmlText(describeLayout(layoutOf(document))) + "; " + std::to_string(blocks.blocks.size()) +
            (blocks.blocks.size() == 1 ? " block" : " blocks") + "</p><p class=\"verdict\">" +
            htmlText(formatSummary(name, report)) + "</p>";
    if (report.omitted() != 0) {
        html += "<p class=\"omitted\">" + std::to_string(report.omitted()) + " more findings were counted, not kept</p>";
    }
    html += "</header>\n";
    if (!blocks.blocks.empty()) {
        html += "<nav><ul>";
        for (std::size_t i = 0; i < blocks.blocks.size(); ++i) {
            html += "<li><a href=\"#block-" + std::to_string(i) + "\">" + blockName(blocks.blocks[i]) + "</a></li>";
        }
        html += "</ul></nav>\n";
    }
    if (!blocks.fileFindings.empty() || blocks.blocks.empty()) {
        html += "<section class=\"file\" id=\"file\"><h2>The whole file</h2><aside class=\"findings\">" +
                findingList(blocks.fileFindings) + "</aside></section>\n";
    }
    PageBudget budget;
    for (std::size_t i = 0; i < blocks.blocks.size(); ++i) {
        const PageBlock& block = blocks.blocks[i];
        html += "<section class=\"block\" id=\"block-" + std::to_string(i) + "\" data-block=\"" + htmlText(block.name) +
                "\"><div class=\"content\"><h2>" + blockName(block) + "</h2>" +
                blockPictures(block.name, *block.value, grid, budget) + "</div><aside class=\"findings\">" +
                findingList(block.findings) + "</aside></section>\n";
    }
    return html + "</body>\n</html>\n";
}

}  // namespace tessaly
