// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli/status_line.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/report.hpp"

namespace tessaly {

namespace {

// Whether the terminal lacks the sequence that erases the rest of a line.
bool plainTerminal() {
    const char* term = std::getenv("TERM");
    return term == nullptr || term[0] == '\0' || std::strcmp(term, "dumb") == 0;
}

}  // namespace

StatusLine::StatusLine(Describe describe) : describe_(std::move(describe)), plain_(plainTerminal()) {
    if (describe_ && onTerminal()) {
        ticker_ = duringStep("starting the status line", [this] { return std::thread([this] { run(); }); });
    }
}

StatusLine::~StatusLine() {
    finish(std::string());
}

bool StatusLine::onTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

void StatusLine::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        drawLocked(describe_());
        // A condition variable rather than a sleep: it waits on a futex, so an
        // emulator that takes over the sleep calls does not see these waits.
        wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; });
    }
}

void StatusLine::drawLocked(const std::string& text) {
    if (text.empty()) {
        clearLocked();
        return;
    }
    if (plain_) {
        // Blanks over what is left of a longer line before.
        const std::size_t pad = shownLength_ > text.size() ? shownLength_ - text.size() : 0;
        std::fprintf(stderr, "\r%s%s", text.c_str(), std::string(pad, ' ').c_str());
    } else {
        std::fprintf(stderr, "\r\033[K%s", text.c_str());
    }
    std::fflush(stderr);
    shownLength_ = text.size();
}

void StatusLine::clearLocked() {
    if (shownLength_ == 0) {
        return;
    }
    if (plain_) {
        std::fprintf(stderr, "\r%s\r", std::string(shownLength_, ' ').c_str());
    } else {
        std::fputs("\r\033[K", stderr);
    }
    shownLength_ = 0;
}

void StatusLine::printLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    std::fprintf(stderr, "%s\n", line.c_str());
    if (ticker_.joinable() && !stopping_) {
        drawLocked(describe_());
    }
    std::fflush(stderr);
}

void StatusLine::finish(const std::string& lastText) {
    if (!ticker_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    ticker_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    clearLocked();
    if (!lastText.empty()) {
        std::fprintf(stderr, "%s\n", lastText.c_str());
    }
    std::fflush(stderr);
}

}  // namespace tessaly
