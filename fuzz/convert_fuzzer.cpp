// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzes convert (legacy flat layout into version 2 for bcm2835) with
// arbitrary text.
#include "ovelin_tessaly.hpp"

#include "conversion_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // No bus can be opened as "/dev/i2c--1": the facade holds no module link,
    // which the conversion does not need.
    static Ovelin::OvelinUtils utils(-1);
    checkConversion(data, size, R"({"version":"2","target":"bcm2835","algorithms":)",
                    [](std::string& text) { return utils.convert(text); });
    return 0;
}
