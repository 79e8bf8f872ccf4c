// SPDX-License-Identifier: LGPL-2.1-or-later
// Input files, and output that replaces its target only when it is complete.
#ifndef TESSALY_FILES_HPP
#define TESSALY_FILES_HPP

#include <sys/stat.h>

#include <string>

namespace tessaly {

// The whole content of `path`, or of standard input for "-". A file larger
// than 16 MiB is refused before it is read, standard input once that much
// has been read. Throws Failure naming the file.
std::string readInputFile(const std::string& path);

// Writes `text` on standard output at once. Throws Failure, with the reason,
// when it cannot be written.
void writeStandardOutput(const std::string& text);

// Flushes and closes standard output at the end of the program. Throws
// Failure when anything written to it was lost.
void finishStandardOutput();

// `path` as an absolute path with "." and ".." applied and every symbolic
// link followed, also one that leads to nothing yet: the place that a file
// written there would take. Throws Failure when the current folder, which a
// relative path starts from, cannot be told.
std::string resolvedPath(const std::string& path);

// Where a command's data goes: standard output (an empty path or "-"), or
// the file that the path names, resolved through symbolic links as
// resolvedPath() resolves them.
//
// A regular file, or a new name, is written as a temporary file beside it,
// created at once (so that an unwritable place fails before any long work),
// and renamed over the target by commit(); an existing target's permission
// bits, and its owner and group where the process may set them, are kept.
// The temporary file is removed again without a commit, and when the
// program is ended by a signal; the target is then left as it was. A hard
// link to the target is not written through: the target is replaced.
//
// Anything else (a FIFO, a device, a socket) is opened at once and written
// directly by commit(), in order, never truncated or replaced.
class Output {
public:
    explicit Output(std::string path);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void commit(const std::string& data);

private:
    enum class Kind { StandardOutput, Replaced, Direct };

    void createTemporary(const struct stat* existing);  // nullptr for a new file
    void openDirect(bool socket);
    void discard();
    [[noreturn]] void fail(int error);

    Kind kind_ = Kind::StandardOutput;
    std::string path_;    // as the user gave it, for messages
    std::string target_;  // the file written: path_ with its links resolved
    std::string tempPath_;
    int fd_ = -1;
};

}  // namespace tessaly

#endif  // TESSALY_FILES_HPP
