// SPDX-License-Identifier: LGPL-2.1-or-later
// The library prints its diagnostic lines with printf, on the C library's
// stdout, which in a Python program is Python's standard output. While a
// LibraryLines lives, what the library prints on this thread is kept in it
// instead: the C library's `stdout` then points at a stream that hands each
// write to the LibraryLines of the thread that makes it, and passes what
// other threads print on to the real standard output. Python's own output
// (sys.stdout writes to the file descriptor, not through `stdout`) is never
// touched, so other Python threads print as usual during a long call.
#ifndef TESSALY_PYTHON_LIBRARY_LINES_HPP
#define TESSALY_PYTHON_LIBRARY_LINES_HPP

#include <optional>
#include <string>
#include <vector>

namespace tessaly::python {

class LibraryLines {
public:
    LibraryLines();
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

private:
    std::string text_;
    std::string* outer_;  // the text of the LibraryLines that was active on this thread before
};

}  // namespace tessaly::python

#endif  // TESSALY_PYTHON_LIBRARY_LINES_HPP
