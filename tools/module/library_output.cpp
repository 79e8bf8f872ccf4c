// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/library_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "cli/report.hpp"

namespace tessaly {

LibraryOutput::LibraryOutput(StatusLine& status, Observer observer, Lines lines)
    : status_(status), observer_(std::move(observer)), lines_(lines) {
    std::fflush(stdout);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw Failure("cannot create a pipe for the library's messages: " + errnoText(errno));
    }
    savedStdout_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedStdout_ < 0 || dup2(ends[1], STDOUT_FILENO) < 0) {
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        if (savedStdout_ >= 0) {
            close(savedStdout_);
        }
        throw Failure("cannot redirect the library's messages: " + errnoText(error));
    }
    close(ends[1]);
    try {
        forwarder_ = duringStep("starting the relay of the library's messages", [this, readEnd = ends[0]] {
            return std::thread([this, readEnd] { forward(readEnd); });
        });
    } catch (...) {
        dup2(savedStdout_, STDOUT_FILENO);
        close(savedStdout_);
        close(ends[0]);
        savedStdout_ = -1;
        throw;
    }
}

LibraryOutput::~LibraryOutput() {
    restore();
}

void LibraryOutput::restore() {
    if (savedStdout_ < 0) {
        return;
    }
    std::fflush(stdout);
    // Descriptor 1 held the last write end of the pipe: once it points back at
    // the real standard output, the forwarder reads the end of the stream.
    dup2(savedStdout_, STDOUT_FILENO);
    close(savedStdout_);
    savedStdout_ = -1;
    forwarder_.join();
}

void LibraryOutput::forward(int readEnd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(readEnd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // The observer first, so that the progress line drawn again
            // below the printed line shows the stage that it announces.
            if (observer_) {
                observer_(line);
            }
            if (lines_ == Lines::Shown) {
                status_.printLine(line);
            }
        }
    }
    // A last line without its line feed is passed on too.
    if (!pending.empty() && lines_ == Lines::Shown) {
        status_.printLine(pending);
    }
    close(readEnd);
}

}  // namespace tessaly
