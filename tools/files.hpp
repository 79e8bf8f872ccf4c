// Input files, and output that replaces its target only when it is complete.
#ifndef TESSALY_FILES_HPP
#define TESSALY_FILES_HPP

#include <string>

namespace tessaly {

// The whole content of `path`, or of standard input for "-". Throws Failure
// naming the file.
std::string readInputFile(const std::string& path);

// Where a command's data goes: standard output (an empty path or "-"), or a
// file. A file is written as a temporary file beside it, created at once so
// that an unwritable place fails before any long work, and renamed over the
// target by commit(). Without a commit, and when the program is stopped by
// SIGINT, SIGTERM or SIGHUP, the temporary file is removed again and the
// target is left as it was.
class Output {
public:
    explicit Output(std::string path);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void commit(const std::string& data);

    // The target as the messages name it.
    std::string name() const;

private:
    void discard();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
};

}  // namespace tessaly

#endif  // TESSALY_FILES_HPP
