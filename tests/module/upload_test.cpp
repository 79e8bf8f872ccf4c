// SPDX-License-Identifier: LGPL-2.1-or-later
// calcCheckSum, set_tuning_data and writeJson: the update flag, the checksum,
// the data frames, the status polls with their pauses, every failure, and
// the round trip through the module.
#include <functional>

#include "module_fixture.hpp"

namespace module_test {
namespace {

using Ovelin::Device;
using Ovelin::OvelinUtils;

const std::string kPrefix = "[set_tuning_data] ";
const std::string kOpening = kPrefix + "Write update flag.\n" + kPrefix + "Write checksum.\n";
const std::string kSent = kPrefix + "All data has been sent.\n" + kPrefix + "Updating...\n";
const std::string kSuccess = kPrefix + "Firmware update successful.\n";

// Works out the expected checksum apart from calcCheckSum. The sum wraps at 32 bits, and an empty
// blob gives the complement of 0, 0xFFFFFFFF.
uint32_t checksumOf(const Bytes& blob) {
    uint32_t sum = 0;
    for (uint8_t byte : blob) {
        sum += byte;
    }
    return ~sum;
}

Bytes pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        // Starts at 0xF0 so that bytes above 0x7F occur even in short blobs; a sum over signed
        // bytes would come out different. The values wrap: index 5 gives 0xFF, index 6 gives 0x02.
        bytes[i] = static_cast<uint8_t>(0xF0 + i * 3);
    }
    return bytes;
}

// The steps of an upload up to the end of its last frame.
Steps framesOf(const Bytes& blob) {
    // The opening is six steps: a selection and a write for each register, each pair followed by
    // its pause. The step counts in the failure table build on this.
    Steps out = write32("0x0616", 0x00100001) + Steps{"pause 1000000"} + write32("0x0617", checksumOf(blob)) +
                Steps{"pause 100000"};
    std::size_t at = 0;
    // Each full frame is three steps, the pause included. With 32 bytes the loop runs twice and
    // leaves nothing over.
    for (; blob.size() - at >= 16; at += 16) {
        out = out + Steps{"select", "send 06 15 " + hex(Bytes(blob.begin() + at, blob.begin() + at + 16)), "pause 10000"};
    }
    const Bytes rest(blob.begin() + at, blob.end());
    // A last frame is sent even when no bytes remain, then as the bare register 06 15, and no
    // pause follows it. 17 bytes end with a frame of one byte, 32 with an empty one.
    return out + Steps{"select", rest.empty() ? "send 06 15" : "send 06 15 " + hex(rest)};
}

// Three steps: the pause comes before the read, so even the first status is read only after 5 s.
Steps poll(uint32_t status) { return Steps{"pause 5000000"} + read32("0x0616", status); }

class Upload : public DeviceTest {
protected:
    // Taking the blob by value gives set_tuning_data writable bytes of its own and leaves the
    // caller's blob as the reference to compare with.
    int upload(Bytes blob, std::string* printed) {
        int result = 0;
        *printed = stdoutOf([&] { result = device_.set_tuning_data(blob.data(), static_cast<unsigned>(blob.size())); });
        return result;
    }
};

TEST_F(Upload, CalcCheckSumIsTheComplementOfTheByteSum) {
    unsigned char abc[] = {'a', 'b', 'c'};
    unsigned char high[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const Ovelin::I2C_RW_STATE before = device_.rw_state;
    // 97 + 98 + 99 is 294, or 0x126, and its complement is 0xFFFFFED9. Lengths of zero or below
    // add nothing and give the complement of 0, which is -1.
    EXPECT_EQ(static_cast<uint32_t>(device_.calcCheckSum(abc, 3)), 0xFFFFFED9u);
    EXPECT_EQ(static_cast<uint32_t>(device_.calcCheckSum(high, 4)), ~0x3FCu);
    EXPECT_EQ(device_.calcCheckSum(abc, 0), -1);
    EXPECT_EQ(device_.calcCheckSum(abc, -5), -1);
    EXPECT_EQ(device_.calcCheckSum(nullptr, 0), -1);
    EXPECT_EQ(device_.rw_state.reg_addr, before.reg_addr);
    EXPECT_EQ(device_.rw_state.reg_value, before.reg_value);
    EXPECT_TRUE(bed_.transcript().empty());
}

TEST_F(Upload, FramesCarrySixteenBytesAndTheLastOneTheRest) {
    // Covers an empty last frame with and without full ones before it (0 and 32) and a last frame
    // of one byte (17 and 33).
    for (const std::size_t length : {0u, 17u, 32u, 33u}) {
        SCOPED_TRACE(length);
        bed_.clearTranscript();
        const uint64_t before = bed_.pausedMicros();
        const Bytes blob = pattern(length);
        std::string printed;
        EXPECT_EQ(upload(blob, &printed), 0);
        EXPECT_EQ(printed, kOpening + kSent + kSuccess);
        EXPECT_EQ(steps(bed_), framesOf(blob) + poll(0));
        EXPECT_EQ(module_.storedContent(), blob);
        EXPECT_EQ(module_.lastChecksum(), checksumOf(blob));
        // The opening pauses add up to 1,100,000. For 33 bytes, two full frames add 20,000 and the
        // single poll 5,000,000, in all 6,120,000 microseconds.
        EXPECT_EQ(bed_.pausedMicros() - before, 1100000u + 10000u * (length / 16) + 5000000u);
    }
    EXPECT_EQ(checksumOf({}), 0xFFFFFFFFu);
}

TEST_F(Upload, PollsFollowTheModulesStatus) {
    struct Case {
        const char* name;
        std::vector<uint32_t> statuses;
        uint32_t detail;
        int result;
        std::string printed;
        Steps polls;
    };
    // A 2 or 3 ends the upload after one more read of 0x0616, without a pause, for the detail. Any
    // other nonzero value is printed as a flag and polled again, but only once: a second busy
    // answer is a failure.
    const Case cases[] = {
        {"busy, then done", {1, 0}, 0, 0, kPrefix + "flag: 1\n" + kSuccess, poll(1) + poll(0)},
        {"verification failed, detail 7", {2}, 7, -1, kPrefix + "Firmware verification failed. val: 7\n",
         poll(2) + read32("0x0616", 7)},
        {"verification failed, detail 0", {2}, 0, -1, kPrefix + "Firmware verification failed. val: 0\n",
         poll(2) + read32("0x0616", 0)},
        {"too large", {3}, 5, -1, kPrefix + "Firmware too large. val: 5\n", poll(3) + read32("0x0616", 5)},
        {"busy twice", {1, 1}, 0, -1, kPrefix + "flag: 1\n" + kPrefix + "flag: 1\n" + kPrefix + "Firmware update failed.\n",
         poll(1) + poll(1)},
        {"another value", {4, 0}, 0, 0, kPrefix + "flag: 4\n" + kSuccess, poll(4) + poll(0)},
    };
    const Bytes blob = pattern(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bed_.clearTranscript();
        module_.statusSequence(c.statuses).detail(c.detail);
        const uint64_t before = bed_.pausedMicros();
        std::string printed;
        EXPECT_EQ(upload(blob, &printed), c.result);
        EXPECT_EQ(printed, kOpening + kSent + c.printed);
        EXPECT_EQ(steps(bed_), framesOf(blob) + c.polls);
        // 5 s before each poll, nothing after the last frame but the polls.
        EXPECT_EQ(bed_.pausedMicros() - before, 1100000u + 10000u + 5000000u * (c.polls.size() / 3));
    }
}

TEST(UploadFailures, EachFailureEndsTheUploadWithItsMessage) {
    struct Case {
        const char* name;
        std::size_t length;
        std::function<void(ovelin_sim::Testbed&)> arm;
        std::string printed;
        int result;
        std::size_t stepsKept;  // how much of the whole upload's steps happen
        Steps after;            // what the failed or last step looks like
    };
    const Bytes hundred = pattern(100);
    // Blocks count from 0, so block 5 is transfer 6, and 6 + 5 * 3 + 1 = 22 steps come before it,
    // the last being its selection. A failed status read counts as flag -1 and is polled again,
    // while a failed detail read prints the 2 still held from the status.
    const Case cases[] = {
        {"update flag write", 17, [](auto& bed) { bed.failWrite(1); },
         "[write32] Failed to write register\n" + kPrefix + "Write update flag error, ret: -1\n\n", -1, 1,
         {"write failed"}},
        {"update flag selection", 17, [](auto& bed) { bed.failSelect(1); },
         "[write32] Failed to set I2C address\n" + kPrefix + "Write update flag error, ret: -1\n\n", -1, 0,
         {"select failed"}},
        {"checksum write", 17, [](auto& bed) { bed.shortWrite(2); },
         kPrefix + "Write update flag.\n[write32] Failed to write register\n" + kPrefix + "Write checksum error, ret: -1\n",
         -1, 4, {"write 0x0617 short"}},
        {"full frame 5", 100, [](auto& bed) { bed.failRdwr(6); },
         kOpening + kPrefix + "Write firmware data failed, ret: -1, block: 5\n", -1, 6 + 5 * 3 + 1,
         {"send 06 15 " + hex(Bytes(hundred.begin() + 80, hundred.begin() + 96)) + " failed"}},
        {"last frame", 17, [](auto& bed) { bed.failRdwr(2); },
         kOpening + kPrefix + "Write firmware data failed, ret: -1\n", -1, 6 + 3 + 1,
         {"send 06 15 " + hex(Bytes{pattern(17).back()}) + " failed"}},
        {"status read, then success", 17, [](auto& bed) { bed.failRdwr(3); },
         kOpening + kSent + kPrefix + "Read update flag failed, ret: -1\n" + kPrefix + "flag: -1\n" + kSuccess, 0,
         6 + 3 + 2 + 2, {"read 0x0616 failed", "pause 5000000", "select", "read 0x0616 = 0x00000000"}},
        {"detail read after a 2", 17, [](auto& bed) { bed.module(kBus).statusSequence({2}); bed.failRdwr(4); },
         kOpening + kSent + kPrefix + "Firmware verification failed. val: 2\n", -1, 6 + 3 + 2 + 2,
         {"read 0x0616 = 0x00000002", "select", "read 0x0616 failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovelin_sim::Testbed bed;
        const Bytes before = pattern(9);
        bed.module(kBus).storedBlob(before);
        Device device;
        ASSERT_EQ(device.init(kBus), 1);
        bed.clearTranscript();
        // Armed only after init and the clearing, so the steps compared below begin with the
        // upload.
        c.arm(bed);
        Bytes blob = pattern(c.length);
        int result = 0;
        EXPECT_EQ(stdoutOf([&] { result = device.set_tuning_data(blob.data(), static_cast<unsigned>(blob.size())); }),
                  c.printed);
        EXPECT_EQ(result, c.result);
        const Steps all = steps(bed);
        // A clean upload with two polls is longer than any prefix kept here, and just the first
        // stepsKept entries of it are compared.
        const Steps whole = framesOf(blob) + poll(0) + poll(0);
        // Must stop the test on a mismatch, because the iterator ranges below rely on these
        // lengths.
        ASSERT_EQ(all.size(), c.stepsKept + c.after.size());
        EXPECT_EQ(Steps(all.begin(), all.begin() + static_cast<long>(c.stepsKept)),
                  Steps(whole.begin(), whole.begin() + static_cast<long>(c.stepsKept)));
        EXPECT_EQ(Steps(all.begin() + static_cast<long>(c.stepsKept), all.end()), c.after);
        EXPECT_EQ(bed.module(kBus).storedContent(), c.result == 0 ? blob : before);
    }
}

using WriteJson = FacadeTest;

TEST_F(WriteJson, WhatIsWrittenIsReadBackByteForByte) {
    // The text holds NUL bytes, so its length comes from sizeof less the terminator; building the
    // string from the pointer alone would cut it at the first NUL.
    static const char kBinary[] = "{\"a\": \"\0\x01\x7f\x80\xc3\xa9\xff\"}\0tail";
    const std::string tuning = testData("vc4-v2/imx477.json");
    // An empty text would turn the last case into a repeat of the empty one.
    ASSERT_FALSE(tuning.empty());
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"NUL bytes and bytes above 0x7F", std::string(kBinary, sizeof kBinary - 1)},
        {"empty text", ""},
        {"no JSON at all", "not json {"},
        {"real tuning file", tuning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bed_.clearTranscript();
        const Bytes blob = ovelin_sim::deflateText(c.text);
        std::string printed;
        // Neither 0 nor -1, so a result that was never assigned cannot pass for one of writeJson's
        // own.
        int result = -9;
        printed = stdoutOf([&] { result = utils_->writeJson(c.text); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(printed, kOpening + kSent + kSuccess);
        EXPECT_EQ(module_.storedContent(), blob);  // level 9, as zlib's own one-shot
        // writeJson probes the identity first and uploads the compressed text, not the text
        // itself.
        EXPECT_EQ(steps(bed_), kProbe + framesOf(blob) + poll(0));
        std::string back;
        EXPECT_EQ(stdoutOf([&] { back = utils_->readJson(); }), "");
        EXPECT_EQ(back, c.text);
    }
}

TEST_F(WriteJson, AFailedUploadLeavesTheStoredFileAsItWas) {
    // The upload stops after the 2 and its detail, so the new text never replaces the old, which
    // is then read back whole.
    module_.storedText("{\"old\": 1}").statusSequence({2}).detail(7);
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(utils_->writeJson("{\"new\": 2}"), -1); }),
              kOpening + kSent + kPrefix + "Firmware verification failed. val: 7\n");
    EXPECT_EQ(utils_->readJson(), "{\"old\": 1}");
}

// The identity read is the sole traffic: with 0x29 in place of 0x30, writeJson gives up before the
// first write and the first pause.
TEST(WriteJsonGate, AFailedProbeSendsNoUpdateFlag) {
    ovelin_sim::Testbed bed;
    bed.module(kBus).identity(0x29);
    OvelinUtils utils(kBus);
    bed.clearTranscript();
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(utils.writeJson("{}"), -1); }), "");
    EXPECT_EQ(steps(bed), read32("0x0103", 0x29));
    EXPECT_EQ(bed.pausedMicros(), 0u);
}

}  // namespace
}  // namespace module_test
