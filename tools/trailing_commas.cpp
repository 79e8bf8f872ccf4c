// SPDX-License-Identifier: LGPL-2.1-or-later
#include "trailing_commas.hpp"

#include <algorithm>
#include <iterator>

namespace tessaly {

RepairedText removeTrailingCommas(const std::string& text) {
    RepairedText result;
    result.text.reserve(text.size());
    unsigned long line = 1;
    bool inString = false;
    std::size_t comma = std::string::npos;  // in result.text, a comma that may be trailing
    unsigned long commaLine = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        }
        if (inString) {
            // An escape is copied as a pair, so the quote in \" does not end the string.
            if (c == '\\' && i + 1 < text.size()) {
                result.text += c;
                ++i;
                result.text += text[i];
                continue;
            }
            // A line feed also ends a string, so an unclosed quote affects only its own line.
            inString = c != '"' && c != '\n';
        } else if (c == '"') {
            inString = true;
            comma = std::string::npos;
        } else if ((c == ']' || c == '}') && comma != std::string::npos) {
            // Only blanks can have followed the remembered comma, so "[1, 2, ]" becomes "[1, 2 ]"
            // with its spacing kept.
            result.text.erase(comma, 1);
            result.lines.push_back(commaLine);
            comma = std::string::npos;
        } else if (c == ',') {
            // The comma is appended at the end of this pass, so the present size is the index it
            // will have. In "[1,,]" the second comma replaces the first and is the only one
            // removed.
            comma = result.text.size();
            commaLine = line;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            comma = std::string::npos;
        }
        result.text += c;
    }
    return result;
}

std::string describeRepair(const RepairedText& repaired) {
    return repaired.lines.empty() ? std::string() : "removed the trailing commas on " + linesPhrase(repaired.lines);
}

std::string linesPhrase(const std::vector<unsigned long>& lines) {
    std::vector<unsigned long> once;
    std::unique_copy(lines.begin(), lines.end(), std::back_inserter(once));
    std::string out = once.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < once.size(); ++i) {
        if (i != 0) {
            out += i + 1 == once.size() ? " and " : ", ";
        }
        out += std::to_string(once[i]);
    }
    return out;
}

}  // namespace tessaly
