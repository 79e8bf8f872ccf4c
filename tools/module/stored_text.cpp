// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/stored_text.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "cli/report.hpp"
#include "cli/status_line.hpp"
#include "module/bus_access.hpp"
#include "module/bus_number.hpp"
#include "module/facade_without_module.hpp"
#include "module/library_output.hpp"
#include "module/module_options.hpp"
#include "module/transfer_timing.hpp"
#include "ovelin_tessaly.hpp"
#include "src/module/protocol.hpp"

namespace tessaly {

namespace {

namespace protocol = Ovelin::protocol;

// The download runs inside one library call that reports nothing until it
// returns, so the line shows what is known for sure (the block count, the
// time so far) and an estimate from the pacing that never reaches the end
// before the call has returned.
std::string describeDownload(std::uint64_t blocks, Clock::time_point start) {
    // The estimate divides the elapsed time by the block pause and stops at blocks - 1. With 10
    // blocks the line stays at "about 9 of 10" however long the call lasts.
    const double elapsed = secondsSince(start);
    return "reading: about " + std::to_string(estimatedSteps(elapsed, kBlockPause, blocks)) + " of " +
           std::to_string(blocks) + " blocks, " + secondsText(elapsed);
}

// Which step of a download failed, as the library's lines tell it: the
// first failure that it names.
class DownloadSteps {
public:
    enum class Step { None, SizeRead, NothingStored, Start, Block };

    void observe(const std::string& line) {
        namespace lines = protocol::download_line;
        // The first match is kept, so a later line cannot replace the step that failed first.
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
            // The block failure is matched by prefix only, because a byte count follows it.
            // strtoul reads that count and stops at the first character that is no digit.
            step_ = Step::Block;
            bytesBefore_ = std::strtoul(line.c_str() + std::strlen(lines::kBlockFailed), nullptr, 10);
        }
    }
    Step step() const { return step_; }
    // The failed block, counted from 1.
    unsigned long block() const { return bytesBefore_ / kBlockBytes + 1; }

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
    // The outcome starts as Failed, so the early returns below need to set only the cause.
    StoredDownload result;
    DownloadSteps steps;
    std::vector<unsigned char> blob;
    int error = 0;
    {
        // The library's lines go through this object to steps while the device is in use; the
        // switch after this scope relies on what steps gathered. The device is declared later and
        // so is destroyed first, while library still exists.
        LibraryOutput library(status, [&](const std::string& line) { steps.observe(line); });
        Ovelin::Device device;
        // Cleared so that an errno left by earlier work is not reported as the reason for this
        // failure; if it is still 0, transferCause says that the transfer did not complete.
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
        // The identity is read again here, just before the download, so a module that answers
        // differently from an earlier check is refused before any stored data is read.
        if (*identity.identity != protocol::kModuleIdentity) {
            result.cause = "the module answers with another identity now (" + hexByte(*identity.identity) + ")";
            return result;
        }
        try {
            errno = 0;
            blob = duringStep(step, [&] { return device.get_tuning_data(); });
            // Saved at once, since restoring the output and building messages can change errno
            // before the switch below uses it.
            error = errno;
        } catch (const std::length_error&) {
            throw Failure(tooLarge);
        }
        library.restore();
    }
    // An empty blob stands both for a module that stores nothing and for a failed transfer. The
    // return value cannot tell them apart, so the step taken from the library's lines decides the
    // outcome.
    if (blob.empty()) {
        std::string of;
        // The total is added only for a real size: kNothingStored is a marker, and counting blocks
        // from it would give a meaningless number. Without a total the message reads "reading
        // block 3 failed".
        if (announcedSize && *announcedSize != protocol::kNothingStored) {
            of = " of " + std::to_string(downloadBlocks(*announcedSize));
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
        // Inflation works on the downloaded bytes alone, after the device has been closed at the
        // end of the scope above.
        result.text = duringStep(step, [&] {
            return facadeWithoutModule()->decompress(blob.data(), static_cast<unsigned int>(blob.size()));
        });
    } catch (const Failure&) {
        // This handler comes before the one for runtime_error so that a Failure reaches the caller
        // unchanged, whatever it derives from, and is not turned into NoInflate.
        throw;
    } catch (const std::runtime_error& e) {
        result.outcome = StoredDownload::Outcome::NoInflate;
        result.cause = "the data that the module stores does not inflate: " + std::string(e.what());
        return result;
    }
    // An empty result is kept apart from NoInflate: the data did inflate, but there is no text to
    // hand on.
    if (result.text.empty()) {
        result.outcome = StoredDownload::Outcome::Empty;
        result.cause = "the data that the module stores inflates to an empty text, which is no tuning file";
        return result;
    }
    result.outcome = StoredDownload::Outcome::Text;
    return result;
}

std::string readStoredText(const ModuleTarget& target) {
    // The node and the module are checked before the progress line starts, so a missing one ends
    // the command first.
    requireBusNode(target.bus);
    const ModuleCheck check = checkModuleAndStoredSize(target.bus);
    requireModule(target, check);

    const std::uint32_t size = check.storedSize.value_or(0);
    // The size counts as known only when it was read and is not the marker for nothing stored.
    // Otherwise blocks stays 0 and the status line gets an empty Describe, with no estimate to
    // show.
    const bool sizeKnown = check.storedSize && size != protocol::kNothingStored;
    const std::uint64_t blocks = sizeKnown ? downloadBlocks(size) : 0;
    // The status line's callback holds start and blocks by reference, so both are declared outside
    // the scope of status and outlive it.
    const Clock::time_point start = Clock::now();
    StoredDownload download;
    {
        StatusLine status(sizeKnown ? StatusLine::Describe([&] { return describeDownload(blocks, start); })
                                    : StatusLine::Describe());
        download = downloadStoredText(target, "reading the tuning file from the module", status, nullptr,
                                      check.storedSize,
                                      "the module announces a stored size of " + std::to_string(size) +
                                          " bytes, more than can be held");
        // Without a text the line is finished with an empty string, and the exceptions below,
        // thrown after status is gone, carry the message.
        status.finish(download.outcome == StoredDownload::Outcome::Text
                          ? "read " + std::to_string(blocks) + " blocks (" + std::to_string(size) + " bytes) in " +
                                secondsText(secondsSince(start))
                          : std::string());
    }
    // Only a failed transfer gets the hint to try again; the other outcomes describe what the
    // module stores, which a repeat would not change.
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

}  // namespace tessaly
