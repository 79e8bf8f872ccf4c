// SPDX-License-Identifier: LGPL-2.1-or-later
// The library prints its diagnostic lines with printf, on the C library's
// stdout, which every front end keeps for data. While a LibraryLines lives,
// what the library prints on this thread is kept in it instead: the C
// library's `stdout` then points at a stream that hands each write to the
// LibraryLines of the thread that makes it, and passes what other threads
// print on to the real standard output. Output that does not go through
// `stdout` (a write to descriptor 1, Python's sys.stdout) is never touched.
#ifndef TESSALY_EXCHANGE_LIBRARY_LINES_HPP
#define TESSALY_EXCHANGE_LIBRARY_LINES_HPP

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::exchange {

class LibraryLines {
public:
    // Called on the printing thread with each line as it ends, without its
    // line feed, and at the end with a last line that has none; so that a
    // front end can follow the stages of a long call.
    using Observer = std::function<void(const std::string& line)>;

    explicit LibraryLines(Observer observer = {});
    ~LibraryLines();
    LibraryLines(const LibraryLines&) = delete;
    LibraryLines& operator=(const LibraryLines&) = delete;

    // The lines printed so far on this thread, without their line feeds; a
    // last line without one counts too. A LibraryLines made while another
    // lives on the same thread keeps what is printed until it ends, and the
    // other one does not see it.
    std::vector<std::string> lines() const;
    // Whether a line equal to `line` was printed.
    bool has(const char* line) const;
    // The rest of the first line that starts with `prefix`, if one was printed.
    std::optional<std::string> after(const char* prefix) const;

    // Appends what the library printed; for the stand-in stream.
    void take(const char* data, std::size_t size);

private:
    std::string text_;
    std::size_t observed_ = 0;  // the bytes of text_ whose lines were observed
    Observer observer_;
    LibraryLines* outer_;  // the LibraryLines that was active on this thread before
};

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_LIBRARY_LINES_HPP
