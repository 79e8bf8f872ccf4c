// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli/report.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace tessaly {

// Goes straight to standard error, so a StatusLine that is still drawing must be finished first,
// or the two would mix on one line.
void say(const std::string& message) {
    std::fprintf(stderr, "tessaly: %s\n", message.c_str());
}

void sayHints(const std::vector<std::string>& hints) {
    for (const std::string& hint : hints) {
        std::fprintf(stderr, "  %s\n", hint.c_str());
    }
}

bool confirmed(const std::string& question) {
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    char answer[64];
    // At most 63 characters are taken; the rest of a longer line stays in standard input.
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        std::fputc('\n', stderr);
        return false;
    }
    std::string word(answer);
    // A line of blanks alone gives npos, and npos + 1 wraps to 0, so the erase empties the word
    // and the answer is a no.
    word.erase(word.find_last_not_of(" \t\r\n") + 1);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    return word == "y" || word == "yes";
}

std::string errnoText(int error) {
    return std::strerror(error);
}

}  // namespace tessaly
