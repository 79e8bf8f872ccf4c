// SPDX-License-Identifier: LGPL-2.1-or-later
// The status line as a terminal receives it: standard error on a
// pseudo-terminal, TERM as the user has it, each redraw of the line
// covering the one before.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/status_line.hpp"

namespace {

// Standard error on the slave side of a new pseudo-terminal while it lives;
// what reached the terminal is read from the master side.
class TerminalStderr {
public:
    TerminalStderr() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            return;
        }
        const int slave = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave < 0) {
            return;
        }
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(slave, STDERR_FILENO);
        ::close(slave);
    }
    ~TerminalStderr() {
        restore();
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    TerminalStderr(const TerminalStderr&) = delete;
    TerminalStderr& operator=(const TerminalStderr&) = delete;

    bool ready() const { return saved_ >= 0; }

    // Everything written so far; standard error goes back where it was.
    std::string received() {
        restore();
        std::string text;
        char buffer[4096];
        pollfd ready{master_, POLLIN, 0};
        while (::poll(&ready, 1, 100) == 1 && (ready.revents & POLLIN) != 0) {
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    void restore() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }

    int master_ = -1;
    int saved_ = -1;
};

// TERM as a test gives it, and as it was afterwards.
class TermVariable {
public:
    explicit TermVariable(const char* value) {
        if (const char* old = std::getenv("TERM")) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv("TERM", value, 1);
        } else {
            ::unsetenv("TERM");
        }
    }
    ~TermVariable() {
        if (old_) {
            ::setenv("TERM", old_->c_str(), 1);
        } else {
            ::unsetenv("TERM");
        }
    }
    TermVariable(const TermVariable&) = delete;
    TermVariable& operator=(const TermVariable&) = delete;

private:
    std::optional<std::string> old_;
};

// The texts of the line, one for each redraw, the last one kept; waits
// until the status line has drawn all of them.
class Texts {
public:
    explicit Texts(std::vector<std::string> texts) : texts_(std::move(texts)) {}

    std::string next() {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string text = texts_[std::min(asked_, texts_.size() - 1)];
        ++asked_;
        changed_.notify_all();
        return text;
    }
    // Once the one after the last is asked for, the last has been drawn.
    void waitUntilDrawn() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return asked_ > texts_.size(); });
    }

private:
    std::vector<std::string> texts_;
    std::size_t asked_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
};

const std::string kLong = "storing: about 120 of 200 frames sent, at least 12 s left";
const std::string kShort = "storing: all 200 frames sent";

TEST(StatusLine, AShorterRedrawCoversTheLongerLineBefore) {
    struct {
        const char* term;
        std::string redraw;  // what the terminal receives for the shorter text
    } const cases[] = {
        {"dumb", "\r" + kShort + std::string(kLong.size() - kShort.size(), ' ')},
        {"", "\r" + kShort + std::string(kLong.size() - kShort.size(), ' ')},
        {nullptr, "\r" + kShort + std::string(kLong.size() - kShort.size(), ' ')},
        {"xterm-256color", "\r\033[K" + kShort},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.term == nullptr ? "TERM unset" : std::string("TERM=") + entry.term);
        const TermVariable term(entry.term);
        TerminalStderr terminal;
        ASSERT_TRUE(terminal.ready()) << "no pseudo-terminal: " << std::strerror(errno);
        Texts texts({kLong, kShort});
        {
            tessaly::StatusLine status([&texts] { return texts.next(); });
            texts.waitUntilDrawn();
        }
        const std::string received = terminal.received();
        EXPECT_NE(received.find(kLong), std::string::npos) << received;
        EXPECT_NE(received.find(entry.redraw), std::string::npos) << received;
    }
}

}  // namespace
