// SPDX-License-Identifier: LGPL-2.1-or-later
// The tuning file that the module stores, as read and export read it and as
// write reads it for its backup and its read-back.
#ifndef TESSALY_STORED_TEXT_HPP
#define TESSALY_STORED_TEXT_HPP

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly {

struct ModuleTarget;
class StatusLine;

// The tuning file that the module stores, read as "tessaly read" reads it
// (with its progress line); throws Failure when the module is missing,
// stores nothing or the read fails.
std::string readStoredText(const ModuleTarget& target);

// What a download of the stored text gave.
struct StoredDownload {
    enum class Outcome {
        Text,           // the text, in `text`
        NothingStored,  // the size register says that nothing (or 0 bytes) is stored
        Empty,          // the stored data inflates to an empty text
        NoInflate,      // the stored data does not inflate
        Failed,         // a transfer failed; nothing was changed on the module
    };
    Outcome outcome = Outcome::Failed;
    std::string text;
    // Without a text, what was found, as a clause: "the module stores no
    // tuning file (its size register says that nothing is stored)", "reading
    // block 3 of 74 failed: Input/output error".
    std::string cause;
};

// The library's download of the stored text, as readJson does it (the
// identity gate, the download, the inflation), as one step named `step`,
// with the library's lines on standard error through `status`; first the
// module's version word into `version`, when given. `announcedSize`, when known, numbers the blocks
// of a message. Throws Failure with `tooLarge` when the module announces
// more than can be held.
StoredDownload downloadStoredText(const ModuleTarget& target, const std::string& step, StatusLine& status,
                                  std::optional<std::uint32_t>* version,
                                  std::optional<std::uint32_t> announcedSize, const std::string& tooLarge);

}  // namespace tessaly

#endif  // TESSALY_STORED_TEXT_HPP
