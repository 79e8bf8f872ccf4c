// SPDX-License-Identifier: LGPL-2.1-or-later
// The tuning text that convert, export, template and read --pretty hand
// out: typed as libcamera's own files are, or with --library-text the
// library's own bytes.
#ifndef TESSALY_TUNING_OUTPUT_HPP
#define TESSALY_TUNING_OUTPUT_HPP

#include <string>

#include "cli/command_line.hpp"
#include "src/check/tuning_check.hpp"

namespace tessaly {

// --library-text, as each of these commands lists it.
OptionSpec libraryTextOption();

// --pretty, which indents the library's text; the typed text is indented
// already.
OptionSpec prettyOption();

// The text handed out for the library's `text`: typed, or with
// --library-text the text itself, indented with --pretty. `what` names the
// text in a step that runs out of memory.
std::string handedOutText(const std::string& text, const ParsedArgs& args, const std::string& what);

// The same text, read as libcamera reads it, for the check of what is
// handed out. The typed text is not read again: its tree is the one of
// `text`, given the places of the typed text.
Document handedOutDocument(const std::string& text, const ParsedArgs& args, const std::string& what);

}  // namespace tessaly

#endif  // TESSALY_TUNING_OUTPUT_HPP
