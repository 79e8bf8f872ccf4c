// SPDX-License-Identifier: LGPL-2.1-or-later
// What a program writes to its standard output, descriptor 1, while a test
// looks: the library prints its diagnostics there with printf.
#ifndef OVELIN_TESTS_SUPPORT_CAPTURED_STDOUT_HPP
#define OVELIN_TESTS_SUPPORT_CAPTURED_STDOUT_HPP

#include <unistd.h>

#include <cstdio>
#include <string>

namespace test_support {

// Captures everything written to descriptor 1 while it lives, or until
// text() is called.
class CapturedStdout {
public:
    CapturedStdout() : file_(std::tmpfile()) {
        std::fflush(stdout);
        saved_ = ::dup(1);
        ::dup2(::fileno(file_), 1);
    }
    ~CapturedStdout() {
        restore();
        std::fclose(file_);
    }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    // Ends the capture and returns what was written.
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) {
            out += static_cast<char>(c);
        }
        return out;
    }

private:
    void restore() {
        if (saved_ >= 0) {
            std::fflush(stdout);
            ::dup2(saved_, 1);
            ::close(saved_);
            saved_ = -1;
        }
    }

    std::FILE* file_;
    int saved_ = -1;
};

// What a call printed on standard output.
template <typename Call>
std::string stdoutOf(Call call) {
    CapturedStdout capture;
    call();
    return capture.text();
}

}  // namespace test_support

#endif  // OVELIN_TESTS_SUPPORT_CAPTURED_STDOUT_HPP
