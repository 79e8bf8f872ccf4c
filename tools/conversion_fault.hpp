// SPDX-License-Identifier: LGPL-2.1-or-later
// Why the library refused to convert a tuning file to pisp, told in the
// file's own terms: the member at fault, with its line and path, and what to
// do about it.
#ifndef TESSALY_CONVERSION_FAULT_HPP
#define TESSALY_CONVERSION_FAULT_HPP

#include <optional>
#include <string>

#include <boost/property_tree/exceptions.hpp>

#include "tuning_check.hpp"

namespace tessaly {

// The fault in `text` (a legacy or vc4 tuning text, as the user gave it)
// that made the pisp conversion throw `error`, or nothing when none is found
// that explains it.
std::optional<Finding> conversionFault(const std::string& text, const boost::property_tree::ptree_error& error);

}  // namespace tessaly

#endif  // TESSALY_CONVERSION_FAULT_HPP
