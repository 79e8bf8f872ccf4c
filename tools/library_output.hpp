// The library prints its diagnostics on standard output, which the tool keeps
// for data. While a LibraryOutput lives, descriptor 1 is a pipe: a thread
// reads the library's lines from it, prints them on standard error (through
// the status line) and hands each one to an observer, so that the tool can
// follow the stages of a long call.
#ifndef TESSALY_LIBRARY_OUTPUT_HPP
#define TESSALY_LIBRARY_OUTPUT_HPP

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "status_line.hpp"

namespace tessaly {

class LibraryOutput {
public:
    using Observer = std::function<void(const std::string& line)>;

    // With `echo` false the lines are kept but not printed, for calls whose
    // messages say nothing to the user.
    explicit LibraryOutput(StatusLine& status, Observer observer = {}, bool echo = true);
    ~LibraryOutput();
    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;

    // Puts standard output back and waits until every line has been passed on.
    void restore();

    // The lines seen so far, without their line feeds.
    std::vector<std::string> lines();

private:
    void forward(int readEnd);

    StatusLine& status_;
    Observer observer_;
    const bool echo_;
    int savedStdout_ = -1;
    std::thread forwarder_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace tessaly

#endif  // TESSALY_LIBRARY_OUTPUT_HPP
