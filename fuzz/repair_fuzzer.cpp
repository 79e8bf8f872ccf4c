// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzes the repair of trailing commas with arbitrary text. Properties:
//  - it removes the commas that the scan records, at their offsets and on
//    their lines, and changes nothing else;
//  - when the scan found no fault, the result has no trailing comma and no
//    fault; otherwise it has the same fault on the same line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "src/check/json_scan.hpp"
#include "src/tuning/nesting_guard.hpp"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const JsonScan scan = scanJson(text);
    const RepairedText repaired = removeTrailingCommas(text);
    const auto& commas = scan.trailingCommas;

    FUZZ_CHECK(repaired.lines.size() == commas.size());
    FUZZ_CHECK(repaired.text.size() + commas.size() == text.size());
    // Walk the input: each recorded comma is skipped, every other byte is
    // the next byte of the output. Lines count from where the library's
    // reader starts, past a byte-order mark, as libyaml counts them: LF, CR
    // and CR LF once, and in a string also NEL, LS and PS.
    const std::size_t start = Ovelin::tuning::jsonTextStart(text.substr(0, 3));
    const auto startsWith = [&](std::size_t at, std::string_view what) {
        return text.compare(at, what.size(), what) == 0;
    };
    std::size_t out = 0;
    std::size_t next = 0;
    std::uint32_t line = 1;
    bool inString = false;
    bool escaped = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (next < commas.size() && commas[next].offset == at) {
            FUZZ_CHECK(text[at] == ',');
            FUZZ_CHECK(commas[next].line == line);
            FUZZ_CHECK(repaired.lines[next] == line);
            ++next;
        } else {
            FUZZ_CHECK(repaired.text[out] == text[at]);
            ++out;
        }
        const char c = text[at];
        if (at >= start) {
            const bool lone = c == '\r' && !startsWith(at + 1, "\n");
            const bool inStringBreak =
                inString && (startsWith(at, "\xC2\x85") || startsWith(at, "\xE2\x80\xA8") ||
                             startsWith(at, "\xE2\x80\xA9"));
            line += c == '\n' || lone || inStringBreak ? 1 : 0;
        }
        if (escaped) {
            escaped = false;
        } else if (inString && c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = !inString;
        }
    }
    FUZZ_CHECK(next == commas.size());  // the offsets rise and are in the text

    const JsonScan rescan = scanJson(repaired.text);
    FUZZ_CHECK(rescan.trailingCommas.empty());
    FUZZ_CHECK(rescan.fault.has_value() == scan.fault.has_value());
    if (scan.fault) {
        FUZZ_CHECK(rescan.fault->line == scan.fault->line);
        FUZZ_CHECK(rescan.fault->problem == scan.fault->problem);
    }
    return 0;
}
