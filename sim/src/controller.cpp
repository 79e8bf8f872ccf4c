// SPDX-License-Identifier: LGPL-2.1-or-later
#include "controller.hpp"

#include <algorithm>

namespace ovelin_sim {

namespace {

// Models the module as a register machine driven by whole bus transactions. A write names a
// register and passes its payload on, either as a command word or as a piece of an upload; a read
// answers from the register named last. An update opens on its command word, gathers and sums data
// frames, and gets its verdict when a short frame arrives. The upload reaches the stored blob only
// later, in a status read that reports success, and takeCommit() then tells the caller.
constexpr uint16_t kVersion = 0x0101;
constexpr uint16_t kIdentity = 0x0103;
constexpr uint16_t kInfoIndex = 0x0605;
constexpr uint16_t kInfoValue = 0x0606;
constexpr uint16_t kTuningData = 0x0615;
constexpr uint16_t kUpdateFlag = 0x0616;
constexpr uint16_t kChecksum = 0x0617;
constexpr uint16_t kTuningSize = 0x0618;
constexpr uint16_t kReadStart = 0x0619;

constexpr uint32_t kOpenUpdate = 0x00100001;
constexpr uint32_t kStartReadOut = 0x00400001;
constexpr uint32_t kNothingStored = 0xFFFFFFFF;
// Counts the two register bytes too, so a 32-byte blob sent as two 18-byte frames is still open; a
// bare 06 15 then ends it.
constexpr std::size_t kFrameLength = 18;

constexpr uint32_t kStatusBusy = 1;
constexpr uint32_t kStatusSuccess = 0;
constexpr uint32_t kStatusMismatch = 2;
constexpr uint32_t kStatusTooLarge = 3;

uint16_t registerOf(const uint8_t* data) { return static_cast<uint16_t>(data[0] << 8 | data[1]); }

uint32_t wordOf(const uint8_t* data) {
    return uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
}

}  // namespace

Controller::Controller(ModuleSettings settings, std::optional<Bytes> stored)
    : settings_(std::move(settings)), stored_(std::move(stored)) {}

void Controller::point(const uint8_t* data, std::size_t length) {
    // Data bytes are ignored here. Sent through write(), a bare 06 15 ahead of a read would count
    // as a short frame and end an open update.
    if (length >= 2) {
        pointer_ = registerOf(data);
    }
}

void Controller::write(const uint8_t* data, std::size_t length) {
    if (length < 2) {
        return;
    }
    pointer_ = registerOf(data);
    if (pointer_ == kTuningData) {
        if (update_ == Update::Open) {
            receiveFrame(data + 2, length - 2, length < kFrameLength);
        }
        return;
    }
    if (length == 6) {
        writeWord(pointer_, wordOf(data + 2));
    }
}

void Controller::writeWord(uint16_t reg, uint32_t value) {
    switch (reg) {
        case kInfoIndex:
            infoIndex_ = value;
            break;
        case kUpdateFlag:
            if (value == kOpenUpdate) {
                update_ = Update::Open;
                upload_.clear();
                uploadLength_ = 0;
                uploadSum_ = 0;
                checksum_.reset();
                statusIndex_ = 0;
                detailNext_ = false;
                committed_ = false;
            }
            break;
        case kChecksum:
            // The verdict is fixed by the last frame, so a checksum counts only if it comes before
            // that frame.
            if (update_ == Update::Open) {
                checksum_ = value;
            }
            break;
        case kReadStart:
            if (value == kStartReadOut) {
                readPosition_ = 0;
            }
            break;
        default:
            break;
    }
}

void Controller::receiveFrame(const uint8_t* payload, std::size_t length, bool last) {
    // Count and sum every byte, but keep no more than the capacity.
    for (std::size_t i = 0; i < length; ++i) {
        uploadSum_ += payload[i];
    }
    // The capacity can be lowered during an update, so the comparison keeps the subtraction from
    // wrapping.
    const std::size_t room = settings_.capacity > upload_.size() ? settings_.capacity - upload_.size() : 0;
    upload_.insert(upload_.end(), payload, payload + std::min(length, room));
    uploadLength_ += length;
    if (!last) {
        return;
    }
    update_ = Update::Ended;
    // Size is judged before the checksum. For the bytes 01 02 the sum is 3 and the expected
    // checksum 0xFFFFFFFC.
    if (uploadLength_ > settings_.capacity) {
        verdict_ = kStatusTooLarge;
    } else if (!checksum_ || ~uploadSum_ != *checksum_) {
        verdict_ = kStatusMismatch;
    } else {
        verdict_ = kStatusSuccess;
    }
}

uint32_t Controller::status() {
    // The detail takes one read; the next one reports a status again.
    if (detailNext_) {
        detailNext_ = false;
        return settings_.detail;
    }
    if (update_ == Update::None) {
        return kStatusSuccess;
    }
    if (update_ == Update::Open) {
        return kStatusBusy;
    }
    const std::vector<uint32_t>& sequence = settings_.statusSequence;
    const uint32_t reported = statusIndex_ < sequence.size() ? sequence[statusIndex_++] : verdict_;
    // A scripted 0 stores nothing unless the verdict is also success, and committed_ stops
    // repeated status reads from storing the same upload twice.
    if (reported == kStatusSuccess && verdict_ == kStatusSuccess && !committed_) {
        if (settings_.commit != Commit::Keep) {
            stored_ = upload_;
        }
        if (settings_.commit == Commit::Damage && !stored_->empty()) {
            stored_->back() ^= 0xFF;
        }
        committed_ = true;
        commitPending_ = true;
    }
    detailNext_ = reported == kStatusMismatch || reported == kStatusTooLarge;
    return reported;
}

uint32_t Controller::word(uint16_t reg) {
    switch (reg) {
        case kVersion:
            return settings_.version;
        case kIdentity:
            return settings_.identity;
        case kInfoIndex:
            return infoIndex_;
        case kInfoValue: {
            const auto found = settings_.info.find(infoIndex_);
            return found == settings_.info.end() ? 0 : found->second;
        }
        case kUpdateFlag:
            return status();
        case kChecksum:
            return checksum_.value_or(0);
        case kTuningSize:
            if (settings_.announcedSize) {
                return *settings_.announcedSize;
            }
            return stored_ ? static_cast<uint32_t>(stored_->size()) : kNothingStored;
        default:
            return 0;
    }
}

void Controller::read(uint8_t* out, std::size_t length) {
    // Must come before word(), since a status read uses up a scripted status or the detail.
    if (length == 0) {
        return;
    }
    if (pointer_ == kTuningData) {
        const std::size_t blobLength = stored_ ? stored_->size() : 0;
        const Bytes& filler = settings_.filler;
        // The position survives between reads, so a blob can be fetched in pieces; only the start
        // command rewinds it.
        for (std::size_t i = 0; i < length; ++i, ++readPosition_) {
            if (readPosition_ < blobLength) {
                out[i] = (*stored_)[readPosition_];
            } else {
                // With a 5-byte blob and a 2-byte filler, position 8 gives filler[1].
                out[i] = filler.empty() ? 0 : filler[(readPosition_ - blobLength) % filler.size()];
            }
        }
        return;
    }
    const uint32_t value = word(pointer_);
    for (std::size_t i = 0; i < length; ++i) {
        // The bound keeps the shift within 0 to 24; longer reads are padded with zeros.
        out[i] = i < 4 ? static_cast<uint8_t>(value >> (24 - 8 * i)) : 0;
    }
}

bool Controller::takeCommit() {
    const bool pending = commitPending_;
    commitPending_ = false;
    return pending;
}

}  // namespace ovelin_sim
