// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/json_scan.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "src/check/safe_text.hpp"
#include "src/tuning/nesting_guard.hpp"

namespace tessaly {

namespace {

// Checks a text against the JSON grammar in one forward pass, and builds indentation and comma
// repair on that pass. Scanner moves one position through the text, keeps the open collections on
// its own stack and hands tokens to an optional receiver as it goes. Indenter is such a receiver:
// it writes most tokens at once but holds a list back until its contents are known. The repair
// needs only the recorded commas. Tokens are views into the scanned text, so that text must
// outlive whoever keeps them.
class Scanner {
public:
    Scanner(std::string_view text, JsonTokens* tokens) : text_(text), tokens_(tokens) {}

    JsonScan run() {
        // Lines and columns are counted from after a skipped byte-order mark, so the first
        // character behind it is column 1.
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

    // Keeps the first fault and ignores later ones. It returns false so that a reader can record
    // the problem and give up in one statement.
    bool fault(std::string problem) {
        if (!scan_.fault) {
            scan_.fault = JsonFault{line_, column(), std::move(problem)};
        }
        return false;
    }

    // Counts bytes, not characters, from 1: offset 12 on a line that starts at offset 10 is column
    // 3.
    std::uint32_t column() const { return static_cast<std::uint32_t>(at_ - lineStart_ + 1); }

    void emit(JsonTokens::Kind kind, std::size_t from, std::size_t to) {
        if (tokens_ != nullptr) {
            tokens_->token(kind, text_.substr(from, to - from));
        }
    }

    // Lines are counted here alone, which is enough because string() refuses a raw newline and the
    // other tokens hold none.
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

    // The last frame is left out: it stands for the position inside the innermost collection,
    // while the path must name that collection. In {"a": [1, 2,]} the frames are member a and
    // element 1, and the path is a. It has to be taken before value() pops the frame.
    Path pathHere() const {
        Path path;
        for (std::size_t i = 0; i + 1 < stack_.size(); ++i) {
            path = stack_[i].object ? path.member(stack_[i].key) : path.element(stack_[i].index);
        }
        return path;
    }

    // Compares only the word's own length, so "truex" passes here and the x is refused by the
    // check that follows a value.
    bool literal(std::string_view word) {
        if (text_.substr(at_, word.size()) != word) {
            return fault("a value was expected");
        }
        emit(JsonTokens::Kind::Scalar, at_, at_ + word.size());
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
        // A leading zero stands alone: in 01 the 1 is left over, and the check after the value
        // faults on it.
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
        emit(JsonTokens::Kind::Scalar, start, at_);
        return true;
    }

    // A string at the quotation mark; `written` gets its text between the marks.
    bool string(std::string_view* written = nullptr) {
        // Steps past the opening mark. The token therefore begins at start - 1 and includes its
        // marks, while a key gets only the text between them, with its escapes not decoded.
        const std::size_t start = ++at_;
        while (at_ < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[at_]);
            if (c == '"') {
                if (written != nullptr) {
                    *written = text_.substr(start, at_ - start);
                }
                ++at_;
                emit(JsonTokens::Kind::String, start - 1, at_);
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
                        // A position past the end counts as '\0', which is no hexadecimal digit,
                        // so a text cut off inside the escape faults without being read beyond its
                        // end.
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
        // False means either closed or faulted, so the caller must look at scan_.fault before it
        // pops the frame.
        blanks();
        if (at_ < text_.size() && text_[at_] == close) {
            emit(JsonTokens::Kind::Close, at_, at_ + 1);
            ++at_;
            return false;
        }
        if (at_ >= text_.size() || text_[at_] != ',') {
            fault(close == '}' ? "',' or '}' was expected" : "',' or ']' was expected");
            return false;
        }
        // The comma's place is saved before blanks() moves on, perhaps to another line, because
        // only the next character shows whether it is a trailing one.
        const std::size_t comma = at_;
        const std::uint32_t line = line_;
        const std::uint32_t col = column();
        ++at_;
        blanks();
        if (at_ < text_.size() && text_[at_] == close) {
            scan_.trailingCommas.push_back({comma, line, col, pathHere()});
            emit(JsonTokens::Kind::Close, at_, at_ + 1);
            ++at_;
            return false;
        }
        emit(JsonTokens::Kind::Comma, comma, comma + 1);
        return true;
    }

    // Reads values iteratively, so that no nesting overflows the stack.
    bool value() {
        // The stack replaces recursion. In [1, {"a": 2}] the [ pushes a frame, 1 completes and its
        // comma moves the index to 1, { pushes a second frame, and after 2 the inner loop pops
        // both, at } and then at ].
        const std::size_t base = stack_.size();
        for (;;) {
            blanks();
            if (at_ >= text_.size()) {
                return fault("the text ends before its value");
            }
            const char c = text_[at_];
            bool done = true;
            if (c == '{' || c == '[') {
                // Checked before the push, so kMaxNestingDepth collections may be open and one
                // more bracket faults, even that of an empty collection.
                if (stack_.size() >= static_cast<std::size_t>(Ovelin::tuning::kMaxNestingDepth)) {
                    fault("nested " + Ovelin::tuning::beyondNestingLimit());
                    scan_.fault->tooDeep = true;
                    return false;
                }
                emit(JsonTokens::Kind::Open, at_, at_ + 1);
                ++at_;
                blanks();
                const char close = c == '{' ? '}' : ']';
                // An empty collection closes here and never gets a frame. The comma in [,] is not
                // a trailing one: it is read as a value and faults.
                if (at_ < text_.size() && text_[at_] == close) {
                    emit(JsonTokens::Kind::Close, at_, at_ + 1);
                    ++at_;
                } else {
                    stack_.push_back({c == '{', {}, 0});
                    // key() stores its result in the top frame, so the frame must be pushed first.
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
                // One value may end several collections, hence the loop: each pop completes a
                // value of the collection around it. A comma with more behind it ends the loop,
                // and the next value is read.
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
        emit(JsonTokens::Kind::Colon, at_, at_ + 1);
        ++at_;
        return true;
    }

    std::string_view text_;
    JsonTokens* tokens_;
    std::size_t at_ = 0;
    std::size_t lineStart_ = 0;
    std::uint32_t line_ = 1;
    std::vector<Frame> stack_;
    JsonScan scan_;
};

}  // namespace

JsonScan scanJson(std::string_view text, JsonTokens* tokens) {
    return Scanner(text, tokens).run();
}

namespace {

constexpr std::size_t kIndent = 4;
constexpr std::size_t kLineWidth = 100;

// Writes the tokens indented. A list is held back until it is known to
// hold only plain values (they then fill lines) or anything else.
class Indenter : public JsonTokens {
public:
    void token(Kind kind, std::string_view written) override {
        // A held list takes its tokens before anything else. After that a pending { is settled: a
        // Close directly behind it gives {}, while any other token starts a new line.
        if (holding_) {
            hold(kind, written);
            return;
        }
        if (opened_) {
            opened_ = false;
            if (kind == Kind::Close) {
                --depth_;
                out_ += written;  // an empty object stays on its line
                return;
            }
            newline();
        }
        switch (kind) {
        case Kind::Open:
            if (written == "[") {
                // Nothing is written yet, not even the bracket; hold() decides the form when it
                // meets the end of the list or a collection inside it.
                holding_ = true;  // perhaps a list of plain values
                held_.clear();
            } else {
                out_ += written;
                ++depth_;
                opened_ = true;
            }
            break;
        case Kind::Close:
            --depth_;
            newline();
            out_ += written;
            break;
        case Kind::String:
        case Kind::Scalar:
            out_ += written;
            break;
        case Kind::Comma:
            out_ += ',';
            newline();
            break;
        case Kind::Colon:
            out_ += ": ";
            break;
        }
    }

    std::string finish() {
        out_ += '\n';
        return std::move(out_);
    }

private:
    void newline() {
        out_ += '\n';
        out_.append(depth_ * kIndent, ' ');
    }

    std::size_t column() const {
        const std::size_t at = out_.rfind('\n');
        return at == std::string::npos ? out_.size() : out_.size() - at - 1;
    }

    void hold(Kind kind, std::string_view written) {
        if (kind == Kind::String || kind == Kind::Scalar) {
            held_.push_back(written);
        } else if (kind == Kind::Close) {
            holding_ = false;
            fill();
        } else if (kind == Kind::Open) {
            // Not plain: the list opens as any other, with what was held.
            holding_ = false;
            // Commas were not kept while holding, but each held value must have had one, since
            // another element follows: [1, 2, {}] puts 1 and 2 on lines of their own.
            out_ += '[';
            ++depth_;
            newline();
            for (const std::string_view value : held_) {
                out_ += value;
                out_ += ',';
                newline();
            }
            // Goes through token() again now that holding_ is false. It must come after the loop,
            // because an inner [ clears held_.
            token(kind, written);
        }
        // The commas between held values are written by fill().
    }

    void fill() {
        if (held_.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        ++depth_;
        for (std::size_t k = 0; k < held_.size(); ++k) {
            // The 2 is for the separator: at column 90 a value of 8 bytes ends at 100 and stays,
            // while one of 9 starts a new line. The first value starts a line whatever its length.
            if (k == 0 || column() + held_[k].size() + 2 > kLineWidth) {
                if (k != 0) {
                    out_ += ',';
                }
                newline();
            } else {
                out_ += ", ";
            }
            out_ += held_[k];
        }
        --depth_;
        newline();
        out_ += ']';
    }

    std::string out_;
    std::size_t depth_ = 0;
    bool opened_ = false;   // an object was just opened
    bool holding_ = false;  // a list is held back
    std::vector<std::string_view> held_;
};

}  // namespace

std::string indentedJson(std::string_view text) {
    Indenter indenter;
    const JsonScan scan = scanJson(text, &indenter);
    // The indenter has seen only the tokens before the fault, so its output would be cut short and
    // is dropped.
    if (scan.fault) {
        return std::string(text);
    }
    return indenter.finish();
}

RepairedText removeTrailingCommas(const std::string& text) {
    const JsonScan scan = scanJson(text);
    RepairedText repaired;
    repaired.text.reserve(text.size());
    std::size_t from = 0;
    for (const TrailingComma& comma : scan.trailingCommas) {
        // Offsets rise, so each piece runs from behind one comma up to the next. In "[1,]" the
        // comma is at 2: "[1" is copied, then "]" from 3 on. After a fault the rest is copied as
        // it stands.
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
