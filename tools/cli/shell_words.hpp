// SPDX-License-Identifier: LGPL-2.1-or-later
// Words that messages give to be pasted into a shell or into a Python
// program, one function for each way of quoting them.
#ifndef TESSALY_SHELL_WORDS_HPP
#define TESSALY_SHELL_WORDS_HPP

#include <string>

namespace tessaly {

// `word` as one word of a command that can be pasted into an interactive
// bash: as it is when it holds only characters that no shell treats
// specially, else in single quotes (a single quote in it as '\''), so that
// "$", "!", "`" and blanks stay literal.
std::string singleQuotedShellWord(const std::string& word);

// `text` as a Python string literal on one line, in double quotes, escaped
// as the checking library's escapedText() escapes; a byte that is not
// UTF-8 as \udcNN, the character that Python decodes a path's byte to.
std::string pythonStringLiteral(const std::string& text);

}  // namespace tessaly

#endif  // TESSALY_SHELL_WORDS_HPP
