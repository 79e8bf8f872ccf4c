// SPDX-License-Identifier: LGPL-2.1-or-later
// An update of the module through the library's Device, and its outcome as
// the library's lines tell it: the stage reached, the module's verdict,
// its status and detail.
#ifndef TESSALY_EXCHANGE_UPLOAD_HPP
#define TESSALY_EXCHANGE_UPLOAD_HPP

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/exchange/identity.hpp"
#include "src/exchange/library_lines.hpp"

namespace tessaly::exchange {

// Follows an update through the lines that the library prints at each of
// its stages.
class UploadStages {
public:
    enum class Stage {
        Opening,   // before the update flag was written
        Checksum,  // the flag written, the checksum not yet
        Frames,    // the checksum written, the frames going out
        Verdict,   // all frames sent, waiting for the module's verdict
    };
    enum class Verdict {
        None,              // none yet, or the update ended before the polls
        Stored,            // the module reported the update stored
        ChecksumMismatch,  // status 2: the data does not match its checksum
        NoRoom,            // status 3: it has no room for the data
        NoVerdict,         // it gave no verdict within the polls (`status`: its last one)
        LostContact,       // every poll's read failed
    };

    void observe(const std::string& line);

    Stage stage() const { return stage_; }
    Verdict verdict() const { return verdict_; }
    // The last status that a poll read, and with a refusal the value read after it.
    std::optional<std::uint32_t> status() const { return status_; }
    std::optional<long long> detail() const { return detail_; }

private:
    Stage stage_ = Stage::Opening;
    Verdict verdict_ = Verdict::None;
    std::optional<std::uint32_t> status_;
    std::optional<long long> detail_;
    int failedPolls_ = 0;
    bool pollFailed_ = false;
};

// What an update gave.
struct Upload {
    ModuleCheck check;            // the identity gate before the update
    bool started = false;         // the update flag was about to be written
    bool stored = false;          // the module reported the update stored
    int error = 0;                // the errno that the update left
    UploadStages stages;
};

struct UploadOptions {
    // Each of the library's lines, after the stages have seen it.
    LibraryLines::Observer lines;
    // Called right before the update starts and right after it has ended
    // (not when the module is missing), so that a front end holds what would
    // cut it short in between.
    std::function<void()> starting;
    std::function<void()> ended;
};

// Sends `blob` to the module on `bus` as writeJson does after its
// compression: the identity gate, then the update (the Device takes the
// blob as a mutable buffer).
Upload storeBlob(int bus, std::vector<unsigned char>& blob, const UploadOptions& options);

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_UPLOAD_HPP
