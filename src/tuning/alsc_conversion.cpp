// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tuning/alsc_conversion.hpp"

#include <cstddef>
#include <string>

#include <boost/property_tree/exceptions.hpp>

#include "ovelin_tessaly.hpp"
#include "tuning/conversion_place.hpp"
#include "tuning/grid_sizes.hpp"

namespace Ovelin {
namespace tuning {

namespace {

// Rewrites a block's lens-shading tables in place, from the vc4 grid to the pisp grid. Each table
// passes through values_: readGrid fills and checks it, and resampleInto must follow before the
// next readGrid overwrites it. An exception can leave the block partly rewritten.
constexpr int kVc4Width = kVc4Grid.alscWidth;
constexpr int kVc4Height = kVc4Grid.alscHeight;
constexpr std::size_t kVc4Values = kVc4Grid.alscValues();
constexpr int kPispWidth = kPispGrid.alscWidth;
constexpr int kPispHeight = kPispGrid.alscHeight;

bool isCalibrations(const std::string& key) {
    return key == "calibrations_Cr" || key == "calibrations_Cb";
}

}  // namespace

void AlscConversion::convert(ptree& block) {
    block.data().clear();
    for (ptree::value_type& member : block) {
        if (isCalibrations(member.first)) {
            // Built aside and swapped in once complete, so members of a calibration other than
            // "ct" and "table" are dropped.
            ptree calibrations;
            std::size_t index = 0;
            for (ptree::value_type& element : member.second) {
                // A missing "ct" or "table" is placed at the calibration.
                atPlace({PlaceStep::member(member.first), PlaceStep::element(index++)}, [&] {
                    ptree& ct = element.second.get_child("ct");
                    const ptree& table = element.second.get_child("table");
                    // Places nest from the inside out: a bad sixth value in the first calibration
                    // is reported as "calibrations_Cr", 0, "table", 5.
                    atPlace({PlaceStep::member("table")}, [&] { readGrid(table, "table"); });
                    ptree& calibration = appendChild(calibrations, std::string());
                    // "ct" is moved out of the old calibration, which is discarded anyway.
                    appendChild(calibration, "ct").swap(ct);
                    resampleInto(appendChild(calibration, "table"));
                });
            }
            member.second.swap(calibrations);
        } else if (member.first == "luminance_lut") {
            atPlace({PlaceStep::member(member.first)}, [&] { readGrid(member.second, "luminance_lut"); });
            ptree lut;
            resampleInto(lut);
            member.second.swap(lut);
        }
    }
}

void AlscConversion::readGrid(const ptree& table, const char* member) {
    values_.clear();
    values_.reserve(table.size());
    for (const ptree::value_type& element : table) {
        // Each value read adds one entry, so the size so far is the index of the element being
        // read. Elements past the grid are read too, and a bad one there still throws.
        atPlace({PlaceStep::element(values_.size())}, [&] { values_.push_back(numbers_.read(element.second)); });
    }
    // Values past the grid are ignored; too few cannot fill it.
    if (values_.size() < kVc4Values) {
        BOOST_PROPERTY_TREE_THROW(boost::property_tree::ptree_bad_data(
            std::string("\"") + member + "\" holds " + std::to_string(values_.size()) +
                " values, fewer than the " + std::to_string(kVc4Values) + " of a " +
                std::to_string(kVc4Width) + " x " + std::to_string(kVc4Height) + " grid",
            values_.size()));
    }
}

// Passes a bare pointer without a length, relying on readGrid having ensured at least 16 x 12 =
// 192 values.
void AlscConversion::resampleInto(ptree& target) const {
    resampleTable(target, kPispWidth, kPispHeight, values_.data(), kVc4Width, kVc4Height);
}

}  // namespace tuning
}  // namespace Ovelin
