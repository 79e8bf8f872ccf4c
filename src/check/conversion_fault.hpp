// SPDX-License-Identifier: LGPL-2.1-or-later
// Why the library refused to convert a tuning file to pisp, told in the
// file's own terms: the member at fault, with its line and path, and what to
// do about it.
#ifndef TESSALY_CHECK_CONVERSION_FAULT_HPP
#define TESSALY_CHECK_CONVERSION_FAULT_HPP

#include <optional>
#include <string>

#include <boost/property_tree/exceptions.hpp>

#include "src/check/path.hpp"

namespace tessaly {

class Document;
struct Finding;

// The fault in `document` (a legacy or vc4 tuning text, as the user gave
// it) that made the pisp conversion throw `error`, or nothing when none is
// found that explains it.
std::optional<Finding> conversionFault(const Document& document, const boost::property_tree::ptree_error& error);

// A lens-shading table of `document` (legacy or vc4) longer than the vc4
// grid, which the pisp conversion would resample from its first values
// alone; or nothing. (A shorter one makes the conversion throw.)
std::optional<Finding> alscSizeFault(const Document& document);

}  // namespace tessaly

#endif  // TESSALY_CHECK_CONVERSION_FAULT_HPP
