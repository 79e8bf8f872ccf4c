// SPDX-License-Identifier: LGPL-2.1-or-later
// Properties shared by the two conversions, for any input text:
// - only the tree library's own errors escape, and they leave the text as it was;
// - a result of 1 leaves the text as it was;
// - a result of 0 gives one compact JSON object with the expected leading
//   members and a final line feed, and converting that again is refused (1)
//   without a change.
#ifndef OVELIN_FUZZ_CONVERSION_CHECKS_HPP
#define OVELIN_FUZZ_CONVERSION_CHECKS_HPP

#include "fuzz_check.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/property_tree/exceptions.hpp>

template <typename Convert>
void checkConversion(const uint8_t* data, std::size_t size, const std::string& expectedStart, Convert convert) {
    const std::string original(reinterpret_cast<const char*>(data), size);
    std::string text = original;
    int result = -1;
    try {
        result = convert(text);
    } catch (const boost::property_tree::ptree_error&) {
        FUZZ_CHECK(text == original);
        return;
    }
    FUZZ_CHECK(result == 0 || result == 1);
    if (result == 1) {
        FUZZ_CHECK(text == original);
        return;
    }
    FUZZ_CHECK(text.compare(0, expectedStart.size(), expectedStart) == 0);
    FUZZ_CHECK(text.back() == '\n');
    FUZZ_CHECK(text.find('\n') == text.size() - 1);

    const std::string converted = text;
    FUZZ_CHECK(convert(text) == 1);
    FUZZ_CHECK(text == converted);
}

#endif  // OVELIN_FUZZ_CONVERSION_CHECKS_HPP
