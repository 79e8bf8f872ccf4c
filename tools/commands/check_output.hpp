// SPDX-License-Identifier: LGPL-2.1-or-later
// How the tool shows a check's report: a line per finding, a summary line
// per file, or the JSON array of `check --json`.
#ifndef TESSALY_CHECK_OUTPUT_HPP
#define TESSALY_CHECK_OUTPUT_HPP

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "tuning_check.hpp"

namespace tessaly {

// Findings printed per file; the rest are counted in one line.
constexpr std::size_t kPrintedFindings = 100;

// A report with the name of the file as the user gave it.
struct FileReport {
    std::string file;
    Report report;
};

// One finding: `FILE:LINE: error: PATH: message`.
std::string formatFinding(const std::string& file, const Finding& finding);

// `FILE: loads on pisp (2 warnings)`, `FILE: does not load on pisp (1 error)`,
// or, for a target that libcamera does not know,
// `FILE: does not load (unknown target "PiSP"; 1 error)`.
std::string formatSummary(const std::string& file, const Report& report);

// The first kPrintedFindings findings, a line for the rest, and the summary.
void printReport(const FileReport& report, std::FILE* out);

// The reports as the JSON array that `check --json` prints.
std::string reportsAsJson(const std::vector<FileReport>& reports);

}  // namespace tessaly

#endif  // TESSALY_CHECK_OUTPUT_HPP
