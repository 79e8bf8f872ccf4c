// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/upload.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "src/exchange/identity.hpp"
#include "src/module/protocol.hpp"
#include "ovelin_tessaly.hpp"

namespace tessaly::exchange {

namespace {

namespace lines = Ovelin::protocol::upload_line;

// Sends a blob to the module and works out from the library's printed lines how far the upload
// came. storeBlob passes the identity gate, then makes a single set_tuning_data call; meanwhile
// the LibraryLines observer hands each line to UploadStages::observe, which moves the stage on and
// records verdict, status and detail, before the caller's own observer gets it. `stored` rests on
// the call's return value alone, not on the verdict.
bool startsWith(const std::string& line, const char* text) {
    return line.compare(0, std::strlen(text), text) == 0;
}

// A refusal's line ends in " val: DETAIL", the value read after the status.
long long detailOf(const std::string& line) {
    // " val: 42" gives 42. Without a space, npos + 1 wraps to 0 and the line is parsed from its
    // start.
    return std::strtoll(line.c_str() + line.find_last_of(' ') + 1, nullptr, 10);
}

}  // namespace

void UploadStages::observe(const std::string& line) {
    if (line == lines::kFlagWritten) {
        stage_ = Stage::Checksum;
    } else if (line == lines::kChecksumWritten) {
        stage_ = Stage::Frames;
    } else if (line == lines::kAllSent) {
        stage_ = Stage::Verdict;
    } else if (line == lines::kSucceeded) {
        verdict_ = Verdict::Stored;
    } else if (startsWith(line, lines::kVerifyFailed)) {
        verdict_ = Verdict::ChecksumMismatch;
        status_ = Ovelin::protocol::kStatusVerifyFailed;
        detail_ = detailOf(line);
    } else if (startsWith(line, lines::kTooLarge)) {
        verdict_ = Verdict::NoRoom;
        status_ = Ovelin::protocol::kStatusTooLarge;
        detail_ = detailOf(line);
    } else if (startsWith(line, lines::kStatusReadFailed)) {
        ++failedPolls_;
        pollFailed_ = true;
    } else if (startsWith(line, lines::kStatus)) {
        // After a failed read the library shows -1, which is no status.
        if (!pollFailed_) {
            status_ = static_cast<std::uint32_t>(std::strtol(line.c_str() + std::strlen(lines::kStatus), nullptr, 10));
        }
        pollFailed_ = false;
    } else if (line == lines::kNoVerdict) {
        // A single poll that was answered is enough for NoVerdict; LostContact needs every one of
        // the kStatusPolls reads to have failed.
        verdict_ = failedPolls_ == Ovelin::protocol::kStatusPolls ? Verdict::LostContact : Verdict::NoVerdict;
    }
}

Upload storeBlob(int bus, std::vector<unsigned char>& blob, const UploadOptions& options) {
    Upload upload;
    const LibraryLines library([&](const std::string& line) {
        upload.stages.observe(line);
        if (options.lines) {
            options.lines(line);
        }
    });
    Ovelin::Device device;
    // The identity gate, as writeJson's probe() reads it, with its cause.
    upload.check = openAndIdentify(device, bus, library);
    if (!upload.check.present) {
        return upload;
    }
    if (options.starting) {
        options.starting();
    }
    upload.started = true;
    errno = 0;
    const int result = device.set_tuning_data(blob.data(), static_cast<unsigned>(blob.size()));
    // Taken before ended() runs, as that callback may change errno. It tells something only when
    // `stored` is false.
    upload.error = errno;
    upload.stored = result == 0;
    if (options.ended) {
        options.ended();
    }
    return upload;
}

}  // namespace tessaly::exchange
