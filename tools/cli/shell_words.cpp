// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli/shell_words.hpp"

namespace tessaly {

std::string singleQuotedShellWord(const std::string& word) {
    // An empty word needs quotes as well: left bare, it would vanish from the command instead of
    // being an empty argument.
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                "0123456789_./:=+,@%-") == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (const char c : word) {
        // For example, it's becomes 'it'\''s': close the quotes, add an escaped quote, open them
        // again.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace tessaly
