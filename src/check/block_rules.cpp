// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/block_rules.hpp"

#include <string>

#include "src/check/targets.hpp"
#include "src/check/value_readers.hpp"

namespace tessaly {

// Finds the faults that show only when two created blocks are looked at together, and reports them
// as findings that still let the file load. checkBetweenBlocks() runs two passes over one list:
// order() goes through the table built here once and compares positions, and hdrChannels()
// compares channel numbers with what "rpi.agc" offers. Both look blocks up through createdBlock(),
// whose pointers lead into the caller's vector, so that vector must keep file order and stay
// unchanged during the check.
const std::vector<BlockNeed>& blockNeeds() {
    static const std::vector<BlockNeed> needs = {
        {"rpi.denoise", "rpi.noise", nullptr, "no noise profile found", "a built-in noise profile",
         "no noise profile and uses the built-in one"},
        {"rpi.sdn", "rpi.noise", nullptr, "no noise profile found", "a built-in noise profile",
         "no noise profile and uses the built-in one"},
        {"rpi.ccm", "rpi.awb", nullptr, "no colour temperature found", "4000 K", "no colour temperature and uses 4000 K"},
        {"rpi.ccm", "rpi.lux", kTargetVc4, "no lux value found", "400 lux", "no lux value and uses 400 lux"},
        {"rpi.geq", "rpi.lux", kTargetVc4, "no lux data found", "400 lux", "no lux value and uses 400 lux"},
        {"rpi.hdr", "rpi.alsc", nullptr, "No ALSC status", "no spatial gain", "no ALSC status and applies no spatial gain"},
    };
    return needs;
}

namespace {

void order(const std::vector<CreatedBlock>& blocks, Findings& out) {
    for (const BlockNeed& needs : blockNeeds()) {
        // Both pointers lead into the same vector, so comparing them compares places in the file.
        // With "rpi.ccm" at index 0 and "rpi.awb" at index 2, `earlier < block` is false and the
        // pair is reported. A pair with either block absent is skipped, so a missing block is not
        // reported here.
        const CreatedBlock* block = createdBlock(blocks, needs.block);
        const CreatedBlock* earlier = createdBlock(blocks, needs.earlier);
        if (block == nullptr || earlier == nullptr || earlier < block ||
            (needs.target != nullptr && out.target() != needs.target)) {
            continue;
        }
        out.add(Reaction::Loads, *block->node, *block->node, block->path,
                std::string("\"") + needs.block + "\" before \"" + needs.earlier + "\"",
                std::string("libcamera runs the blocks in the order of the file, so at every frame it logs \"") +
                    needs.says + "\" and uses " + needs.instead + "; move \"" + needs.earlier + "\" before it");
    }
}

// The channels of the AGC: those of "channels", or the block itself.
std::size_t agcChannels(const Node& agc) {
    // An AGC without "channels" counts as one channel, so that only channel 0 passes in
    // hdrChannels().
    return agc.has("channels") ? entriesOf(agc["channels"]).size() : 1;
}

void hdrChannels(const std::vector<CreatedBlock>& blocks, Findings& out) {
    const CreatedBlock* hdr = createdBlock(blocks, "rpi.hdr");
    const CreatedBlock* agc = createdBlock(blocks, "rpi.agc");
    if (hdr == nullptr || agc == nullptr) {
        return;
    }
    const std::size_t channels = agcChannels(*agc->node);
    const std::vector<Node>& modes = entriesOf(*hdr->node);
    // Indexed, because entryPath() needs the mode's position to name it in the finding.
    for (std::size_t m = 0; m < modes.size(); ++m) {
        const Node& cadence = modes[m]["cadence"];
        if (!readAs(Reader::RealUintList, cadence).ok) {
            continue;  // the mode's rules say why
        }
        const std::vector<Node>& entries = entriesOf(cadence);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const double channel = readAs(Reader::Uint32, entries[i]).number;
            // Channels count from 0: with one channel, a cadence of [0, 1] passes at 0 and is
            // reported at element 1.
            if (channel < static_cast<double>(channels)) {
                continue;
            }
            // Converted to an integer first, since std::to_string() of a double would print
            // "1.000000".
            const std::string number = std::to_string(static_cast<unsigned long>(channel));
            out.add(Reaction::Loads, entries[i], cadence,
                    entryPath(hdr->path, *hdr->node, m).member("cadence").element(i),
                    "channel " + number + ", where \"rpi.agc\" has " + std::to_string(channels) +
                        (channels == 1 ? " channel" : " channels"),
                    "when a program selects the mode, libcamera logs \"AGC channel " + number +
                        " not available\" and the AGC keeps the channels it had; give \"rpi.agc\" the channels, or "
                        "name one below " + std::to_string(channels));
            // One finding per mode is enough; later entries of the same cadence are not looked at.
            break;
        }
    }
}

}  // namespace

const CreatedBlock* createdBlock(const std::vector<CreatedBlock>& blocks, std::string_view name) {
    for (const CreatedBlock& block : blocks) {
        if (block.name == name) {
            return &block;
        }
    }
    return nullptr;
}

void checkBetweenBlocks(const std::vector<CreatedBlock>& blocks, Findings& findings) {
    order(blocks, findings);
    hdrChannels(blocks, findings);
}

}  // namespace tessaly
