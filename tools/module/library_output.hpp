// SPDX-License-Identifier: LGPL-2.1-or-later
// The library prints its diagnostics on standard output, which the tool keeps
// for data. While a LibraryOutput lives, descriptor 1 is a pipe: a thread
// reads the library's lines from it, prints them on standard error (through
// the status line) and hands each one to an observer, so that the tool can
// follow the stages of a long call.
#ifndef TESSALY_LIBRARY_OUTPUT_HPP
#define TESSALY_LIBRARY_OUTPUT_HPP

#include <functional>
#include <string>
#include <thread>

#include "cli/status_line.hpp"

namespace tessaly {

class LibraryOutput {
public:
    using Observer = std::function<void(const std::string& line)>;

    // Whether the library's lines reach standard error. Hidden is for calls
    // whose messages say nothing to the user.
    enum class Lines { Shown, Hidden };

    explicit LibraryOutput(StatusLine& status, Observer observer = {}, Lines lines = Lines::Shown);
    ~LibraryOutput();
    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;

    // Puts standard output back and waits until every line has been passed on.
    void restore();

private:
    void forward(int readEnd);

    StatusLine& status_;
    Observer observer_;
    const Lines lines_;
    int savedStdout_ = -1;
    std::thread forwarder_;
};

}  // namespace tessaly

#endif  // TESSALY_LIBRARY_OUTPUT_HPP
