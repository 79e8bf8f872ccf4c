// SPDX-License-Identifier: LGPL-2.1-or-later
// Words of the commands that messages give to be pasted into a shell, one
// function for each way of quoting them.
#ifndef TESSALY_SHELL_WORDS_HPP
#define TESSALY_SHELL_WORDS_HPP

#include <string>

namespace tessaly {

// `word` as one word of a command that can be pasted into an interactive
// bash: as it is when it holds only characters that no shell treats
// specially, else in single quotes (a single quote in it as '\''), so that
// "$", "!", "`" and blanks stay literal.
std::string singleQuotedShellWord(const std::string& word);

}  // namespace tessaly

#endif  // TESSALY_SHELL_WORDS_HPP
