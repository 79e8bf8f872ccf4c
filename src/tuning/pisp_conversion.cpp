// SPDX-License-Identifier: LGPL-2.1-or-later
// convertPISP: a vc4 tuning text into a pisp one.
#include "ovelin_tessaly.hpp"

#include <string>

#include "tuning/agc_conversion.hpp"
#include "tuning/alsc_conversion.hpp"
#include "tuning/conversion_place.hpp"
#include "tuning/tuning_tree.hpp"
#include "tuning/algorithm_list.hpp"

namespace Ovelin {

namespace {

// vc4 blocks that the pisp target replaces (or does without).
bool isDroppedBlock(const std::string& key) {
    return key == "rpi.dpc" || key == "rpi.denoise" || key == "rpi.sdn";
}

// Blocks that the output takes from the template instead.
bool isTemplateBlock(const std::string& key) {
    return key == "rpi.dpc" || key == "rpi.denoise";
}

}  // namespace

int OvelinUtils::convertPISP(std::string& text) {
    using tuning::ptree;

    if (text.empty()) {
        return 1;
    }
    // The template is parsed afresh at each call, before the input.
    ptree templateTree;
    tuning::parseTuningText(json_template, templateTree);
    ptree input;
    tuning::parseTuningText(text, input);
    if (input.get_child("target").data() == "pisp") {
        return 1;
    }
    ptree* entries = nullptr;
    tuning::atPlace({}, [&] { entries = &input.get_child("algorithms"); });

    // Both trees belong to this call, so blocks are moved into the output,
    // not copied. Every key of an entry becomes an entry of its own.
    ptree output;
    ptree& algorithms = tuning::startAlgorithmList(output, "pisp");
    tuning::AlscConversion alsc;
    tuning::AgcConversion agc(templateTree);
    std::size_t index = 0;
    for (ptree::value_type& entry : *entries) {
        const std::size_t entryIndex = index++;
        for (ptree::value_type& member : entry.second) {
            const std::string& key = member.first;
            if (isDroppedBlock(key)) {
                continue;
            }
            if (key == "rpi.alsc") {
                tuning::atPlace({tuning::PlaceStep::member("algorithms"), tuning::PlaceStep::element(entryIndex),
                                 tuning::PlaceStep::member(key)},
                                [&] { alsc.convert(member.second); });
            } else if (key == "rpi.agc" && !agc.convert(member.second)) {
                // A template without "rpi.agc" leaves an entry without key.
                tuning::appendChild(algorithms, std::string());
                continue;
            }
            tuning::appendEntry(algorithms, key).swap(member.second);
        }
    }
    for (ptree::value_type& member : templateTree) {
        if (isTemplateBlock(member.first)) {
            tuning::appendEntry(algorithms, member.first).swap(member.second);
        }
    }

    text = tuning::printTuningTree(output);
    return 0;
}

}  // namespace Ovelin
