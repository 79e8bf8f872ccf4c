// SPDX-License-Identifier: LGPL-2.1-or-later
// The "rpi.agc" block for the pisp target: its metering modes replaced by
// the template's channel-0 metering modes, whose weights fill the 15 x 15
// grid that the pisp pipeline requires.
#ifndef OVELIN_TUNING_AGC_CONVERSION_HPP
#define OVELIN_TUNING_AGC_CONVERSION_HPP

#include "tuning/tuning_tree.hpp"

namespace Ovelin {
namespace tuning {

// Converts the "rpi.agc" blocks of one conversion. The template's metering
// modes are looked up at the first block, and moved rather than copied into
// the first place that takes them, so the template tree must belong to the
// conversion and outlive this object.
class AgcConversion {
public:
    explicit AgcConversion(ptree& templateTree);
    AgcConversion(const AgcConversion&) = delete;
    AgcConversion& operator=(const AgcConversion&) = delete;

    // Rewrites the block in place: every "metering_modes" member, both those
    // of the block and those standing directly in an element of its
    // "channels" (the multi-channel layout), takes the template's modes at
    // its own position; everything else stays; a bare value becomes an
    // empty block. Returns false, leaving the block alone, when the template
    // has no "rpi.agc" member. Throws ptree_bad_path when the template's
    // "rpi.agc" has no "channels", or a channel met before the match has no
    // "comment".
    bool convert(ptree& block);

private:
    void findTemplateModes();
    void placeModes(ptree& slot);

    ptree& template_;
    bool looked_up_ = false;
    bool template_has_agc_ = false;
    ptree* unplaced_ = nullptr;       // the template's own node, until first placed
    const ptree* placed_ = nullptr;   // what later places copy
    const ptree no_modes_;            // the modes when no channel matches
};

}  // namespace tuning
}  // namespace Ovelin

#endif  // OVELIN_TUNING_AGC_CONVERSION_HPP
