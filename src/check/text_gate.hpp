// SPDX-License-Identifier: LGPL-2.1-or-later
// The gate before the library's conversions and before a text is stored or
// read as a tuning file: a text is taken as it is only when it is strict
// JSON (no trailing comma, nothing that the library's reader refuses) and
// repeats no key within one object (libcamera refuses such a file). The
// refusal is data; each front end adds what to do in its own terms.
#ifndef TESSALY_CHECK_TEXT_GATE_HPP
#define TESSALY_CHECK_TEXT_GATE_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/check/tuning_check.hpp"

namespace tessaly {

struct TextRefusal {
    enum class Kind {
        TrailingCommas,  // libcamera reads them, the library does not
        TooDeep,         // nested deeper than the library reads
        NotJson,         // the library's reader refuses the text
        RepeatedKeys,    // libcamera refuses the file
    };
    Kind kind = Kind::NotJson;
    std::string message;                 // the refusal, naming the text as the caller named it
    std::vector<std::uint32_t> lines;    // TrailingCommas: the line of each comma
    std::vector<Finding> repeatedKeys;   // RepeatedKeys: one error per repeated key
};

// Why `document`, named `name` in the message, is not taken as it is; or
// nothing. The first of the kinds above that applies decides.
std::optional<TextRefusal> textRefusal(const Document& document, const std::string& name);

}  // namespace tessaly

#endif  // TESSALY_CHECK_TEXT_GATE_HPP
