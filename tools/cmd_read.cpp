// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly read: the stored tuning file, as JSON text.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>

#include "bus_access.hpp"
#include "command_line.hpp"
#include "commands.hpp"
#include "files.hpp"
#include "json_text.hpp"
#include "library_output.hpp"
#include "module/protocol.hpp"
#include "module_options.hpp"
#include "ovelin_tessaly.hpp"
#include "report.hpp"
#include "status_line.hpp"

namespace tessaly {

namespace {

namespace protocol = Ovelin::protocol;

// The library pauses after each block; the transfer itself comes on top.
constexpr double kSecondsPerBlock = protocol::kPauseAfterBlockUs / 1e6;
constexpr std::uint32_t kBlockSize = protocol::kBlockSize;

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time during a download cannot bend the
// result.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The download runs inside one library call that reports nothing until it
// returns, so the line shows what is known for sure (the block count, the
// time so far) and an estimate from the pacing that never reaches the end
// before the call has returned.
std::string describeDownload(std::uint32_t blocks, Clock::time_point start) {
    const double elapsed = secondsSince(start);
    // With 10 blocks the estimate stops at 9. The test for 0 blocks matters because the
    // subtraction is unsigned: 0 - 1 would wrap to 4294967295 and lift the limit.
    const auto estimate = std::min<std::uint64_t>(blocks > 0 ? blocks - 1 : 0,
                                                  static_cast<std::uint64_t>(elapsed / kSecondsPerBlock));
    char text[128];
    std::snprintf(text, sizeof text, "reading: about %llu of %u blocks, %.1f s",
                  static_cast<unsigned long long>(estimate), blocks, elapsed);
    return text;
}

}  // namespace

// Opens the module, asks for its version when the caller wants it, then reads the text, turning
// the exceptions it expects into Failures with a message for the user. An empty result is passed
// on as it is; readStoredText() treats it as a failed read.
std::string downloadStoredText(const ModuleTarget& target, const std::string& step,
                               std::optional<std::uint32_t>* version, const std::string& tooLarge) {
    try {
        Ovelin::OvelinUtils module(target.bus);
        if (version != nullptr) {
            const int word = module.getVersion();
            // For -2 the optional is left untouched, so a caller that passes in an empty one can
            // tell that no version was obtained.
            if (word != -2) {
                *version = static_cast<std::uint32_t>(word);
            }
        }
        return duringStep(step, [&] { return module.readJson(); });
    } catch (const Failure&) {
        // Failure is itself a runtime_error, so this handler has to come before the last one.
        // Otherwise the "out of memory while ..." from duringStep() would be reported as data that
        // does not inflate.
        throw;
    } catch (const std::length_error&) {
        // length_error derives from logic_error, so the runtime_error handler below would not
        // catch it.
        throw Failure(tooLarge);
    } catch (const std::runtime_error& e) {
        throw Failure("the data that the module stores does not inflate: " + std::string(e.what()));
    }
}

// Checks the bus node and the module first, downloads under a progress line, and only then looks
// for the reason if the text came back empty. It returns non-empty text or throws.
std::string readStoredText(const ModuleTarget& target) {
    requireBusNode(target.bus);
    const ModuleCheck check = checkModuleAndStoredSize(target.bus);
    requireModule(target.bus, check);

    std::string text;
    const std::uint32_t size = check.storedSize.value_or(0);
    // The marker kNothingStored is no real size, so it must not reach the block count. An
    // announced size of 0 does count as known and gives 0 blocks.
    const bool sizeKnown = check.storedSize && size != protocol::kNothingStored;
    // Rounded up, so that a partly filled last block counts: a size of kBlockSize + 1 gives 2
    // blocks, exactly kBlockSize gives 1.
    const std::uint32_t blocks = sizeKnown ? (size + kBlockSize - 1) / kBlockSize : 0;
    const Clock::time_point start = Clock::now();
    {
        // The status line's thread reads `blocks` and `start` by reference; both are declared
        // outside this block and so outlive it. Without a known size there is no describe
        // function, and therefore no line and no thread.
        StatusLine status(sizeKnown ? StatusLine::Describe([&] { return describeDownload(blocks, start); })
                                    : StatusLine::Describe());
        // Declared after `status`, so it is destroyed before it, also when the download throws.
        LibraryOutput library(status);
        text = downloadStoredText(target, "reading the tuning file from the module", nullptr,
                                  "the module announces a stored size of " + std::to_string(size) +
                                      " bytes, more than can be held");
        library.restore();
        char done[128];
        std::snprintf(done, sizeof done, "read %u blocks (%u bytes) in %.1f s", blocks, size,
                      secondsSince(start));
        // After an empty text the progress line is just cleared, and the Failure below does the
        // talking. When no thread was started, finish() prints nothing, so an unknown size never
        // shows up as "read 0 blocks".
        status.finish(text.empty() ? "" : done);
    }
    if (text.empty()) {
        // `size` is 0 also when the check gave no size at all, so both tests ask for storedSize
        // first; a missing size falls through to the general message.
        if (check.storedSize && size == protocol::kNothingStored) {
            throw Failure("the module stores no tuning file");
        }
        if (check.storedSize && size == 0) {
            throw Failure("the module announces a stored tuning file of 0 bytes");
        }
        throw Failure("reading the tuning file from " + describeTarget(target) + " failed");
    }
    return text;
}

namespace {

// The command line and the output place are settled before the module is read, and the output is
// committed last, so an error on the way leaves the target file untouched.
int runRead(const Invocation& invocation) {
    const ParsedArgs args = parseArgs(
        "read", withModuleOptions({{"output", 'o', true}, {"pretty", 0, false}}), invocation.args);
    if (!args.positional().empty()) {
        throw UsageError("read", "unexpected argument '" + args.positional().front() + "'");
    }
    const ModuleTarget target = moduleTarget("read", args, invocation.argv);
    Output output(fileOption("read", args, "output"));

    std::string text = readStoredText(target);
    if (args.has("pretty")) {
        // Text that is not valid JSON only earns a warning here: it is still written, unindented,
        // and the exit code stays 0. Without --pretty the text is not inspected at all.
        if (const auto problem = duringStep("checking the stored text", [&] { return inspectJson(text); })) {
            say("warning: " + describeProblem("the stored text", *problem) + "; it is written as it is");
        } else {
            text = duringStep("indenting the stored text", [&] { return indentJson(text); });
        }
    }
    output.commit(text);
    return 0;
}

}  // namespace

// A const at namespace scope is private to its source file by default; `extern` lets other files
// refer to this one.
extern const Command kReadCommand = {
    "read",
    "print the tuning file that the module stores",
    "Usage: tessaly read [--bus N | --simulate] [-o FILE] [--pretty]\n"
    "\n"
    "Reads the tuning file that the camera module stores and prints it as JSON\n"
    "text, byte for byte as it was stored, on standard output or into FILE.\n"
    "The module sends it in %BLOCK_BYTES%-byte blocks %BLOCK_PAUSE% apart; on a terminal, standard\n"
    "error shows how far the read has come.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE    write the text into FILE, which is replaced only\n"
    "                       when the whole file has been read\n"
    "      --pretty         indent the JSON text (values stay as they are)\n"
    "%MODULE%"
    "  -h, --help           show this help\n"
    "\n"
    "Exit status: 0 when the file was read, 1 when the module is missing,\n"
    "stores nothing or the read failed, 2 for a wrong command line.\n",
    runRead,
};

}  // namespace tessaly
