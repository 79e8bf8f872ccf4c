// SPDX-License-Identifier: LGPL-2.1-or-later
// The "rpi.alsc" block for the pisp target: lens-shading tables resampled
// from the 16 x 12 grid of the vc4 target to the 32 x 32 grid of pisp.
#ifndef OVELIN_TUNING_ALSC_CONVERSION_HPP
#define OVELIN_TUNING_ALSC_CONVERSION_HPP

#include <vector>

#include "tuning/tuning_tree.hpp"

namespace Ovelin {
namespace tuning {

// Converts "rpi.alsc" blocks one after the other, reusing its number reader
// and value buffer.
class AlscConversion {
public:
    // Rewrites the block in place: each calibration of "calibrations_Cr" and
    // "calibrations_Cb" becomes "ct" and the resampled "table", in that
    // order; "luminance_lut" is resampled; other members stay as they are; a
    // bare value becomes an empty block. Throws ptree_bad_path for a
    // calibration without "ct" or "table", and ptree_bad_data for a table
    // element that is no number or a table of fewer than 192 values; each
    // carries its place within the block (conversion_place.hpp).
    void convert(ptree& block);

private:
    // Reads every element of `table` into values_ and checks that they fill
    // the input grid; `member` names the table in the error.
    void readGrid(const ptree& table, const char* member);
    void resampleInto(ptree& target) const;

    NumberReader numbers_;
    std::vector<double> values_;
};

}  // namespace tuning
}  // namespace Ovelin

#endif  // OVELIN_TUNING_ALSC_CONVERSION_HPP
