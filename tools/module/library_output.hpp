// SPDX-License-Identifier: LGPL-2.1-or-later
// The library prints its diagnostics on standard output, which the tool keeps
// for data. While a LibraryOutput lives, the library's lines on this thread
// are caught (src/exchange/library_lines.hpp), printed on standard error
// through the status line and handed to an observer, so that the tool can
// follow the stages of a long call.
#ifndef TESSALY_LIBRARY_OUTPUT_HPP
#define TESSALY_LIBRARY_OUTPUT_HPP

#include <functional>
#include <optional>
#include <string>

#include "cli/status_line.hpp"
#include "src/exchange/library_lines.hpp"

namespace tessaly {

class LibraryOutput {
public:
    using Observer = std::function<void(const std::string& line)>;

    // Whether the library's lines reach standard error. Hidden is for calls
    // whose messages say nothing to the user.
    enum class Lines { Shown, Hidden };

    explicit LibraryOutput(StatusLine& status, Observer observer = {}, Lines lines = Lines::Shown);
    LibraryOutput(const LibraryOutput&) = delete;
    LibraryOutput& operator=(const LibraryOutput&) = delete;

    // The observer of the exchange's calls that catch the lines themselves.
    exchange::LibraryLines::Observer observer() const;

    // Ends the catching; every line has been passed on.
    void restore();

private:
    void pass(const std::string& line) const;

    StatusLine& status_;
    Observer observer_;
    const Lines lines_;
    std::optional<exchange::LibraryLines> caught_;
};

}  // namespace tessaly

#endif  // TESSALY_LIBRARY_OUTPUT_HPP
