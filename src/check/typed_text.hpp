// SPDX-License-Identifier: LGPL-2.1-or-later
// A tuning text written as libcamera's own files are: a value that libcamera
// reads as a number is a JSON number, one it reads as a boolean a JSON
// boolean, other text stays a string, and the layout is theirs. Only the
// quoting and the blanks change, so libcamera reads the same tree.
#ifndef TESSALY_CHECK_TYPED_TEXT_HPP
#define TESSALY_CHECK_TYPED_TEXT_HPP

#include <string>
#include <string_view>

#include "src/check/tuning_check.hpp"

namespace tessaly {

// The tree of `document` as typed JSON. The rules decide how libcamera reads
// a member; a member that no rule names is typed by its look. A scalar's
// text is kept exactly ("1.0" stays 1.0); one that is no JSON number literal,
// or that overflows a double ("1e400"), stays a string, and so does a
// boolean that is not exactly true or false. Throws std::invalid_argument
// for a text that libcamera cannot read.
std::string typedText(const Document& document);

// The same for a text that is typed once.
std::string typedText(std::string_view text);

// The typed text of `text`, with what reading it gives: `text` is read once
// (libyaml), and its tree, each node given its place in the typed text, is
// the typed text's, as reading that would make it. Throws as typedText.
Document typedDocument(std::string_view text);

}  // namespace tessaly

#endif  // TESSALY_CHECK_TYPED_TEXT_HPP
