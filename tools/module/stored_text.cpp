// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/stored_text.hpp"


#include "cli/report.hpp"
#include "cli/status_line.hpp"
#include "module/bus_access.hpp"
#include "module/bus_number.hpp"
#include "module/module_options.hpp"
#include "module/transfer_timing.hpp"
#include "ovelin_tessaly.hpp"
#include "src/exchange/download.hpp"
#include "src/module/protocol.hpp"

namespace tessaly {

namespace {

namespace protocol = Ovelin::protocol;

// The download runs inside one library call that reports nothing until it
// returns, so the line shows what is known for sure (the block count, the
// time so far) and an estimate from the pacing that never reaches the end
// before the call has returned.
std::string describeDownload(std::uint64_t blocks, Clock::time_point start) {
    // Read once, so that the estimated block count and the time shown belong to the same moment.
    const double elapsed = secondsSince(start);
    return "reading: about " + std::to_string(estimatedSteps(elapsed, kBlockPause, blocks)) + " of " +
           std::to_string(blocks) + " blocks, " + secondsText(elapsed);
}

}  // namespace

// Runs the library's download and turns its outcome into a StoredDownload. An announced size that
// is too large throws here; the other outcomes are returned with a clause in `cause`, so that each
// caller can word its own failure around it.
StoredDownload downloadStoredText(const ModuleTarget& target, const std::string& step, StatusLine& status,
                                  std::optional<std::uint32_t>* version,
                                  std::optional<std::uint32_t> announcedSize, const std::string& tooLarge) {
    using Outcome = exchange::Download::Outcome;
    using Step = exchange::Download::Step;
    exchange::DownloadOptions options;
    options.version = version != nullptr;
    options.lines = [&](const std::string& line) { status.printLine(line); };
    const exchange::Download download = duringStep(step, [&] { return exchange::downloadStored(target.bus, options); });
    // Copied before the outcome is looked at, so the caller gets the version word even when a
    // later step failed. When none was read, the caller's value stays untouched.
    if (version != nullptr && download.version) {
        *version = download.version;
    }
    StoredDownload result;
    switch (download.outcome) {
    case Outcome::Text:
        result.outcome = StoredDownload::Outcome::Text;
        result.text = download.text;
        return result;
    case Outcome::TooLarge:
        throw Failure(tooLarge);
    case Outcome::NothingStored:
        result.outcome = StoredDownload::Outcome::NothingStored;
        // Two register values lead here, the protocol's mark for nothing stored and a plain size
        // of 0; the message tells them apart.
        result.cause = download.announced == protocol::kNothingStored
                           ? "the module stores no tuning file (its size register says that nothing is stored)"
                           : "the module stores no tuning file (its size register says that it stores 0 bytes)";
        return result;
    case Outcome::NoInflate:
        result.outcome = StoredDownload::Outcome::NoInflate;
        result.cause = "the data that the module stores does not inflate: " + download.detail;
        return result;
    case Outcome::Empty:
        result.outcome = StoredDownload::Outcome::Empty;
        result.cause = "the data that the module stores inflates to an empty text, which is no tuning file";
        return result;
    // These two leave the switch while the other cases return or throw. The result keeps its
    // initial outcome, Failed, and the code below only adds the cause.
    case Outcome::Failed:
    case Outcome::Stopped:
        break;
    }
    const std::string cause = transferCause(download.error);
    switch (download.step) {
    case Step::Open:
        result.cause = "opening " + busNode(target.bus) + " failed: " + cause;
        break;
    case Step::Identity:
        // An identity that is present was read but did not pass, so its byte is shown; an absent
        // one means that the read itself failed.
        result.cause = download.identity ? "the module answers with another identity now (" +
                                               hexByte(*download.identity) + ")"
                                         : "reading the module's identity failed: " + cause;
        break;
    case Step::SizeRead:
        result.cause = "reading the stored size failed: " + cause;
        break;
    case Step::Start:
        result.cause = "starting the read-out failed: " + cause;
        break;
    case Step::Block: {
        std::string of;
        // The total comes from the caller's earlier size check, not from this download. With 74
        // blocks expected the message says "reading block 3 of 74 failed"; without a usable size
        // it says "reading block 3 failed".
        if (announcedSize && *announcedSize != protocol::kNothingStored) {
            of = " of " + std::to_string(downloadBlocks(*announcedSize));
        }
        result.cause = "reading block " + std::to_string(download.block) + of + " failed: " + cause;
        break;
    }
    // No step was recorded, so the cause stays empty.
    case Step::None:
        break;
    }
    return result;
}

// Checks the node and the module first, so that a missing bus or module is reported as such and
// not as a failed download; then downloads under a progress line and throws for every outcome but
// Text.
std::string readStoredText(const ModuleTarget& target) {
    requireBusNode(target.bus);
    const ModuleCheck check = checkModuleAndStoredSize(target.bus);
    requireModule(target, check);

    const std::uint32_t size = check.storedSize.value_or(0);
    // An unread size and the mark for nothing stored both count as unknown: the progress line then
    // gets no description. The download runs all the same, and its own outcome decides what is
    // reported.
    const bool sizeKnown = check.storedSize && size != protocol::kNothingStored;
    const std::uint64_t blocks = sizeKnown ? downloadBlocks(size) : 0;
    const Clock::time_point start = Clock::now();
    // Declared outside the block so that the status line is gone before a failure is thrown below,
    // while the result outlives it.
    StoredDownload download;
    {
        // The description captures `blocks` and `start` by reference; both are declared before the
        // status line and so outlive it.
        StatusLine status(sizeKnown ? StatusLine::Describe([&] { return describeDownload(blocks, start); })
                                    : StatusLine::Describe());
        download = downloadStoredText(target, "reading the tuning file from the module", status, nullptr,
                                      check.storedSize,
                                      "the module announces a stored size of " + std::to_string(size) +
                                          " bytes, more than can be held");
        // The closing line appears only with a text; otherwise finish gets an empty string, and
        // the exceptions below carry the message.
        status.finish(download.outcome == StoredDownload::Outcome::Text
                          ? "read " + std::to_string(blocks) + " blocks (" + std::to_string(size) + " bytes) in " +
                                secondsText(secondsSince(start))
                          : std::string());
    }
    // Only a failed transfer gets the hint to try again. The remaining outcomes describe what the
    // module holds, which a repeated read would not change, so their cause is thrown alone.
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
