// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/download.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

#include "src/exchange/facade_without_module.hpp"
#include "src/exchange/identity.hpp"
#include "src/module/protocol.hpp"
#include "ovelin_tessaly.hpp"

namespace tessaly::exchange {

namespace {

namespace protocol = Ovelin::protocol;

// Takes the download by value and changes only these three fields, so whatever was learned before
// the failure, such as the version or the block count, still reaches the caller.
Download failed(Download download, Download::Step step, int error) {
    download.outcome = Download::Outcome::Failed;
    download.step = step;
    download.error = error;
    return download;
}

// The stored blob, block by block as Device::get_tuning_data reads it, into
// `blob`, with the same transfers and the library's line for each failure;
// the memory grows with the blocks read, so that a size that cannot be held
// fails when it is reached and a stop comes before.
Download readBlocks(Ovelin::Device& device, const DownloadOptions& options, Download download,
                    std::vector<unsigned char>& blob) {
    std::uint32_t announced = 0;
    // Cleared before each transfer so that a failure which sets no errno reports 0 and not a
    // leftover from an earlier call. After a failure it is copied before printf, which may change
    // it.
    errno = 0;
    if (protocol::readAnnouncedSize(device, announced) != 0) {
        const int error = errno;
        std::printf("%s\n", protocol::download_line::kSizeReadFailed);
        return failed(std::move(download), Download::Step::SizeRead, error);
    }
    download.announced = announced;
    if (announced == protocol::kNothingStored) {
        std::printf("%s\n", protocol::download_line::kNothingStored);
        download.outcome = Download::Outcome::NothingStored;
        return download;
    }
    // Checked before the start command is sent, so an oversized announcement ends the download
    // without starting the read.
    if (announced > protocol::kMaxAnnouncedSize) {
        download.outcome = Download::Outcome::TooLarge;
        return download;
    }
    // Rounds up to whole blocks: one byte more than a block gives 2, exactly one block gives 1,
    // and 0 gives 0. The 64-bit sum keeps a size near the 32-bit limit from wrapping.
    download.blocks = (std::uint64_t{announced} + protocol::kBlockSize - 1) / protocol::kBlockSize;
    device.rw_state.reg_addr = Ovelin::READ_START_REG;
    device.rw_state.reg_value = protocol::kReadStartCommand;
    errno = 0;
    if (device.write32(&device.rw_state) != 0) {
        const int error = errno;
        std::printf("%s\n", protocol::download_line::kStartFailed);
        return failed(std::move(download), Download::Step::Start, error);
    }
    try {
        for (std::uint64_t block = 0; block < download.blocks; ++block) {
            // Asked before each block, the first included, so a stop takes effect between
            // transfers and never in the middle of one.
            if (options.stop && options.stop()) {
                download.outcome = Download::Outcome::Stopped;
                return download;
            }
            // Makes room for exactly one more block before the read writes into it. The last block
            // is read whole as well, so the blob's final size is a multiple of the block size and
            // can exceed the announced size.
            blob.resize(static_cast<std::size_t>((block + 1) * protocol::kBlockSize));
            device.rw_state.reg_addr = Ovelin::TUNING_DATA_REG;
            errno = 0;
            if (device.i2c_read_reg(&device.rw_state, blob.data() + block * protocol::kBlockSize,
                                    protocol::kBlockSize) != 0) {
                const int error = errno;
                // Shows how many bytes arrived before the failed block.
                std::printf("%s%d\n", protocol::download_line::kBlockFailed,
                            static_cast<int>(block * protocol::kBlockSize));
                // Counted from 1, unlike the loop variable: a failure on the first read gives
                // block 1 with 0 bytes printed as arrived.
                download.block = block + 1;
                return failed(std::move(download), Download::Step::Block, error);
            }
            usleep(protocol::kPauseAfterBlockUs);
        }
    } catch (const std::bad_alloc&) {
        // Growing the blob can fail with bad_alloc, or with length_error past the vector's maximum
        // size; both end as TooLarge and drop the blocks read so far.
        blob = {};
        download.outcome = Download::Outcome::TooLarge;
        return download;
    } catch (const std::length_error&) {
        blob = {};
        download.outcome = Download::Outcome::TooLarge;
        return download;
    }
    // An announced size of 0: no block to read.
    download.outcome = blob.empty() ? Download::Outcome::NothingStored : Download::Outcome::Text;
    return download;
}

}  // namespace

// Works in two stages. The inner scope holds the device while it checks the module's identity and
// reads the blob; the text is decompressed only after that scope has closed the device object's
// lifetime. Each early return carries the outcome reached and leaves the text unfilled.
Download downloadStored(int bus, const DownloadOptions& options) {
    Download download;
    std::vector<unsigned char> blob;
    {
        // Declared before the device, so it is destroyed after it and is still in place while the
        // device's destructor runs.
        const LibraryLines library(options.lines);
        Ovelin::Device device;
        errno = 0;
        if (device.init(bus) == 0) {
            return failed(std::move(download), Download::Step::Open, errno);
        }
        // As OvelinUtils::getVersion and readJson do: each behind the identity gate.
        if (options.version && device.probe() == 1) {
            const int word = device.get_version();
            if (word != -2) {
                download.version = static_cast<std::uint32_t>(word);
            }
        }
        // Marks how many lines exist already, so that selectFailedSince looks only at those added
        // by the identity read and not at ones from opening or probing.
        const std::size_t before = library.lines().size();
        const IdentityRead identity = readIdentity(device);
        if (!identity.identity) {
            download.selectFailed = selectFailedSince(library, before);
            download.nothingAnswers = identity.nothingAnswers;
            return failed(std::move(download), Download::Step::Identity, identity.error);
        }
        if (*identity.identity != protocol::kModuleIdentity) {
            // The identity is kept only when it is not the expected one. The error is 0 because
            // the read itself succeeded.
            download.identity = identity.identity;
            return failed(std::move(download), Download::Step::Identity, 0);
        }
        // The download is moved in and handed back, so the version found above is kept alongside
        // the block results.
        download = readBlocks(device, options, std::move(download), blob);
        if (download.outcome != Download::Outcome::Text) {
            return download;
        }
    }
    try {
        // Gets the whole blob, padding of the last block included. Running out of memory passes on
        // to the caller, while a runtime_error becomes NoInflate with its message as the detail.
        download.text = facadeWithoutModule()->decompress(blob.data(), static_cast<unsigned int>(blob.size()));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::runtime_error& e) {
        download.outcome = Download::Outcome::NoInflate;
        download.detail = e.what();
        return download;
    }
    // The outcome is still Text from readBlocks at this point; a blob that decompresses to nothing
    // turns it into Empty.
    if (download.text.empty()) {
        download.outcome = Download::Outcome::Empty;
    }
    return download;
}

}  // namespace tessaly::exchange
