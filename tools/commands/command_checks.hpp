// SPDX-License-Identifier: LGPL-2.1-or-later
// The checks that convert, write and export run on the texts they are given
// and produce: --repair, the refusal of repeated keys and of text that is
// not JSON, and libcamera's view of the result. Each text is read once, into
// a Document that the later steps share.
#ifndef TESSALY_COMMAND_CHECKS_HPP
#define TESSALY_COMMAND_CHECKS_HPP

#include <memory>
#include <string>

#include "src/check/tuning_check.hpp"

namespace tessaly {

// The text that a command goes on with, read. With `repair`, trailing commas
// are removed and the lines are named; without it, a trailing comma is a
// Failure that names its line and suggests --repair. A text that is no JSON
// is a Failure naming the line. Repeated keys are a Failure naming both
// lines unless `force`, and are then only shown.
std::unique_ptr<Document> prepareTuningText(const std::string& shownName, std::string raw, bool repair, bool force);

// After a conversion into `layout` ("vc4" or "pisp"): shows what libcamera
// would say of `converted`, written to `outputPath` (standard output when it
// is empty or "-"), and each default AGC mode that differs from `original`,
// as warnings.
void reportConversionChecks(const Document& original, const Document& converted, const std::string& layout,
                            const std::string& outputPath);

// Before a write: shows the findings on the text for the target that it
// names. A text that would not load is a Failure unless `force`. Returns the
// check's summary for the write's summary lines.
std::string checkBeforeWrite(const std::string& shownName, const Document& document, bool force);

}  // namespace tessaly

#endif  // TESSALY_COMMAND_CHECKS_HPP
