// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/show/tuning_page.hpp"

#include "src/check/report_text.hpp"
#include "src/check/safe_text.hpp"
#include "src/show/block_pictures.hpp"
#include "src/show/page_blocks.hpp"
#include "src/show/page_parts.hpp"

namespace tessaly {

// Assembles the page from top to bottom in one string: head, summary header, navigation, findings
// about the file as a whole, then a section per block with its pictures beside its findings.
// pageBlocks pairs the blocks with their findings beforehand, and gridOf supplies the one grid
// used for all of them. pageStart opens the document, so the closing tags at the end belong to it.
std::string tuningPage(const std::string& name, const Document& document, const Report& report) {
    const PageBlocks blocks = pageBlocks(document, report);
    const Ovelin::tuning::GridSizes& grid = gridOf(report);
    const std::string title = htmlText(name);

    std::string html = pageStart(title + ": tuning file");
    // formatSummary gets the raw name because its whole result is escaped here; passing `title`
    // would escape the name twice.
    html += "<header><h1>" + title + "</h1><p class=\"layout\">layout: " +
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
            // Anchors use the block's index, so blocks that share a name still get separate
            // targets. The sections below must number the same list in the same order.
            html += "<li><a href=\"#block-" + std::to_string(i) + "\">" + blockName(blocks.blocks[i].name) + "</a></li>";
        }
        html += "</ul></nav>\n";
    }
    // A file without blocks gets this section even when it has no findings, so the page is never
    // left without a section.
    if (!blocks.fileFindings.empty() || blocks.blocks.empty()) {
        html += "<section class=\"file\" id=\"file\"><h2>The whole file</h2><aside class=\"findings\">" +
                findingList(blocks.fileFindings) + "</aside></section>\n";
    }
    // Declared outside the loop so that the blocks share one budget for the page rather than each
    // starting afresh.
    PageBudget budget;
    for (std::size_t i = 0; i < blocks.blocks.size(); ++i) {
        const PageBlock& block = blocks.blocks[i];
        // The empty ChangeMarks stands for no changes, as a single file is compared with nothing.
        html += "<section class=\"block\" id=\"block-" + std::to_string(i) + "\" data-block=\"" + htmlText(block.name) +
                "\"><div class=\"content\"><h2>" + blockName(block.name) + "</h2>" +
                blockPictures(block.name, *block.value, grid, ChangeMarks(), budget) + "</div><aside class=\"findings\">" +
                findingList(block.findings) + "</aside></section>\n";
    }
    return html + "</body>\n</html>\n";
}

}  // namespace tessaly
