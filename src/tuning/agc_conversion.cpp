// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tuning/agc_conversion.hpp"

#include <string>

namespace Ovelin {
namespace tuning {

AgcConversion::AgcConversion(ptree& templateTree) : template_(templateTree) {}

bool AgcConversion::convert(ptree& block) {
    if (!looked_up_) {
        findTemplateModes();
    }
    if (!template_has_agc_) {
        return false;
    }
    block.data().clear();
    for (ptree::value_type& member : block) {
        if (member.first == "metering_modes") {
            placeModes(member.second);
        } else if (member.first == "channels") {
            for (ptree::value_type& channel : member.second) {
                for (ptree::value_type& channelMember : channel.second) {
                    if (channelMember.first == "metering_modes") {
                        placeModes(channelMember.second);
                    }
                }
            }
        }
    }
    return true;
}

void AgcConversion::findTemplateModes() {
    ptree* agc = nullptr;
    for (ptree::value_type& member : template_) {
        if (member.first == "rpi.agc") {
            agc = &member.second;
            break;
        }
    }
    if (agc != nullptr) {
        placed_ = &no_modes_;
        for (ptree::value_type& channel : agc->get_child("channels")) {
            if (channel.second.get_child("comment").data() == "Channel 0 is normal AGC") {
                unplaced_ = &channel.second.get_child("metering_modes");
                break;
            }
        }
    }
    template_has_agc_ = agc != nullptr;
    looked_up_ = true;
}

void AgcConversion::placeModes(ptree& slot) {
    if (unplaced_ != nullptr) {
        // A child keeps its address while it stays in its tree, and moving
        // a block into the output swaps only the block's own node, so the
        // placed modes stay where placed_ points for the whole conversion.
        slot.swap(*unplaced_);
        unplaced_ = nullptr;
        placed_ = &slot;
    } else {
        slot = *placed_;
    }
}

}  // namespace tuning
}  // namespace Ovelin
