// SPDX-License-Identifier: LGPL-2.1-or-later
// The emulated controller at 0x0C, driven by raw i2c-dev calls: register
// map, read-out of the stored blob and the update procedure.
#include <gtest/gtest.h>

#include "ovelin_sim.hpp"
#include "raw_bus.hpp"
#include "test_data.hpp"

namespace {

using raw::Bytes;

// Steps of 7 modulo 256 repeat only after 256 bytes, so a shifted or swapped block shows up. The
// start value makes blobs of equal length differ.
Bytes pattern(std::size_t length, uint8_t start = 0) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(start + i * 7);
    }
    return bytes;
}

class Controller : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so bus 1 is already declared when its node is
    // opened.
    void SetUp() override {
        fd_ = raw::openBus(1);
        ASSERT_GE(fd_, 0);
    }
    // Closes the descriptor while bed_ still exists, since members are destroyed after TearDown.
    void TearDown() override { ::close(fd_); }

    // Selects before each read, and gives nullopt when either the selection or the transfer fails.
    std::optional<uint32_t> read(uint16_t reg) { return raw::select(fd_) == 0 ? raw::read32(fd_, reg) : std::nullopt; }
    // Six bytes are two for the register and four for the value. A failed ASSERT leaves only this
    // helper, so the test body goes on with the failure recorded.
    void write(uint16_t reg, uint32_t value) { ASSERT_TRUE(raw::select(fd_) == 0 && raw::write32(fd_, reg, value) == 6); }
    // A failed read comes back as an empty block, which the size and content checks of the callers
    // then catch.
    Bytes block(uint16_t length = 64) {
        raw::select(fd_);
        return raw::readRegister(fd_, 0x0615, length).value_or(Bytes{});
    }

    ovelin_sim::Testbed bed_;
    // Has to follow bed_, because members are initialised in the order of their declaration.
    ovelin_sim::Module module_ = bed_.module(1);
    int fd_ = -1;
};

TEST_F(Controller, WordRegistersTravelMostSignificantByteFirst) {
    module_.version(0x01020304).identity(0x30).info(7, 0xA1B2C3D4).info(0, 5);
    ASSERT_EQ(raw::select(fd_), 0);
    EXPECT_EQ(raw::readRegister(fd_, 0x0101, 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(read(0x0103), 0x30u);
    write(0x0605, 7);
    EXPECT_EQ(read(0x0606), 0xA1B2C3D4u);
    write(0x0605, 0);
    EXPECT_EQ(read(0x0606), 5u);
    // An index that was given no value reads as 0, not as a failed transfer.
    write(0x0605, 99);
    EXPECT_EQ(read(0x0606), 0u);
}

TEST_F(Controller, DefaultContentIsTheEmbeddedTuningFile) {
    const Bytes blob = ovelin_sim::defaultBlob();
    EXPECT_EQ(module_.storedContent(), blob);
    EXPECT_EQ(read(0x0618), blob.size());
    const std::string text = test_support::testData("vc4-v2/imx477.json");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(ovelin_sim::inflateBlob(blob), text);
    EXPECT_EQ(blob, ovelin_sim::deflateText(text));  // level 9, same zlib
}

TEST_F(Controller, SizeRegisterFollowsTheStoreUnlessAnnounced) {
    module_.storedBlob(pattern(100));
    EXPECT_EQ(read(0x0618), 100u);
    module_.storeNothing();
    EXPECT_EQ(read(0x0618), 0xFFFFFFFFu);
    // An announced size takes precedence over the store, which is still empty here.
    module_.announcedSize(0x7FFFFFC1);
    EXPECT_EQ(read(0x0618), 0x7FFFFFC1u);
}

TEST_F(Controller, ReadOutGivesTheBlobThenFillerFromEachStart) {
    const Bytes blob = pattern(70, 1);
    module_.storedBlob(blob).filler({0xAB, 0xCD});
    write(0x0619, 0x00400001);
    Bytes received = block();
    // The second block continues where the first stopped: 64 bytes, then the last 6 of the blob
    // and 58 of filler. The filler pair starts at index 70, so even indexes hold 0xAB and odd
    // ones, up to 127, hold 0xCD.
    const Bytes second = block();
    received.insert(received.end(), second.begin(), second.end());
    ASSERT_EQ(received.size(), 128u);
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 70), blob);
    EXPECT_EQ(received[70], 0xAB);
    EXPECT_EQ(received[71], 0xCD);
    EXPECT_EQ(received[127], 0xCD);
    write(0x0619, 0x00400001);  // starts again from the first byte
    EXPECT_EQ(block(16), Bytes(blob.begin(), blob.begin() + 16));
    write(0x0619, 0x12345678);  // not the start command: the position stays
    EXPECT_EQ(block(16), Bytes(blob.begin() + 16, blob.begin() + 32));
}

struct UpdateCase {
    const char* name;
    std::size_t length;
    bool rightChecksum;
    std::size_t capacity;
    std::vector<uint32_t> script;
    uint32_t detail;
    std::vector<uint32_t> reads;  // successive reads of 0x0616 after the blob
    bool stored;
};

class Updates : public Controller, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(Updates, StatusReadsAndTheStoredBlob) {
    const UpdateCase& c = GetParam();
    const Bytes before = pattern(10, 99);
    module_.storedBlob(before).capacity(c.capacity).statusSequence(c.script).detail(c.detail);
    const Bytes blob = pattern(c.length);
    // Flipping the lowest bit gives a sum that is certain to differ from the right one.
    const uint32_t sum = raw::checksum(blob) ^ (c.rightChecksum ? 0 : 1);
    ASSERT_TRUE(raw::sendUpdate(fd_, blob, sum));
    std::vector<uint32_t> reads;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        // A failed read becomes 0xDEAD, which no case expects, so it shows as a mismatch and the
        // remaining reads still run.
        reads.push_back(read(0x0616).value_or(0xDEAD));
    }
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(module_.storedContent(), c.stored ? blob : before);
    EXPECT_EQ(module_.lastChecksum(), sum);
    // The module keeps what it received only up to its capacity: 40 bytes sent against 39 leave 39
    // here, and the store keeps its old blob.
    EXPECT_EQ(module_.lastUpload(), Bytes(blob.begin(), blob.begin() + static_cast<long>(std::min(c.length, c.capacity))));
}

// Scripted statuses come first and the real verdict after them, so busy_twice reads 1, 1, 0. After
// a 2 or 3 the next read gives the detail: a wrong checksum alternates 2, 7, 2, 7, while
// scripted_mismatch reads 2, detail 0, then the verdict 0, and the blob is stored.
INSTANTIATE_TEST_SUITE_P(
    Controller, Updates,
    ::testing::Values(
        UpdateCase{"verdict_at_once", 33, true, 1 << 20, {}, 0, {0, 0}, true},
        UpdateCase{"empty_blob", 0, true, 1 << 20, {}, 0, {0}, true},
        UpdateCase{"whole_frames_only", 32, true, 1 << 20, {}, 0, {0}, true},
        UpdateCase{"busy_then_done", 20, true, 1 << 20, {1, 0}, 0, {1, 0}, true},
        UpdateCase{"busy_twice", 20, true, 1 << 20, {1, 1}, 0, {1, 1, 0}, true},
        UpdateCase{"checksum_mismatch", 20, false, 1 << 20, {}, 7, {2, 7, 2, 7}, false},
        UpdateCase{"scripted_mismatch", 20, true, 1 << 20, {2}, 0, {2, 0, 0}, true},
        UpdateCase{"too_large", 40, true, 39, {}, 12, {3, 12}, false},
        UpdateCase{"fits_exactly", 40, true, 40, {}, 0, {0}, true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Controller, StatusIsBusyWhileTheUpdateIsOpen) {
    EXPECT_EQ(read(0x0616), 0u);  // no update yet
    write(0x0616, 0x00100001);
    write(0x0617, raw::checksum({}));
    EXPECT_EQ(read(0x0616), 1u);
    // A register read of the data window only names it: the blob goes on.
    raw::select(fd_);
    ASSERT_TRUE(raw::readRegister(fd_, 0x0615, 4));
    EXPECT_EQ(read(0x0616), 1u);
    // A frame with fewer than 16 data bytes ends the blob. This one carries none, so the update
    // closes with an empty blob, whose size then reads 0 and not the all ones of an empty store.
    ASSERT_EQ(raw::writeMessage(fd_, {0x06, 0x15}), 1);  // the last frame: nothing more
    EXPECT_EQ(read(0x0616), 0u);
    EXPECT_EQ(module_.storedContent(), Bytes{});
    EXPECT_EQ(read(0x0618), 0u);
}

TEST_F(Controller, EachUpdateReplaysTheStatusSequence) {
    module_.statusSequence({1, 0});
    for (int round = 0; round < 2; ++round) {
        // The round number shifts the pattern, so the second check cannot pass on the blob left by
        // the first.
        const Bytes blob = pattern(5, static_cast<uint8_t>(round));
        ASSERT_TRUE(raw::sendUpdate(fd_, blob, raw::checksum(blob)));
        EXPECT_EQ(read(0x0616), 1u);
        EXPECT_EQ(read(0x0616), 0u);
        EXPECT_EQ(module_.storedContent(), blob);
    }
}

TEST_F(Controller, FramesAlsoArriveAsPlainWrites) {
    const Bytes blob = pattern(16);
    write(0x0616, 0x00100001);
    write(0x0617, raw::checksum(blob));
    Bytes frame{0x06, 0x15};
    frame.insert(frame.end(), blob.begin(), blob.end());
    raw::select(fd_);
    // 18 bytes are the register and a full frame, which does not end the update. The two register
    // bytes sent next are the empty last frame that does.
    ASSERT_EQ(::write(fd_, frame.data(), frame.size()), 18);
    ASSERT_EQ(::write(fd_, frame.data(), 2), 2);
    EXPECT_EQ(read(0x0616), 0u);
    EXPECT_EQ(module_.storedContent(), blob);
}

}  // namespace
