// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzes the show library: the input is two texts, split at its first NUL
// byte (without one, the text beside itself). Properties of the page of the
// first text, and of the page of the two side by side where both read:
//  - it is valid UTF-8 without a control character but the line end;
//  - it holds no script, and links only within itself;
//  - it is whole: every picture closed, the document ended.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "src/diff/tuning_diff.hpp"
#include "src/show/tuning_page.hpp"

namespace {

std::size_t countOf(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

void checkPage(const std::string& page) {
    FUZZ_CHECK(validUtf8(page));
    for (const char c : page) {
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
    }
    FUZZ_CHECK(page.find("<script") == std::string::npos);
    FUZZ_CHECK(countOf(page, "href=\"") == countOf(page, "href=\"#"));
    FUZZ_CHECK(countOf(page, "<svg ") == countOf(page, "</svg>"));
    FUZZ_CHECK(countOf(page, "<section ") == countOf(page, "</section>"));
    FUZZ_CHECK(page.size() >= 8 && page.compare(page.size() - 8, 8, "</html>\n") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const Document first(input.substr(0, split));
    const Report firstReport = check(first);
    const std::string firstName = "first";
    checkPage(tuningPage(firstName, first, firstReport));

    const Document second(split == std::string::npos ? input : input.substr(split + 1));
    if (!readFaults(first).empty() || !readFaults(second).empty()) {
        return 0;
    }
    const Report secondReport = check(second);
    const std::string secondName = "second";
    checkPage(comparisonPage({firstName, first, firstReport}, {secondName, second, secondReport}, diff(first, second)));
    return 0;
}
