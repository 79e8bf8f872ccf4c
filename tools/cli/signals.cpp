// SPDX-License-Identifier: LGPL-2.1-or-later
#include "cli/signals.hpp"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

namespace tessaly {

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file that a signal handler removes; one at a time.
char g_removePath[PATH_MAX];
volatile sig_atomic_t g_removePathSet = 0;

// The hold window. The texts are fixed before g_holding is set and stay
// untouched while it is, so that the handler reads them safely.
constexpr std::size_t kNoticeSize = std::size_t{2} * PATH_MAX;
char g_warning[kNoticeSize];
char g_warningTail[kNoticeSize];
char g_abandoned[kNoticeSize];
timespec g_holdEnd{};  // CLOCK_MONOTONIC, like steady_clock on Linux
volatile sig_atomic_t g_holding = 0;
volatile sig_atomic_t g_heldSignals = 0;

void writeAll(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t put = write(STDERR_FILENO, text, length);
        if (put <= 0) {
            return;
        }
        text += put;
        length -= static_cast<std::size_t>(put);
    }
}

void writeText(const char* text) {
    writeAll(text, std::strlen(text));
}

// Whole seconds from now until the end of the hold window, at least 0.
void writeSecondsLeft() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long left = static_cast<long long>(g_holdEnd.tv_sec) - now.tv_sec;
    if (g_holdEnd.tv_nsec > now.tv_nsec) {
        ++left;  // rounded up: "0 s" only once the time is over
    }
    if (left < 0) {
        left = 0;
    }
    char digits[24];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + left % 10);
        left /= 10;
    } while (left > 0 && at > 0);
    writeAll(digits + at, sizeof digits - at);
}

void removeTemporary() {
    if (g_removePathSet) {
        unlink(g_removePath);
    }
}

// Only async-signal-safe calls below: write, clock_gettime, unlink, signal,
// raise and _exit.
bool isHeld(int sig) {
    for (int held : kHeldSignals) {
        if (sig == held) {
            return true;
        }
    }
    return false;
}

extern "C" void handleSignal(int sig) {
    if (g_holding && isHeld(sig)) {
        if (g_heldSignals == 0) {
            g_heldSignals = 1;
            writeText(g_warning);
            writeSecondsLeft();
            writeText(g_warningTail);
            return;
        }
        writeText(g_abandoned);
        removeTemporary();
        _exit(kExitAbandoned);
    }
    removeTemporary();
    // Die by the same signal, so that the parent sees how the program ended.
    signal(sig, SIG_DFL);
    raise(sig);
}

sigset_t heldSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kHeldSignals) {
        sigaddset(&set, sig);
    }
    return set;
}

void copyText(char (&to)[kNoticeSize], const std::string& text) {
    const std::size_t length = text.size() < kNoticeSize - 1 ? text.size() : kNoticeSize - 1;
    std::memcpy(to, text.data(), length);
    to[length] = '\0';
}

}  // namespace

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kHandledSignals) {
        sigaddset(&action.sa_mask, sig);
    }
    for (int sig : kHandledSignals) {
        struct sigaction inherited {};
        if (sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(sig, &action, nullptr);
    }
}

void removeOnSignal(const std::string& path) {
    g_removePathSet = 0;
    if (path.size() >= sizeof g_removePath) {
        return;
    }
    std::memcpy(g_removePath, path.c_str(), path.size() + 1);
    g_removePathSet = 1;
}

void forgetRemoveOnSignal() {
    g_removePathSet = 0;
}

namespace {

// While interrupts are held, this thread takes the held signals that come
// to the process, so that none waits for the end of the window: the thread
// that holds them blocks them, and another thread may not exist.
std::thread g_taker;
std::atomic<bool> g_takerEnds{false};

void takeHeldSignals() {
    const sigset_t held = heldSet();
    constexpr long kTickNanoseconds = 50L * 1000 * 1000;
    const timespec tick{0, kTickNanoseconds};
    while (!g_takerEnds.load()) {
        const int sig = sigtimedwait(&held, nullptr, &tick);
        if (sig > 0) {
            handleSignal(sig);
        }
    }
}

}  // namespace

void holdInterrupts(const HoldNotice& notice) {
    g_holding = 0;
    copyText(g_warning, notice.warning);
    copyText(g_warningTail, notice.warningTail + "\n");
    copyText(g_abandoned, notice.abandoned + "\n");
    const auto sinceEpoch = notice.end.time_since_epoch();
    const auto wholeSeconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    g_holdEnd.tv_sec = static_cast<time_t>(wholeSeconds.count());
    g_holdEnd.tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch - wholeSeconds).count());
    g_heldSignals = 0;
    g_holding = 1;
    // A handler that ran on this thread would cut the pause it is in short.
    const sigset_t held = heldSet();
    pthread_sigmask(SIG_BLOCK, &held, nullptr);
    g_takerEnds = false;
    try {
        g_taker = std::thread(takeHeldSignals);  // inherits the blocked signals, as sigtimedwait wants
    } catch (const std::system_error&) {
        // Without it a held signal waits for releaseInterrupts() (or for
        // another thread); the update is not cut short either way.
    }
}

void releaseInterrupts() {
    if (g_taker.joinable()) {
        g_takerEnds = true;
        g_taker.join();
    }
    g_holding = 0;
    const sigset_t held = heldSet();
    pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
}

}  // namespace tessaly
