// SPDX-License-Identifier: LGPL-2.1-or-later
// Fuzzes convertPISP (version 2 for bcm2835 into the pisp layout) with
// arbitrary text.
#include "ovelin_tessaly.hpp"

#include "conversion_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    checkConversion(data, size, R"({"version":"2","target":"pisp","algorithms":[)",
                    [](std::string& text) { return Ovelin::OvelinUtils::convertPISP(text); });
    return 0;
}
