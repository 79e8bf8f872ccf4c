// SPDX-License-Identifier: LGPL-2.1-or-later
// How the tool shows a check's report: a line per finding and a summary line
// per file (their words are the checking library's, report_text.hpp), or the
// JSON array of `check --json`.
#ifndef TESSALY_CHECK_OUTPUT_HPP
#define TESSALY_CHECK_OUTPUT_HPP

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "src/check/report_text.hpp"
#include "src/check/tuning_check.hpp"

namespace tessaly {

// Findings printed per file; the rest are counted in one line.
constexpr std::size_t kPrintedFindings = 100;

// A report with the name of the file as the user gave it.
struct FileReport {
    std::string file;
    Report report;
};

// The first kPrintedFindings findings, a line for the rest, and the summary.
void printReport(const FileReport& file, std::FILE* out);

// The reports as the JSON array that `check --json` prints.
std::string reportsAsJson(const std::vector<FileReport>& reports);

}  // namespace tessaly

#endif  // TESSALY_CHECK_OUTPUT_HPP
