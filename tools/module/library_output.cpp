// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/library_output.hpp"

namespace tessaly {

LibraryOutput::LibraryOutput(StatusLine& status, Observer observer, Lines lines)
    : status_(status), observer_(std::move(observer)), lines_(lines) {
    caught_.emplace([this](const std::string& line) { pass(line); });
}

exchange::LibraryLines::Observer LibraryOutput::observer() const {
    return [this](const std::string& line) { pass(line); };
}

void LibraryOutput::restore() {
    caught_.reset();
}

void LibraryOutput::pass(const std::string& line) const {
    // The observer first, so that the progress line drawn again below the
    // printed line shows the stage that it announces.
    if (observer_) {
        observer_(line);
    }
    if (lines_ == Lines::Shown) {
        status_.printLine(line);
    }
}

}  // namespace tessaly
