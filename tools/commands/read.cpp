// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly read: the stored tuning file, as JSON text.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/status_line.hpp"
#include "commands/json_text.hpp"
#include "commands/registry.hpp"
#include "module/bus_access.hpp"
#include "module/facade_without_module.hpp"
#include "module/library_output.hpp"
#include "module/module_options.hpp"
#include "ovelin_tessaly.hpp"
#include "src/module/protocol.hpp"

namespace tessaly {

namespace {

namespace protocol = Ovelin::protocol;

// The library pauses after each block; the transfer itself comes on top.
constexpr double kSecondsPerBlock = protocol::kPauseAfterBlockUs / 1e6;
constexpr std::uint32_t kBlockSize = protocol::kBlockSize;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The download runs inside one library call that reports nothing until it
// returns, so the line shows what is known for sure (the block count, the
// time so far) and an estimate from the pacing that never reaches the end
// before the call has returned.
std::string describeDownload(std::uint32_t blocks, Clock::time_point start) {
    const double elapsed = secondsSince(start);
    const auto estimate = std::min<std::uint64_t>(blocks > 0 ? blocks - 1 : 0,
                                                  static_cast<std::uint64_t>(elapsed / kSecondsPerBlock));
    char text[128];
    std::snprintf(text, sizeof text, "reading: about %llu of %u blocks, %.1f s",
                  static_cast<unsigned long long>(estimate), blocks, elapsed);
    return text;
}

}  // namespace

namespace {

// Which step of a download failed, as the library's lines tell it: the
// first failure that it names.
class DownloadSteps {
public:
    enum class Step { None, SizeRead, NothingStored, Start, Block };

    void observe(const std::string& line) {
        namespace lines = protocol::download_line;
        if (step_ != Step::None) {
            return;
        }
        if (line == lines::kSizeReadFailed) {
            step_ = Step::SizeRead;
        } else if (line == lines::kNothingStored) {
            step_ = Step::NothingStored;
        } else if (line == lines::kStartFailed) {
            step_ = Step::Start;
        } else if (line.rfind(lines::kBlockFailed, 0) == 0) {
            step_ = Step::Block;
            bytesBefore_ = std::strtoul(line.c_str() + std::strlen(lines::kBlockFailed), nullptr, 10);
        }
    }
    Step step() const { return step_; }
    // The failed block, counted from 1.
    unsigned long block() const { return bytesBefore_ / kBlockSize + 1; }

private:
    Step step_ = Step::None;
    unsigned long bytesBefore_ = 0;
};

// Why a transfer failed: the errno it left, or, for a transfer that the
// kernel reports as incomplete without one, that.
std::string transferCause(int error) {
    return error != 0 ? errnoText(error) : "the transfer did not complete";
}

}  // namespace

StoredDownload downloadStoredText(const ModuleTarget& target, const std::string& step, StatusLine& status,
                                  std::optional<std::uint32_t>* version,
                                  std::optional<std::uint32_t> announcedSize, const std::string& tooLarge) {
    StoredDownload result;
    DownloadSteps steps;
    std::vector<unsigned char> blob;
    int error = 0;
    {
        LibraryOutput library(status, [&](const std::string& line) { steps.observe(line); });
        Ovelin::Device device;
        errno = 0;
        if (device.init(target.bus) == 0) {
            result.cause = "opening " + busNode(target.bus) + " failed: " + transferCause(errno);
            return result;
        }
        // As OvelinUtils::getVersion and readJson do: each behind the identity gate.
        if (version != nullptr && device.probe() == 1) {
            const int word = device.get_version();
            if (word != -2) {
                *version = static_cast<std::uint32_t>(word);
            }
        }
        const IdentityRead identity = readIdentity(device);
        if (!identity.identity) {
            result.cause = "reading the module's identity failed: " + identity.failure;
            return result;
        }
        if (*identity.identity != protocol::kModuleIdentity) {
            char text[96];
            std::snprintf(text, sizeof text, "the module answers with another identity now (0x%02x)",
                          unsigned{*identity.identity});
            result.cause = text;
            return result;
        }
        try {
            errno = 0;
            blob = duringStep(step, [&] { return device.get_tuning_data(); });
            error = errno;
        } catch (const std::length_error&) {
            throw Failure(tooLarge);
        }
        library.restore();
    }
    if (blob.empty()) {
        std::string of;
        if (announcedSize && *announcedSize != protocol::kNothingStored) {
            of = " of " + std::to_string((std::uint64_t{*announcedSize} + kBlockSize - 1) / kBlockSize);
        }
        switch (steps.step()) {
        case DownloadSteps::Step::NothingStored:
            result.outcome = StoredDownload::Outcome::NothingStored;
            result.cause = "the module stores no tuning file (its size register says that nothing is stored)";
            break;
        case DownloadSteps::Step::None:  // an announced size of 0: no block to read
            result.outcome = StoredDownload::Outcome::NothingStored;
            result.cause = "the module stores no tuning file (its size register says that it stores 0 bytes)";
            break;
        case DownloadSteps::Step::SizeRead:
            result.cause = "reading the stored size failed: " + transferCause(error);
            break;
        case DownloadSteps::Step::Start:
            result.cause = "starting the read-out failed: " + transferCause(error);
            break;
        case DownloadSteps::Step::Block:
            result.cause = "reading block " + std::to_string(steps.block()) + of + " failed: " + transferCause(error);
            break;
        }
        return result;
    }
    try {
        result.text = duringStep(step, [&] {
            return facadeWithoutModule()->decompress(blob.data(), static_cast<unsigned int>(blob.size()));
        });
    } catch (const Failure&) {
        throw;
    } catch (const std::runtime_error& e) {
        result.outcome = StoredDownload::Outcome::NoInflate;
        result.cause = "the data that the module stores does not inflate: " + std::string(e.what());
        return result;
    }
    if (result.text.empty()) {
        result.outcome = StoredDownload::Outcome::Empty;
        result.cause = "the data that the module stores inflates to an empty text, which is no tuning file";
        return result;
    }
    result.outcome = StoredDownload::Outcome::Text;
    return result;
}

std::string readStoredText(const ModuleTarget& target) {
    requireBusNode(target.bus);
    const ModuleCheck check = checkModuleAndStoredSize(target.bus);
    requireModule(target, check);

    const std::uint32_t size = check.storedSize.value_or(0);
    const bool sizeKnown = check.storedSize && size != protocol::kNothingStored;
    const std::uint32_t blocks = sizeKnown ? (size + kBlockSize - 1) / kBlockSize : 0;
    const Clock::time_point start = Clock::now();
    StoredDownload download;
    {
        StatusLine status(sizeKnown ? StatusLine::Describe([&] { return describeDownload(blocks, start); })
                                    : StatusLine::Describe());
        download = downloadStoredText(target, "reading the tuning file from the module", status, nullptr,
                                      check.storedSize,
                                      "the module announces a stored size of " + std::to_string(size) +
                                          " bytes, more than can be held");
        char done[128];
        std::snprintf(done, sizeof done, "read %u blocks (%u bytes) in %.1f s", blocks, size,
                      secondsSince(start));
        status.finish(download.outcome == StoredDownload::Outcome::Text ? done : "");
    }
    if (download.outcome == StoredDownload::Outcome::Failed) {
        throw Failure("reading the tuning file from " + describeTarget(target) + " failed: " + download.cause,
                      {"the module keeps what it stores; a failed transfer can be passing: try the same "
                       "command again"});
    }
    if (download.outcome != StoredDownload::Outcome::Text) {
        throw Failure(download.cause);
    }
    return download.text;
}

namespace {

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
