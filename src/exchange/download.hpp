// SPDX-License-Identifier: LGPL-2.1-or-later
// The download of the tuning file that the module stores, as the library's
// readJson does it (the identity gate, the stored size, the read-out in
// blocks with the protocol's pause after each, the inflation), with the same
// transfers; and between blocks a question whether to stop, so that a front
// end can end a read on a signal.
#ifndef TESSALY_EXCHANGE_DOWNLOAD_HPP
#define TESSALY_EXCHANGE_DOWNLOAD_HPP

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "src/exchange/library_lines.hpp"

namespace tessaly::exchange {

struct DownloadOptions {
    // Also read the module's version word first (as getVersion does, behind
    // the identity gate).
    bool version = false;
    // Asked before each block; true ends the download as Stopped.
    std::function<bool()> stop;
    // The library's lines.
    LibraryLines::Observer lines;
};

// What a download gave.
struct Download {
    enum class Outcome {
        Text,           // the text, in `text`
        NothingStored,  // the size register says that nothing (or 0 bytes) is stored
        Empty,          // the stored data inflates to an empty text
        NoInflate,      // the stored data does not inflate (`detail`: zlib's words)
        TooLarge,       // the module announces more than can be held
        Failed,         // a step failed (`step`, `error`); nothing was changed on the module
        Stopped,        // `stop` asked to end it
    };
    enum class Step {
        None,
        Open,           // opening the bus node
        Identity,       // reading the identity (`identity`: another one, when one answered)
        SizeRead,       // reading the stored size
        Start,          // starting the read-out
        Block,          // reading block `block` of `blocks`
    };
    Outcome outcome = Outcome::Failed;
    Step step = Step::None;
    int error = 0;                            // the errno of the failed step, 0 for a transfer left incomplete
    std::optional<std::uint32_t> identity;    // another identity than the module's
    bool nothingAnswers = false;              // no device acknowledged the address
    bool selectFailed = false;                // the identity's address selection failed
    std::optional<std::uint32_t> announced;   // the stored size, once read
    std::optional<std::uint32_t> version;     // with options.version, when read
    std::uint64_t block = 0;                  // the failed block, counted from 1
    std::uint64_t blocks = 0;                 // the blocks of the announced size
    std::string text;
    std::string detail;
};

Download downloadStored(int bus, const DownloadOptions& options);

}  // namespace tessaly::exchange

#endif  // TESSALY_EXCHANGE_DOWNLOAD_HPP
