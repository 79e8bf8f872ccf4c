// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/typed_text.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "src/check/document.hpp"
#include "src/check/member_kind.hpp"
#include "src/check/safe_text.hpp"
#include "src/check/targets.hpp"
#include "src/check/value_readers.hpp"
#include "src/tuning/nesting_guard.hpp"

namespace tessaly {

namespace {

constexpr std::size_t kIndent = 4;
// A list of values that would run past this column is wrapped.
constexpr std::size_t kLineWidth = 100;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?;
// `exponent` says whether a number has one.
bool isJsonNumber(std::string_view text, bool& exponent) {
    exponent = false;
    std::size_t at = 0;
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && isDigit(text[at])) {
            ++at;
        }
        return at > start;
    };
    if (at < text.size() && text[at] == '-') {
        ++at;
    }
    if (at < text.size() && text[at] == '0') {
        ++at;
    } else if (!digits()) {
        return false;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!digits()) {
            return false;
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        exponent = true;
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (!digits()) {
            return false;
        }
    }
    return at == text.size();
}

// Without an exponent, a literal this long is within a double's range.
constexpr std::size_t kShortLiteral = 300;

// A number that a JSON reader takes as the double libcamera reads: the
// grammar, and no range error (1e400 would become infinity, 1e-400 zero).
bool isTypedNumber(const Node& node) {
    bool exponent = false;
    if (!isJsonNumber(node.text, exponent)) {
        return false;
    }
    const bool inRange = node.text.size() <= kShortLiteral && !exponent;
    return inRange || readAs(Reader::Number, node).ok;
}

bool isBoolean(std::string_view text) {
    return text == "true" || text == "false";
}

bool allScalars(const Node& list) {
    for (const Node& child : list.children) {
        if (!child.isScalar()) {
            return false;
        }
    }
    return true;
}

// A CAC lut of pisp is a square of 9 x 9 values.
constexpr std::size_t kCacRow = 9;
static_assert(kCacRow * kCacRow == Ovelin::tuning::kPispGrid.cacLut, "the CAC lut is a square");

// How libcamera's own files lay out a list of values: rows of so many, or
// 0 for one line where it fits.
std::size_t rowWidth(std::string_view key, std::size_t count) {
    if (key == "table" || key == "luminance_lut") {
        for (const TargetSizes& sizes : kTargetSizes) {
            if (count == sizes.grid.alscValues()) {
                return static_cast<std::size_t>(sizes.grid.alscWidth);
            }
        }
        return 0;
    }
    if (key == "weights" && count % Ovelin::tuning::kVc4Grid.meteringWeights == 0) {
        return Ovelin::tuning::kVc4Grid.meteringWeights;
    }
    if ((key == "lut_rx" || key == "lut_ry" || key == "lut_bx" || key == "lut_by") &&
        count == Ovelin::tuning::kPispGrid.cacLut) {
        return kCacRow;
    }
    if ((key == "ct_curve" || key == "ccm") && count % 3 == 0) {
        return 3;
    }
    if ((key == "y_target" || key == "prior" || key == "gamma_curve" || key == "tonemap") && count % 2 == 0) {
        return 2;
    }
    return 0;
}

// Writes the typed text of a tree. With a tree that it may change (`N` is
// Node), it also gives every node the place where the typed text puts it
// and the way it is written there, as libyaml would read them back.
template <typename N>
class Writer {
public:
    static constexpr bool kPlaces = !std::is_const_v<N>;

    explicit Writer(std::size_t size) { out_.reserve(size + size / 2 + 64); }

    std::string write(N& root) {
        element(root, 0, false);
        out_ += '\n';
        return std::move(out_);
    }

    // The deepest nesting of lists and objects written.
    std::size_t depth() const { return deepest_; }

private:
    // One step down the tree: a member by its key, or the entry `index`.
    struct Step {
        std::string_view key;
        bool element = false;
        std::size_t index = 0;
    };

    std::string out_;
    std::vector<Step> steps_;  // from the top of the file to the value being written
    std::vector<std::string> below_;  // kind()'s path below the block, kept for its capacity
    std::size_t deepest_ = 0;
    // The place of the end of out_, as libyaml counts: lines from 1,
    // columns from 1 in characters; `counted_` bytes are counted so far.
    std::size_t counted_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t column_ = 1;

    void indent(std::size_t level) { out_.append(level * kIndent, ' '); }

    std::size_t column() const {
        const std::size_t newline = out_.rfind('\n');
        return newline == std::string::npos ? out_.size() : out_.size() - newline - 1;
    }

    // Where the next byte written goes. The text holds no line break but
    // its newlines: the quoting escapes every other.
    void place(std::uint32_t& line, std::uint32_t& column) {
        for (; counted_ < out_.size(); ++counted_) {
            const unsigned char c = static_cast<unsigned char>(out_[counted_]);
            if (c == '\n') {
                ++line_;
                column_ = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column_;
            }
        }
        line = line_;
        column = column_;
    }

    void placeValue(N& node) {
        if constexpr (kPlaces) {
            place(node.line, node.column);
        }
    }

    // How libcamera reads the scalar being written. A scalar of the top
    // level is the file's own ("version", "target"); the blocks are the
    // members of the entries of "algorithms", or the members of the top
    // level in the legacy layout. Typing one more than libcamera reads
    // changes nothing of what it reads.
    ScalarKind kind() {
        std::size_t block = 0;
        if (steps_.size() >= 3 && steps_[0].key == "algorithms" && !steps_[2].element) {
            block = 2;
        }
        if (steps_.size() <= 1 || steps_[block].element) {
            if (steps_.size() != 1) {
                return ScalarKind::None;
            }
            below_.resize(1);
            below_[0].assign(steps_[0].key);
            return scalarKindAt("", below_);
        }
        below_.resize(steps_.size() - block - 1);
        for (std::size_t i = block + 1; i < steps_.size(); ++i) {
            std::string& step = below_[i - block - 1];
            if (steps_[i].element) {
                step = std::to_string(steps_[i].index);
            } else {
                step.assign(steps_[i].key);
            }
        }
        return scalarKindAt(steps_[block].key, below_);
    }

    static bool bare(const Node& node, ScalarKind kind) {
        switch (kind) {
        case ScalarKind::Number:
        case ScalarKind::Integer:
            return isTypedNumber(node);
        case ScalarKind::Boolean:
            return isBoolean(node.text);
        case ScalarKind::Text:
            return false;
        case ScalarKind::None:
            return isBoolean(node.text) || isTypedNumber(node);
        }
        return false;
    }

    // The scalar as written, appended to `out`.
    static void scalar(N& node, ScalarKind kind, std::string& out) {
        const bool plain = bare(node, kind);
        if constexpr (kPlaces) {
            node.written = plain ? Node::Written::Scalar : Node::Written::QuotedScalar;
        }
        if (plain) {
            out += node.text;
        } else {
            out += quotedJson(node.text);
        }
    }

    void leaf(N& node) {
        placeValue(node);
        if (node.isScalar()) {
            scalar(node, kind(), out_);
        } else {
            out_ += node.written == Node::Written::EmptyList ? "[  ]" : "{ }";
        }
    }

    void nested(std::size_t level) { deepest_ = std::max(deepest_, level + 1); }

    void object(N& node, std::size_t level) {
        nested(level);
        placeValue(node);
        out_ += "{\n";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            out_ += i == 0 ? "" : ",\n";
            member(node.children[i], level + 1);
        }
        out_ += '\n';
        indent(level);
        out_ += '}';
    }

    void list(N& node, std::size_t level) {
        nested(level);
        placeValue(node);
        out_ += "[\n";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            out_ += i == 0 ? "" : ",\n";
            indent(level + 1);
            steps_.push_back({{}, true, i});
            element(node.children[i], level + 1, false);
            steps_.pop_back();
        }
        out_ += '\n';
        indent(level);
        out_ += ']';
    }

    // A list of scalars: on the line where it fits and has no rows of its
    // own, else in rows below its key.
    void values(N& node, std::size_t level, std::string_view key, bool afterKey) {
        nested(level);
        // Every entry of the list is read alike.
        steps_.push_back({{}, true, 0});
        const ScalarKind entries = kind();
        steps_.pop_back();
        // The entries are written after the list's own text, then moved
        // into place: ends_[i] is where entry i ends.
        const std::size_t start = out_.size();
        ends_.clear();
        for (N& child : node.children) {
            scalar(child, entries, out_);
            ends_.push_back(out_.size() - start);
        }
        texts_.assign(out_, start, std::string::npos);
        out_.resize(start);
        const std::size_t count = ends_.size();
        const auto text = [&](std::size_t i) {
            const std::size_t from = i == 0 ? 0 : ends_[i - 1];
            return std::string_view(texts_).substr(from, ends_[i] - from);
        };
        const std::size_t width = rowWidth(key, count);
        if (width == 0) {
            const std::size_t length = (afterKey ? 3 : 2) + texts_.size() + 2 * (count - 1) + 2;
            if (column() + length <= kLineWidth) {
                out_ += afterKey ? " " : "";
                placeValue(node);
                out_ += "[ ";
                for (std::size_t i = 0; i < count; ++i) {
                    out_ += i == 0 ? "" : ", ";
                    placeValue(node.children[i]);
                    out_ += text(i);
                }
                out_ += " ]";
                return;
            }
        }
        if (afterKey) {
            out_ += '\n';
            indent(level);
        }
        placeValue(node);
        out_ += "[\n";
        const std::size_t rowIndent = (level + 1) * kIndent;
        indent(level + 1);
        std::size_t inRow = 0;
        std::size_t rowLength = rowIndent;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view entry = text(i);
            const bool full = width != 0 ? inRow == width : rowLength + 2 + entry.size() + 1 > kLineWidth;
            if (i != 0 && full) {
                out_ += ",\n";
                indent(level + 1);
                inRow = 0;
                rowLength = rowIndent;
            } else if (i != 0) {
                out_ += ", ";
                rowLength += 2;
            }
            placeValue(node.children[i]);
            out_ += entry;
            rowLength += entry.size();
            ++inRow;
        }
        out_ += '\n';
        indent(level);
        out_ += ']';
    }

    std::string texts_;               // values()'s entries, one after the other
    std::vector<std::size_t> ends_;   // where each ends in texts_

    // A value where the line is indented already.
    void element(N& node, std::size_t level, bool afterKey) {
        if (node.isObject()) {
            if (afterKey) {
                out_ += '\n';
                indent(level);
            }
            object(node, level);
        } else if (node.isList() && allScalars(node)) {
            values(node, level, afterKey ? steps_.back().key : std::string_view(), afterKey);
        } else {
            out_ += afterKey ? " " : "";
            if (node.isList()) {
                list(node, level);
            } else {
                leaf(node);
            }
        }
    }

    void member(N& node, std::size_t level) {
        indent(level);
        if constexpr (kPlaces) {
            place(node.keyLine, node.keyColumn);
        }
        out_ += quotedJson(node.key);
        out_ += ':';
        steps_.push_back({node.key, false, 0});
        element(node, level, true);
        steps_.pop_back();
    }
};

void refuseFault(const YamlTree& tree) {
    if (tree.fault()) {
        const ReadFault& fault = *tree.fault();
        throw std::invalid_argument(fault.line != 0 ? "line " + std::to_string(fault.line) + ": " + fault.problem
                                                    : fault.problem);
    }
}

std::string typedTree(const YamlTree& tree, std::size_t size) {
    refuseFault(tree);
    return Writer<const Node>(size).write(tree.root());
}

}  // namespace

std::string typedText(const Document& document) {
    return typedTree(document.tree(), document.text().size());
}

std::string typedText(std::string_view text) {
    return typedTree(YamlTree(text), text.size());
}

Document typedDocument(std::string_view text) {
    auto tree = std::make_unique<YamlTree>(text);
    refuseFault(*tree);
    if (tree->repeatedKeyCount() != 0) {
        // The repeated keys are found anew, at their places in the typed text.
        return Document(typedTree(*tree, text.size()));
    }
    Writer<Node> writer(text.size());
    std::string typed = writer.write(tree->root());
    // Deeper than the library reads, the typed text is no JSON that it takes.
    JsonScan json = writer.depth() + 1 >= static_cast<std::size_t>(Ovelin::tuning::kMaxNestingDepth)
                        ? scanJson(typed)
                        : JsonScan{};
    return Document(std::move(typed), std::move(tree), std::move(json));
}

}  // namespace tessaly
