// SPDX-License-Identifier: LGPL-2.1-or-later
// Text from a tuning file made safe to print: whatever bytes a file holds,
// what the tool shows of them is valid UTF-8 without control characters.
#ifndef TESSALY_CHECK_SAFE_TEXT_HPP
#define TESSALY_CHECK_SAFE_TEXT_HPP

#include <cstddef>
#include <string>
#include <string_view>

namespace tessaly {

// The length of the valid UTF-8 sequence at `at` (1 to 4 bytes), or 0 when
// the byte there starts none.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// A control character, here: the C0 and C1 controls, DEL, U+2028 and
// U+2029, and the marks that reorder text (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069).

// `text` with control characters written as \n, \t, \r, \xNN (below
// U+0080) or \uNNNN, backslashes as \\, quotation marks as \", and bytes
// that are not UTF-8 as \xNN.
std::string escapedText(std::string_view text);

// `text` with control characters and bytes that are not UTF-8 written as
// \xNN or \uNNNN, as above, and nothing else changed: for file names in
// messages.
std::string printableText(std::string_view text);

// `text` as a JSON string, quoted, which libyaml reads back as `text` too:
// control characters (as above), the byte-order mark, U+FFFE and U+FFFF
// are escaped (\u001f), and bytes that are not UTF-8 become U+FFFD.
std::string quotedJson(std::string_view text);

// `text` for HTML, in an element or an attribute's quotation marks: &, <, >,
// " and ' as character references, control characters (C1 ones too) and
// bytes that are not UTF-8 as \xNN, a byte each.
std::string htmlText(std::string_view text);

}  // namespace tessaly

#endif  // TESSALY_CHECK_SAFE_TEXT_HPP
