// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/show/tuning_page.hpp"

#include <optional>

#include "src/check/report_text.hpp"
#include "src/check/safe_text.hpp"
#include "src/diff/diff_text.hpp"
#include "src/show/block_pictures.hpp"
#include "src/show/page_blocks.hpp"
#include "src/show/page_parts.hpp"

namespace tessaly {

namespace {

// A block of the first file and its namesake in the second, either absent.
struct BlockPair {
    // The pointers lead into the two PageBlocks that were paired, which must outlive the pair and
    // keep their vectors unchanged.
    std::string_view name;
    const PageBlock* before = nullptr;
    const PageBlock* after = nullptr;
};

// Pairs by name in the order of the first file, then appends what only the second one has. With
// blocks A, B, A before and A, C after, the pairs are A with A, B alone, A alone and C alone.
std::vector<BlockPair> pairsOf(const PageBlocks& before, const PageBlocks& after) {
    std::vector<BlockPair> pairs;
    std::vector<bool> used(after.blocks.size(), false);
    for (const PageBlock& block : before.blocks) {
        BlockPair pair{block.name, &block, nullptr};
        for (std::size_t i = 0; i < after.blocks.size(); ++i) {
            // A block of the second file is taken at most once, so repeated names pair up in file
            // order: first with first, second with second.
            if (!used[i] && after.blocks[i].name == block.name) {
                used[i] = true;
                pair.after = &after.blocks[i];
                break;
            }
        }
        pairs.push_back(pair);
    }
    for (std::size_t i = 0; i < after.blocks.size(); ++i) {
        if (!used[i]) {
            pairs.push_back({after.blocks[i].name, nullptr, &after.blocks[i]});
        }
    }
    return pairs;
}

std::string changeList(const std::vector<const Change*>& changes) {
    // No changes give no markup, so callers can add the result without a test and leave no empty
    // list on the page.
    if (changes.empty()) {
        return "";
    }
    std::string html = "<ul class=\"changes\">";
    for (const Change* change : changes) {
        html += std::string("<li class=\"kind-") + changeKindName(change->kind) + "\">" + htmlText(changeLine(*change)) + "</li>";
    }
    return html + "</ul>";
}

// One side of a block: its pictures and findings, or a word that the file lacks it.
std::string side(const ShownFile& file, const PageBlock* block, const Ovelin::tuning::GridSizes& grid,
                 const ChangeMarks& marks, PageBudget& budget) {
    const std::string title = "<h3>" + htmlText(file.name) + "</h3>";
    // An absent block must return here, because the code below dereferences it. This path leaves
    // the budget untouched.
    if (block == nullptr) {
        return "<div class=\"side absent\">" + title + "<p>not in this file</p></div>";
    }
    return "<div class=\"side\">" + title + blockPictures(block->name, *block->value, grid, marks, budget) +
           "<aside class=\"findings\">" + findingList(block->findings) + "</aside></div>";
}

// Absence is tested before the count, so a block in one file alone reads "added" or "removed"
// whatever changes are listed for it. Otherwise 0 gives "the same", 1 gives "1 change" and 2 gives
// "2 changes".
std::string markOf(const BlockPair& pair, std::size_t changes) {
    if (pair.before == nullptr) {
        return "added";
    }
    if (pair.after == nullptr) {
        return "removed";
    }
    return changes == 0 ? "the same" : std::to_string(changes) + (changes == 1 ? " change" : " changes");
}

}  // namespace

std::string comparisonPage(const ShownFile& before, const ShownFile& after, const Diff& changes) {
    const PageBlocks blocksBefore = pageBlocks(before.document, before.report);
    const PageBlocks blocksAfter = pageBlocks(after.document, after.report);
    // Each side is drawn with the grid of its own report's target, as the two files may be for
    // different targets.
    const Ovelin::tuning::GridSizes& gridBefore = gridOf(before.report);
    const Ovelin::tuning::GridSizes& gridAfter = gridOf(after.report);
    // Both names are escaped here because pageStart writes its title into the page as it gets it.
    const std::string title = htmlText(before.name) + " and " + htmlText(after.name);

    std::string html = pageStart(title + ": tuning files compared");
    html += "<header><h1>" + htmlText(before.name) + " &#8594; " + htmlText(after.name) + "</h1><p class=\"verdict\">" +
            htmlText(formatSummary(before.name, before.report)) + "</p><p class=\"verdict\">" +
            htmlText(formatSummary(after.name, after.report)) + "</p><p class=\"summary\">for libcamera: " +
            htmlText(diffSummary(changes)) + "</p>";
    if (changes.omitted() != 0) {
        html += "<p class=\"omitted\">" + std::to_string(changes.omitted()) + " more changes were counted, not kept</p>";
    }
    for (const std::string& note : changes.notes) {
        html += "<p class=\"note\">note: " + htmlText(note) + "</p>";
    }
    html += "</header>\n";

    std::vector<const Change*> fileChanges;
    // A change with an empty block name belongs to no block and is shown in the section for the
    // whole file; the loop over the pairs skips it.
    for (const Change& change : changes.changes) {
        if (change.block.empty()) {
            fileChanges.push_back(&change);
        }
    }
    // Findings alone are enough to show this section, but only changes give it the class
    // "changed".
    if (!fileChanges.empty() || !blocksBefore.fileFindings.empty() || !blocksAfter.fileFindings.empty()) {
        html += std::string("<section class=\"file") + (fileChanges.empty() ? "" : " changed") +
                "\" id=\"file\"><h2>The whole file</h2>" + changeList(fileChanges) + "<div class=\"sides\"><div class=\"side\"><h3>" +
                htmlText(before.name) + "</h3><aside class=\"findings\">" + findingList(blocksBefore.fileFindings) +
                "</aside></div><div class=\"side\"><h3>" + htmlText(after.name) + "</h3><aside class=\"findings\">" +
                findingList(blocksAfter.fileFindings) + "</aside></div></div></section>\n";
    }

    // One budget serves the whole page: it is declared outside the loop and passed by reference to
    // both sides of every pair, so the limits are not renewed for each block.
    PageBudget budget;
    const std::vector<BlockPair> pairs = pairsOf(blocksBefore, blocksAfter);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const BlockPair& pair = pairs[i];
        std::vector<const Change*> blockChanges;
        std::vector<std::string> members;
        for (const Change& change : changes.changes) {
            if (!change.block.empty() && change.block == pair.name) {
                blockChanges.push_back(&change);
                members.push_back(change.member);
            }
        }
        // A block that one file lacks counts as different even when no change is listed under its
        // name.
        const bool different = !blockChanges.empty() || pair.before == nullptr || pair.after == nullptr;
        // Both sides share these marks. With no members nothing is marked, while a change whose
        // member is empty touches every member of the block.
        const ChangeMarks marks(std::move(members));
        // The id comes from the pair's position, since names can repeat or be empty and an id must
        // be unique in the page. The name itself goes into data-block.
        html += std::string("<section class=\"pair") + (different ? " changed" : "") + "\" id=\"block-" +
                std::to_string(i) + "\" data-block=\"" + htmlText(pair.name) + "\"><h2>" + blockName(pair.name) +
                "<span class=\"mark\">" + markOf(pair, blockChanges.size()) + "</span></h2>" + changeList(blockChanges) +
                "<div class=\"sides\">" + side(before, pair.before, gridBefore, marks, budget) +
                side(after, pair.after, gridAfter, marks, budget) + "</div></section>\n";
    }
    return html + "</body>\n</html>\n";
}

}  // namespace tessaly
