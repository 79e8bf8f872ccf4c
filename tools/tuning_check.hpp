// SPDX-License-Identifier: LGPL-2.1-or-later
// Whether libcamera's Raspberry Pi pipeline loads a tuning file, and what it
// would silently do otherwise than the author meant.
#ifndef TESSALY_TUNING_CHECK_HPP
#define TESSALY_TUNING_CHECK_HPP

#include <cstdio>
#include <string>
#include <vector>

namespace tessaly {

enum class Severity { Error, Warning, Note };

struct Finding {
    Severity severity;
    unsigned long line;   // 1-based line of the member in the text (0: the whole file)
    std::string path;     // readable JSON path; empty for the whole file
    std::string message;  // what, and what to do
};

struct CheckReport {
    std::string file;     // as the user named it
    std::string target;   // the target checked for: "bcm2835" or "pisp"
    std::vector<Finding> findings;
    bool loads() const;   // no errors
    std::size_t count(Severity severity) const;
};

// Checks a tuning text as libcamera's Raspberry Pi pipeline reads it, for
// `target` ("bcm2835" or "pisp"), or for the file's own target when empty.
CheckReport checkTuningText(const std::string& file, const std::string& text, const std::string& target);

// The finding lines and the summary line, as `check` prints them.
void printCheckReport(const CheckReport& report, std::FILE* out);

// "error", "warning" or "note".
const char* severityName(Severity severity);

// One finding as `check` prints it: `FILE:LINE: error: PATH: message`.
std::string formatFinding(const CheckReport& report, const Finding& finding);

// `FILE: loads on pisp (2 warnings)`, `FILE: does not load on pisp (1 error)`,
// or, for a target that libcamera does not know,
// `FILE: does not load (unknown target "PiSP"; 1 error)`.
std::string formatSummary(const CheckReport& report);

// The reports as the JSON array that `check --json` prints.
std::string reportsAsJson(const std::vector<CheckReport>& reports);

// The default (first) metering, exposure and constraint modes of "rpi.agc"
// that differ between two tuning texts, as warnings on `after`.
std::vector<Finding> defaultModeChanges(const std::string& before, const std::string& after);

}  // namespace tessaly

#endif  // TESSALY_TUNING_CHECK_HPP
