// SPDX-License-Identifier: LGPL-2.1-or-later
#include "json_scan.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "safe_text.hpp"
#include "tuning/nesting_guard.hpp"

namespace tessaly {

namespace {

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    JsonScan run() {
        at_ = Ovelin::tuning::jsonTextStart(std::string(text_.substr(0, 3)));
        lineStart_ = at_;
        blanks();
        if (at_ >= text_.size()) {
            fault("the text is empty");
        } else if (value() && (blanks(), at_ < text_.size())) {
            fault("the text goes on after its end");
        }
        return std::move(scan_);
    }

private:
    struct Frame {
        bool object;
        std::string_view key;  // the member being read, as written
        std::size_t index;     // the element being read
    };

    bool fault(std::string problem) {
        if (!scan_.fault) {
            scan_.fault = JsonFault{line_, column(), std::move(problem)};
        }
        return false;
    }

    std::uint32_t column() const { return static_cast<std::uint32_t>(at_ - lineStart_ + 1); }

    void blanks() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++line_;
                lineStart_ = at_ + 1;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                return;
            }
            ++at_;
        }
    }

    Path pathHere() const {
        Path path;
        for (std::size_t i = 0; i + 1 < stack_.size(); ++i) {
            path = stack_[i].object ? path.member(stack_[i].key) : path.element(stack_[i].index);
        }
        return path;
    }

    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return fault("a value was expected");
        }
        at_ += word.size();
        return true;
    }

    bool number() {
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
            return at_ > from;
        };
        if (at_ < text_.size() && text_[at_] == '-') {
            ++at_;
        }
        if (at_ < text_.size() && text_[at_] == '0') {
            ++at_;
        } else if (!digits()) {
            at_ = start;
            return fault("a value was expected");
        }
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (!digits()) {
                return fault("a digit was expected after '.'");
            }
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
                ++at_;
            }
            if (!digits()) {
                return fault("a digit was expected in the exponent");
            }
        }
        return true;
    }

    // A string at the quotation mark; `written` gets its text between the marks.
    bool string(std::string_view* written = nullptr) {
        const std::size_t start = ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                if (written != nullptr) {
                    *written = text_.substr(start, at_ - start);
                }
                ++at_;
                return true;
            }
            if (c < 0x20) {
                return fault(c == '\n' ? "the string is not closed on its line" : "a control character in a string");
            }
            if (c == '\\') {
                ++at_;
                const char escaped = at_ < text_.size() ? text_[at_] : '\0';
                if (escaped == 'u') {
                    for (int i = 1; i <= 4; ++i) {
                        const char h = at_ + i < text_.size() ? text_[at_ + i] : '\0';
                        if (!std::isxdigit(static_cast<unsigned char>(h))) {
                            return fault("\\u is not followed by four hexadecimal digits");
                        }
                    }
                    at_ += 5;
                } else if (std::string_view("\"\\/bfnrt").find(escaped) != std::string_view::npos && escaped != '\0') {
                    ++at_;
                } else {
                    return fault("an unknown escape in a string");
                }
                continue;
            }
            const std::size_t length = c < 0x80 ? 1 : utf8SequenceLength(text_, at_);
            if (length == 0) {
                return fault("a byte that is not UTF-8 in a string");
            }
            at_ += length;
        }
        return fault("the string is not closed");
    }

    // The comma after a member or element: a trailing one is recorded.
    // False at the closing bracket.
    bool more(char close) {
        blanks();
        if (at_ < text_.size() && text_[at_] == close) {
            ++at_;
            return false;
        }
        if (at_ >= text_.size() || text_[at_] != ',') {
            fault(close == '}' ? "',' or '}' was expected" : "',' or ']' was expected");
            return false;
        }
        const std::size_t comma = at_;
        const std::uint32_t line = line_;
        const std::uint32_t col = column();
        ++at_;
        blanks();
        if (at_ < text_.size() && text_[at_] == close) {
            scan_.trailingCommas.push_back({comma, line, col, pathHere()});
            ++at_;
            return false;
        }
        return true;
    }

    // Reads values iteratively, so that no nesting overflows the stack.
    bool value() {
        const std::size_t base = stack_.size();
        for (;;) {
            blanks();
            if (at_ >= text_.size()) {
                return fault("the text ends before its value");
            }
            const char c = text_[at_];
            bool done = true;
            if (c == '{' || c == '[') {
                if (stack_.size() >= static_cast<std::size_t>(Ovelin::tuning::kMaxNestingDepth)) {
                    return fault("nested " + Ovelin::tuning::beyondNestingLimit());
                }
                ++at_;
                blanks();
                const char close = c == '{' ? '}' : ']';
                if (at_ < text_.size() && text_[at_] == close) {
                    ++at_;
                } else {
                    stack_.push_back({c == '{', {}, 0});
                    if (c == '{' && !key()) {
                        return false;
                    }
                    done = false;
                }
            } else if (c == '"') {
                if (!string()) {
                    return false;
                }
            } else if (c == 't') {
                if (!literal("true")) return false;
            } else if (c == 'f') {
                if (!literal("false")) return false;
            } else if (c == 'n') {
                if (!literal("null")) return false;
            } else if (!number()) {
                return false;
            }
            // After a complete value: close the collections that end here.
            while (done && stack_.size() > base) {
                Frame& frame = stack_.back();
                if (more(frame.object ? '}' : ']')) {
                    if (frame.object) {
                        if (!key()) {
                            return false;
                        }
                    } else {
                        ++frame.index;
                    }
                    done = false;
                } else {
                    if (scan_.fault) {
                        return false;
                    }
                    stack_.pop_back();
                }
            }
            if (done) {
                return true;
            }
        }
    }

    // A member's key and its colon.
    bool key() {
        blanks();
        if (at_ >= text_.size() || text_[at_] != '"') {
            return fault("a key in quotation marks was expected");
        }
        std::string_view written;
        if (!string(&written)) {
            return false;
        }
        stack_.back().key = written;
        blanks();
        if (at_ >= text_.size() || text_[at_] != ':') {
            return fault("':' was expected");
        }
        ++at_;
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t lineStart_ = 0;
    std::uint32_t line_ = 1;
    std::vector<Frame> stack_;
    JsonScan scan_;
};

}  // namespace

JsonScan scanJson(std::string_view text) {
    return Scanner(text).run();
}

RepairedText removeTrailingCommas(const std::string& text) {
    const JsonScan scan = scanJson(text);
    RepairedText repaired;
    repaired.text.reserve(text.size());
    std::size_t from = 0;
    for (const TrailingComma& comma : scan.trailingCommas) {
        repaired.text.append(text, from, comma.offset - from);
        from = comma.offset + 1;
        repaired.lines.push_back(comma.line);
    }
    repaired.text.append(text, from, std::string::npos);
    return repaired;
}

std::string describeRepair(const RepairedText& repaired) {
    return repaired.lines.empty() ? std::string() : "removed the trailing commas on " + linesPhrase(repaired.lines);
}

std::string linesPhrase(const std::vector<std::uint32_t>& lines) {
    std::vector<std::uint32_t> once;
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
