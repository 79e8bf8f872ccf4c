#include "signals.hpp"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace tessaly {

namespace {

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The temporary file that a signal handler removes; one at a time.
char g_removePath[PATH_MAX];
volatile sig_atomic_t g_removePathSet = 0;

extern "C" void removeAndDie(int sig) {
    if (g_removePathSet) {
        unlink(g_removePath);
    }
    // Die by the same signal, so that the parent sees how the program ended.
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = removeAndDie;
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

}  // namespace tessaly
