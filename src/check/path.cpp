// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/check/path.hpp"

#include <vector>

#include "src/check/safe_text.hpp"

namespace tessaly {

// Describes where a value stands in a file as a chain of steps, each pointing to its parent.
// Extending a path adds one step and leaves the original as it was, so paths with a common
// beginning share it. The text is put together only when asked for.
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

// Quotes a key that is empty or has other characters, so that the dot in "rpi.agc" does not look
// like the start of another step.
std::string pathKey(std::string_view key) {
    const bool word = !key.empty() && key.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                            "0123456789_") == std::string_view::npos;
    return word ? std::string(key) : "\"" + escapedText(key) + "\"";
}

std::string Path::text() const {
    std::vector<const Step*> steps;
    // The chain runs from the last step to the first, so it is collected and then read backwards:
    // algorithms, 2, rpi.agc gives algorithms[2]."rpi.agc".
    for (const Step* step = last_.get(); step != nullptr; step = step->parent.get()) {
        steps.push_back(step);
    }
    std::string out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const Step& step = **it;
        if (step.isElement) {
            out += "[" + std::to_string(step.index) + "]";
        } else {
            if (!out.empty()) {
                out += '.';
            }
            out += pathKey(step.key);
        }
    }
    return out;
}

}  // namespace tessaly
