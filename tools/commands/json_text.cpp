// SPDX-License-Identifier: LGPL-2.1-or-later
#include "commands/json_text.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "src/tuning/nesting_guard.hpp"

namespace tessaly {

namespace {

constexpr std::size_t kIndent = 4;
constexpr std::size_t kLineWidth = 100;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks(const std::string& text, std::size_t i) {
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    return i;
}

// Index just past the string that starts with the quotation mark at i.
std::size_t skipString(const std::string& text, std::size_t i) {
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

// Index just past the number or word that starts at i.
std::size_t skipScalar(const std::string& text, std::size_t i) {
    while (i < text.size() && !isBlank(text[i]) && text[i] != ',' && text[i] != ']' &&
           text[i] != '}' && text[i] != ':') {
        ++i;
    }
    return i;
}

// The plain values of the array whose bracket is at i, when it holds no
// object or array; `end` is set past its closing bracket.
bool plainArray(const std::string& text, std::size_t i, std::vector<std::string>& values,
                std::size_t& end) {
    values.clear();
    i = skipBlanks(text, i + 1);
    while (i < text.size() && text[i] != ']') {
        if (text[i] == '{' || text[i] == '[') {
            return false;
        }
        const std::size_t next = text[i] == '"' ? skipString(text, i) : skipScalar(text, i);
        values.push_back(text.substr(i, next - i));
        i = skipBlanks(text, next);
        if (i < text.size() && text[i] == ',') {
            i = skipBlanks(text, i + 1);
        }
    }
    end = i + 1;
    return true;
}

std::size_t columnOf(const std::string& out) {
    const std::size_t newline = out.rfind('\n');
    return newline == std::string::npos ? out.size() : out.size() - newline - 1;
}

// A text that the JSON reader refused on `line`, saying `readerMessage`.
JsonProblem notJson(unsigned long line, const std::string& readerMessage) {
    return JsonProblem{line, "not JSON: " + readerMessage};
}

// The nesting guard that the library applies before each parse, alone: a
// text nested deeper than the library takes, or nothing. Cheap.
std::optional<JsonProblem> nestingProblem(const std::string& text) {
    if (const unsigned long line = Ovelin::tuning::lineBeyondNestingLimit(text)) {
        return JsonProblem{line, "nested " + Ovelin::tuning::beyondNestingLimit()};
    }
    return std::nullopt;
}

}  // namespace

std::string describeProblem(const std::string& file, const JsonProblem& problem) {
    return file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

std::optional<JsonProblem> inspectJson(const std::string& text) {
    if (auto problem = nestingProblem(text)) {
        return problem;
    }
    try {
        boost::property_tree::ptree tree;
        std::istringstream stream(text);
        boost::property_tree::read_json(stream, tree);
    } catch (const boost::property_tree::json_parser_error& e) {
        return notJson(e.line(), e.message());
    }
    return std::nullopt;
}

std::string indentJson(const std::string& text) {
    std::string out;
    std::size_t depth = 0;
    auto newline = [&] {
        out += '\n';
        out.append(depth * kIndent, ' ');
    };
    std::vector<std::string> values;
    std::size_t i = Ovelin::tuning::jsonTextStart(text);
    while (i < text.size()) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '"') {
            const std::size_t next = skipString(text, i);
            out.append(text, i, next - i);
            i = next;
        } else if (c == '{' || c == '[') {
            const std::size_t next = skipBlanks(text, i + 1);
            std::size_t end = 0;
            if (next < text.size() && text[next] == (c == '{' ? '}' : ']')) {
                out += c;
                out += text[next];
                i = next + 1;
            } else if (c == '[' && plainArray(text, i, values, end)) {
                out += '[';
                ++depth;
                for (std::size_t k = 0; k < values.size(); ++k) {
                    if (k == 0 || columnOf(out) + values[k].size() + 2 > kLineWidth) {
                        if (k != 0) {
                            out += ',';
                        }
                        newline();
                    } else {
                        out += ", ";
                    }
                    out += values[k];
                }
                --depth;
                newline();
                out += ']';
                i = end;
            } else {
                out += c;
                ++depth;
                newline();
                ++i;
            }
        } else if (c == '}' || c == ']') {
            --depth;
            newline();
            out += c;
            ++i;
        } else if (c == ',') {
            out += ',';
            newline();
            ++i;
        } else if (c == ':') {
            out += ": ";
            ++i;
        } else {
            const std::size_t next = skipScalar(text, i);
            out.append(text, i, next - i);
            i = std::max(next, i + 1);
        }
    }
    out += '\n';
    return out;
}

}  // namespace tessaly
