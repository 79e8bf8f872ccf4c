// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/typed_text.hpp"

#include <stdexcept>
#include <vector>

#include "src/check/document.hpp"
#include "src/check/member_kind.hpp"
#include "src/check/safe_text.hpp"
#include "src/check/targets.hpp"
#include "src/check/value_readers.hpp"

namespace tessaly {

namespace {

constexpr std::size_t kIndent = 4;
// A list of values that would run past this column is wrapped.
constexpr std::size_t kLineWidth = 100;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// JSON's number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text) {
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
    if (!isJsonNumber(node.text)) {
        return false;
    }
    const bool inRange = node.text.size() <= kShortLiteral && node.text.find_first_of("eE") == std::string_view::npos;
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

class Writer {
public:
    std::string write(const Node& root) {
        element(root, 0, false);
        out_ += '\n';
        return std::move(out_);
    }

private:
    // One step down the tree: a member by its key, or the entry `index`.
    struct Step {
        std::string_view key;
        bool element = false;
        std::size_t index = 0;
    };

    std::string out_;
    std::vector<Step> steps_;  // from the top of the file to the value being written

    void indent(std::size_t level) { out_.append(level * kIndent, ' '); }

    std::size_t column() const {
        const std::size_t newline = out_.rfind('\n');
        return newline == std::string::npos ? out_.size() : out_.size() - newline - 1;
    }

    // How libcamera reads the scalar being written. A scalar of the top
    // level is the file's own ("version", "target"); the blocks are the
    // members of the entries of "algorithms", or the members of the top
    // level in the legacy layout. Typing one more than libcamera reads
    // changes nothing of what it reads.
    ScalarKind kind() const {
        std::size_t block = 0;
        if (steps_.size() >= 3 && steps_[0].key == "algorithms" && !steps_[2].element) {
            block = 2;
        }
        if (steps_.size() <= 1 || steps_[block].element) {
            return steps_.size() == 1 ? scalarKindAt("", {std::string(steps_[0].key)}) : ScalarKind::None;
        }
        std::vector<std::string> below;
        below.reserve(steps_.size() - block - 1);
        for (std::size_t i = block + 1; i < steps_.size(); ++i) {
            below.push_back(steps_[i].element ? std::to_string(steps_[i].index) : std::string(steps_[i].key));
        }
        return scalarKindAt(steps_[block].key, below);
    }

    std::string scalar(const Node& node) const { return scalar(node, kind()); }

    static std::string scalar(const Node& node, ScalarKind kind) {
        bool bare = false;
        switch (kind) {
        case ScalarKind::Number:
        case ScalarKind::Integer:
            bare = isTypedNumber(node);
            break;
        case ScalarKind::Boolean:
            bare = isBoolean(node.text);
            break;
        case ScalarKind::Text:
            break;
        case ScalarKind::None:
            bare = isBoolean(node.text) || isTypedNumber(node);
            break;
        }
        std::string text;
        if (bare) {
            text = node.text;
        } else {
            text = quotedJson(node.text);
        }
        return text;
    }

    void leaf(const Node& node) {
        if (node.isScalar()) {
            out_ += scalar(node);
        } else {
            out_ += node.written == Node::Written::EmptyList ? "[  ]" : "{ }";
        }
    }

    void object(const Node& node, std::size_t level) {
        out_ += "{\n";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            out_ += i == 0 ? "" : ",\n";
            member(node.children[i], level + 1);
        }
        out_ += '\n';
        indent(level);
        out_ += '}';
    }

    void list(const Node& node, std::size_t level) {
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
    void values(const Node& node, std::size_t level, std::string_view key, bool afterKey) {
        // Every entry of the list is read alike.
        steps_.push_back({{}, true, 0});
        const ScalarKind entries = kind();
        steps_.pop_back();
        std::vector<std::string> texts;
        texts.reserve(node.children.size());
        for (const Node& child : node.children) {
            texts.push_back(scalar(child, entries));
        }
        const std::size_t width = rowWidth(key, texts.size());
        if (width == 0) {
            std::string line = afterKey ? " [ " : "[ ";
            for (std::size_t i = 0; i < texts.size(); ++i) {
                line += (i == 0 ? "" : ", ") + texts[i];
            }
            line += " ]";
            if (column() + line.size() <= kLineWidth) {
                out_ += line;
                return;
            }
        }
        if (afterKey) {
            out_ += '\n';
            indent(level);
        }
        out_ += "[\n";
        const std::size_t rowIndent = (level + 1) * kIndent;
        indent(level + 1);
        std::size_t inRow = 0;
        std::size_t rowLength = rowIndent;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const bool full = width != 0 ? inRow == width : rowLength + 2 + texts[i].size() + 1 > kLineWidth;
            if (i != 0 && full) {
                out_ += ",\n";
                indent(level + 1);
                inRow = 0;
                rowLength = rowIndent;
            } else if (i != 0) {
                out_ += ", ";
                rowLength += 2;
            }
            out_ += texts[i];
            rowLength += texts[i].size();
            ++inRow;
        }
        out_ += '\n';
        indent(level);
        out_ += ']';
    }

    // A value where the line is indented already.
    void element(const Node& node, std::size_t level, bool afterKey) {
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

    void member(const Node& node, std::size_t level) {
        indent(level);
        out_ += quotedJson(node.key);
        out_ += ':';
        steps_.push_back({node.key, false, 0});
        element(node, level, true);
        steps_.pop_back();
    }
};

std::string typedTree(const YamlTree& tree) {
    if (tree.fault()) {
        const ReadFault& fault = *tree.fault();
        throw std::invalid_argument(fault.line != 0 ? "line " + std::to_string(fault.line) + ": " + fault.problem
                                                    : fault.problem);
    }
    return Writer().write(tree.root());
}

}  // namespace

std::string typedText(const Document& document) {
    return typedTree(document.tree());
}

std::string typedText(std::string_view text) {
    return typedTree(YamlTree(text));
}

}  // namespace tessaly
