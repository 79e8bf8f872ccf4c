// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/library_lines.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tessaly::exchange {

namespace {

// The LibraryLines that is active on this thread, if any.
thread_local LibraryLines* tKeeper = nullptr;

// The stream that stands in for `stdout` while any LibraryLines lives, and
// the real standard output that it stood in for. The stand-in is made once
// and never closed: a thread that took `stdout` just before it was put back
// may still write to it.
std::mutex gInstallMutex;
int gLiving = 0;
FILE* gStandIn = nullptr;
std::atomic<FILE*> gRealStdout{nullptr};

ssize_t standInWrite(void* /*cookie*/, const char* data, std::size_t size) {
    if (tKeeper != nullptr) {
        // Nothing may unwind through the C library's printf.
        try {
            tKeeper->take(data, size);
        } catch (...) {
            return -1;
        }
        return static_cast<ssize_t>(size);
    }
    FILE* real = gRealStdout.load();
    const std::size_t written = real != nullptr ? std::fwrite(data, 1, size, real) : 0;
    if (real != nullptr) {
        std::fflush(real);
    }
    return written == size ? static_cast<ssize_t>(size) : -1;
}

// glibc documents `stdout` as a variable that a program may set; the
// library's printf reads it at each call.
void install() {
    std::lock_guard<std::mutex> lock(gInstallMutex);
    if (gLiving++ > 0) {
        return;
    }
    if (gStandIn == nullptr) {
        cookie_io_functions_t functions{};
        functions.write = standInWrite;
        gStandIn = fopencookie(nullptr, "w", functions);
        if (gStandIn == nullptr) {
            // Without a stand-in the lines reach standard output: nothing
            // is lost but their place.
            return;
        }
        // Unbuffered: each printf reaches the stand-in within the call, on
        // the thread that made it.
        std::setvbuf(gStandIn, nullptr, _IONBF, 0);
    }
    std::fflush(stdout);
    gRealStdout.store(stdout);
    stdout = gStandIn;
}

void uninstall() {
    std::lock_guard<std::mutex> lock(gInstallMutex);
    if (--gLiving > 0 || gStandIn == nullptr) {
        return;
    }
    stdout = gRealStdout.load();
}

}  // namespace

LibraryLines::LibraryLines(Observer observer) : observer_(std::move(observer)), outer_(tKeeper) {
    install();
    tKeeper = this;
}

LibraryLines::~LibraryLines() {
    tKeeper = outer_;
    uninstall();
    if (observer_ && observed_ < text_.size()) {
        observer_(text_.substr(observed_));
    }
}

void LibraryLines::take(const char* data, std::size_t size) {
    text_.append(data, size);
    if (!observer_) {
        return;
    }
    std::size_t end;
    while ((end = text_.find('\n', observed_)) != std::string::npos) {
        const std::string line = text_.substr(observed_, end - observed_);
        observed_ = end + 1;
        observer_(line);
    }
}

std::vector<std::string> LibraryLines::lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text_.size()) {
        std::size_t end = text_.find('\n', start);
        if (end == std::string::npos) {
            end = text_.size();
        }
        lines.push_back(text_.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool LibraryLines::has(const char* line) const {
    for (const std::string& printed : lines()) {
        if (printed == line) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> LibraryLines::after(const char* prefix) const {
    const std::size_t length = std::strlen(prefix);
    for (const std::string& printed : lines()) {
        if (printed.compare(0, length, prefix) == 0) {
            return printed.substr(length);
        }
    }
    return std::nullopt;
}

}  // namespace tessaly::exchange
