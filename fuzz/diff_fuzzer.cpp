// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzes the diff library: the input is two texts, split at its first NUL
// byte (without one, the text against itself). Properties:
//  - a text that libcamera reads is the same as itself, with no note;
//  - two texts differ as many times one way as the other;
//  - the lines and the JSON of a diff are valid UTF-8, the JSON strict.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "src/check/json_scan.hpp"
#include "src/diff/diff_text.hpp"
#include "src/diff/tuning_diff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const Document first(input.substr(0, split));
    const Document second(split == std::string::npos ? input : input.substr(split + 1));
    if (!readFaults(first).empty() || !readFaults(second).empty()) {
        return 0;
    }
    const Diff itself = diff(first, first);
    FUZZ_CHECK(itself.same() && itself.notes.empty());

    const Diff forth = diff(first, second);
    const Diff back = diff(second, first);
    FUZZ_CHECK(forth.count == back.count);
    for (const std::string& line : diffLines(forth, kShownChanges)) {
        FUZZ_CHECK(validUtf8(line));
    }
    const std::string json = diffJson(forth, "first", "second");
    FUZZ_CHECK(validUtf8(json));
    const JsonScan scan = scanJson(json);
    FUZZ_CHECK(!scan.fault);
    FUZZ_CHECK(scan.trailingCommas.empty());
    return 0;
}
