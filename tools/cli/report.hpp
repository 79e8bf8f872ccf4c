// SPDX-License-Identifier: LGPL-2.1-or-later
// How the tool ends and what it says on standard error.
#ifndef TESSALY_REPORT_HPP
#define TESSALY_REPORT_HPP

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tessaly {

// Exit codes, as documented in --help.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the module, a file or a conversion failed; a write was declined
constexpr int kExitUsage = 2;   // the command line is wrong

// A failure at run time: "tessaly: <message>", then the hint lines indented,
// and exit code 1.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message, std::vector<std::string> hints = {})
        : std::runtime_error(message), hints_(std::move(hints)) {}
    const std::vector<std::string>& hints() const { return hints_; }

private:
    std::vector<std::string> hints_;
};

// A wrong command line: "tessaly: <message> (try 'tessaly <command> --help')",
// then the hint lines, and exit code 2.
class UsageError : public std::runtime_error {
public:
    UsageError(std::string command, const std::string& message, std::vector<std::string> hints = {})
        : std::runtime_error(message), command_(std::move(command)), hints_(std::move(hints)) {}
    const std::string& command() const { return command_; }
    const std::vector<std::string>& hints() const { return hints_; }

private:
    std::string command_;
    std::vector<std::string> hints_;
};

// Runs one step of a command. Memory exhaustion in it is reported as
// "out of memory while STEP", never as the allocator's own words; so is a
// thread that cannot start (std::thread's resource_unavailable_try_again:
// no memory for its stack, or the limit of threads reached).
template <typename Step>
auto duringStep(const std::string& step, Step&& run) -> decltype(run()) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        throw Failure("out of memory while " + step);
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::resource_unavailable_try_again) {
            throw;
        }
        throw Failure("out of memory while " + step);
    }
}

// One line on standard error: "tessaly: <message>".
void say(const std::string& message);

// Lines on standard error, indented under the line before them.
void sayHints(const std::vector<std::string>& hints);

// Asks "<question> [y/N] " on standard error and reads the answer from
// standard input: only "y" or "yes" is a yes, and the end of the input is a
// no, so that a script that gives no answer never goes on by accident.
bool confirmed(const std::string& question);

// strerror as a std::string.
std::string errnoText(int error);

}  // namespace tessaly

#endif  // TESSALY_REPORT_HPP
