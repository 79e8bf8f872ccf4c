// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/path.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "src/check/safe_text.hpp"

namespace tessaly {

struct Path::Step {
    std::shared_ptr<const Step> parent;
    std::string key;          // a member's key
    std::size_t index = 0;    // an element's index
    bool isElement = false;
};

Path Path::member(std::string_view key) const {
    auto step = std::make_shared<Step>();
    step->parent = last_;
    step->key = std::string(key);
    return Path(std::move(step));
}

Path Path::element(std::size_t index) const {
    auto step = std::make_shared<Step>();
    step->parent = last_;
    step->index = index;
    step->isElement = true;
    return Path(std::move(step));
}

namespace {

// A path is shown in at most about this many bytes: a longer one keeps its
// start and its end around " ... ", and a long key its first and last bytes,
// so that what a finding prints stays small whatever the file holds.
constexpr std::size_t kShownPathLength = 240;
constexpr std::size_t kShownKeyEnds = 32;
constexpr const char* kElided = " ... ";

bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The key, or its first and last kShownKeyEnds bytes, cut between UTF-8 sequences.
std::string shownKey(std::string_view key) {
    if (key.size() <= 2 * kShownKeyEnds + std::char_traits<char>::length(kElided)) {
        return escapedText(key);
    }
    std::size_t headEnd = kShownKeyEnds;
    while (headEnd > 0 && isContinuation(key[headEnd])) {
        --headEnd;
    }
    std::size_t tailStart = key.size() - kShownKeyEnds;
    while (tailStart < key.size() && isContinuation(key[tailStart])) {
        ++tailStart;
    }
    return escapedText(key.substr(0, headEnd)) + kElided + escapedText(key.substr(tailStart));
}

}  // namespace

std::string pathKey(std::string_view key) {
    const bool word = !key.empty() && key.size() <= kShownPathLength &&
                      key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789_") == std::string_view::npos;
    return word ? std::string(key) : "\"" + shownKey(key) + "\"";
}

std::string Path::text() const {
    std::vector<const Step*> steps;
    for (const Step* step = last_.get(); step != nullptr; step = step->parent.get()) {
        steps.push_back(step);
    }
    std::reverse(steps.begin(), steps.end());
    const auto piece = [&](std::size_t i) {
        const Step& step = *steps[i];
        if (step.isElement) {
            return "[" + std::to_string(step.index) + "]";
        }
        return (i == 0 ? std::string() : std::string(".")) + pathKey(step.key);
    };
    // The steps from the start and from the end, each half of the length;
    // whatever does not fit between them is elided.
    const std::size_t half = kShownPathLength / 2;
    std::string head;
    std::size_t first = 0;
    for (; first < steps.size(); ++first) {
        std::string next = piece(first);
        if (head.size() + next.size() > half) {
            break;
        }
        head += next;
    }
    std::vector<std::string> tail;
    std::size_t tailSize = 0;
    std::size_t last = steps.size();
    for (; last > first; --last) {
        std::string next = piece(last - 1);
        if (tailSize + next.size() > half) {
            break;
        }
        tailSize += next.size();
        tail.push_back(std::move(next));
    }
    if (last > first) {
        head += kElided;
    }
    for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
        head += *it;
    }
    return head;
}

}  // namespace tessaly
