// SPDX-License-Identifier: LGPL-2.1-or-later
// The camera module's controller at 0x0C: its register map, the read-out of
// the stored blob and the update procedure. Pure logic, no system calls.
// It keeps its own model of the module rather than the library's protocol
// header: the library is tested against an independent account of the
// module, so that a mistake shared by both sides cannot pass unnoticed.
#ifndef OVELIN_SIM_CONTROLLER_HPP
#define OVELIN_SIM_CONTROLLER_HPP

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ovelin_sim {

using Bytes = std::vector<uint8_t>;

// What a module does with an upload that it reports as stored: keeps it,
// as a sound module does, or (to test the callers' read-back) keeps what it
// held before, or keeps the upload with its last byte changed.
enum class Commit { Store, Keep, Damage };

struct ModuleSettings {
    uint32_t identity = 0x30;
    uint32_t version = 0x00010006;
    std::map<uint32_t, uint32_t> info;
    std::optional<uint32_t> announcedSize;
    std::vector<uint32_t> statusSequence;
    uint32_t detail = 0;
    std::size_t capacity = 1u << 20;
    Bytes filler{0xFF};
    Commit commit = Commit::Store;
};

class Controller {
public:
    Controller(ModuleSettings settings, std::optional<Bytes> stored);

    ModuleSettings& settings() { return settings_; }
    const std::optional<Bytes>& stored() const { return stored_; }
    void store(std::optional<Bytes> blob) { stored_ = std::move(blob); }
    const Bytes& lastUpload() const { return upload_; }
    std::optional<uint32_t> lastChecksum() const { return checksum_; }

    // A write transaction: register number, then data.
    void write(const uint8_t* data, std::size_t length);
    // A write that a read follows in the same transfer: names the register.
    void point(const uint8_t* data, std::size_t length);
    // A read transaction from the register named last.
    void read(uint8_t* out, std::size_t length);

    // True once after a status read stored a new blob.
    bool takeCommit();

private:
    enum class Update { None, Open, Ended };

    uint32_t word(uint16_t reg);
    uint32_t status();
    void writeWord(uint16_t reg, uint32_t value);
    void receiveFrame(const uint8_t* payload, std::size_t length, bool last);

    ModuleSettings settings_;
    std::optional<Bytes> stored_;
    uint16_t pointer_ = 0;
    uint32_t infoIndex_ = 0;
    std::size_t readPosition_ = 0;

    Update update_ = Update::None;
    Bytes upload_;
    std::size_t uploadLength_ = 0;
    uint32_t uploadSum_ = 0;
    std::optional<uint32_t> checksum_;
    uint32_t verdict_ = 0;
    std::size_t statusIndex_ = 0;
    bool detailNext_ = false;
    bool committed_ = false;
    bool commitPending_ = false;
};

}  // namespace ovelin_sim

#endif  // OVELIN_SIM_CONTROLLER_HPP
