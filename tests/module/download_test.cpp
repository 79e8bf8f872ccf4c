// SPDX-License-Identifier: LGPL-2.1-or-later
// get_tuning_data and readJson: the size read, the start command, the
// 64-byte blocks with their pauses, every failure, and the text that comes
// back.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "allocation_hooks.hpp"
#include "module_fixture.hpp"

namespace module_test {
namespace {

using Ovelin::Device;

// What one block leaves in the transcript: the module is selected, 64 bytes are read from 0x0615,
// and a pause of 3000 microseconds follows, after the last block too.
const Steps kBlock{"select", "read 0x0615 x64", "pause 3000"};
// The start command, expected after the size read and before the first block.
const Steps kStart = write32("0x0619", 0x00400001);

// Bytes that rise by 13 modulo 256: 1, 14, 27 and so on. As 13 is odd, a value returns only after
// 256 bytes, so neighbouring blocks differ (block 0 starts with 1, block 1 with 65) and a lost or
// swapped one shows.
Bytes pattern(std::size_t length) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    return bytes;
}

// A text with NUL bytes and bytes above 0x7F whose blob leaves exactly
// `tail` filler bytes in its last 64-byte block.
std::string textFollowedBy(std::size_t tail) {
    // The length is passed because the seed contains a NUL, at which a plain C string would end;
    // the 1 taken off is the literal's own terminator.
    static const char kSeed[] = "{\"raw\": \"\0\x01\x7f\x80\xfe\xff\"}";
    std::string text(kSeed, sizeof kSeed - 1);
    for (uint32_t state = 1;; ) {
        // A blob of 130 bytes uses 2 bytes of its third block and leaves 62. The outer remainder
        // turns 64 into 0 for a blob that ends on a block boundary. `tail` must therefore be 0 to
        // 63, or the loop never ends.
        if ((64 - ovelin_sim::deflateText(text).size() % 64) % 64 == tail) {
            return text;
        }
        // The state starts from a fixed value and wraps modulo 2^32, so every run builds the same
        // text. The top byte is used because the low bits of such a generator repeat soon.
        state = state * 1103515245u + 12345u;  // bytes that deflate cannot shrink
        text += static_cast<char>(state >> 24);
    }
}

using Download = DeviceTest;

TEST_F(Download, ReadsWholeBlocksAndPausesAfterEach) {
    const struct {
        uint32_t size;
        std::size_t blocks;
    } cases[] = {{0, 0}, {1, 1}, {64, 1}, {65, 2}, {640, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        bed_.clearTranscript();
        const Bytes blob = pattern(c.size);
        module_.storedBlob(blob).filler({0xEE});
        std::vector<unsigned char> data;
        EXPECT_EQ(stdoutOf([&] { data = device_.get_tuning_data(); }), "");
        // The result is not cut to the announced size: 65 bytes come back as 128, the last 63 of
        // them filler. The assertion has to end the test on a wrong length, since the ranges below
        // reach c.size bytes into the data.
        ASSERT_EQ(data.size(), 64 * c.blocks);
        EXPECT_EQ(Bytes(data.begin(), data.begin() + c.size), blob);
        EXPECT_EQ(Bytes(data.begin() + c.size, data.end()), Bytes(data.size() - c.size, 0xEE));
        // A size of 0 still gets the start command, though no block follows.
        EXPECT_EQ(steps(bed_), read32("0x0618", c.size) + kStart + repeat(kBlock, c.blocks));
        // rw_state shows the last register addressed: 0x0615 after a block, 0x0619 when the start
        // command came last. The value stays that of the start command, as block reads leave it
        // alone.
        EXPECT_EQ(device_.rw_state.reg_addr, c.blocks == 0 ? 0x0619 : 0x0615);
        EXPECT_EQ(device_.rw_state.reg_value, 0x00400001u);
    }
    // The pauses add up over all cases, 14 blocks or 42,000 microseconds; clearing the transcript
    // does not reset them.
    EXPECT_EQ(bed_.pausedMicros(), 3000u * (0 + 1 + 1 + 2 + 10));
}

TEST_F(Download, AnEmptyStoreIsReportedWithoutAStartCommand) {
    module_.storeNothing();
    std::vector<unsigned char> data;
    EXPECT_EQ(stdoutOf([&] { data = device_.get_tuning_data(); }), "[get_tuning_data] Failed to get data: empty.\n");
    EXPECT_TRUE(data.empty());
    // 0xFFFFFFFF is the size read from a module that stores nothing. Unlike a size of 0, it ends
    // the download before the start command.
    EXPECT_EQ(steps(bed_), read32("0x0618", 0xFFFFFFFF));
}

TEST_F(Download, ASizeBeyondTheLimitThrowsBeforeTheStartCommand) {
    // The first is one byte above the largest accepted size; rounded up to whole blocks it would
    // be 0x80000000. The last is just below the value that means an empty store.
    for (const uint32_t size : {0x7FFFFFC1u, 0x80000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(size);
        bed_.clearTranscript();
        module_.announcedSize(size);
        std::string printed = stdoutOf([&] {
            try {
                device_.get_tuning_data();
                ADD_FAILURE() << "no exception";
            } catch (const std::length_error& error) {
                EXPECT_STREQ(error.what(), "cannot create std::vector larger than max_size()");
            }
        });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(steps(bed_), read32("0x0618", size));
    }
}

// The largest size that is accepted: the download asks for the whole buffer
// at once, and a memory shortage then is std::bad_alloc, never the
// length_error of a refused size.
TEST_F(Download, TheLargestSizeIsAcceptedAndAllocatedAtOnce) {
    // 2^31 - 64, a whole number of 64-byte blocks, so rounding up adds nothing.
    constexpr std::size_t kLargest = 0x7FFFFFC0;
    module_.announcedSize(static_cast<uint32_t>(kLargest));
    std::vector<std::size_t> requested;
    std::string printed = stdoutOf([&] {
        // With at most 64 MiB to be had, the request for almost 2 GiB fails at once, and the test
        // needs no such memory.
        const AllocationLimit limit(64u << 20);
        AllocationLog log;
        EXPECT_THROW(device_.get_tuning_data(), std::bad_alloc);
        requested = log.stop();
    });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(std::count(requested.begin(), requested.end(), kLargest), 1);
    EXPECT_EQ(*std::max_element(requested.begin(), requested.end()), kLargest);
    // The buffer is requested before the start command, so a failed allocation leaves the module
    // without one.
    EXPECT_EQ(steps(bed_), read32("0x0618", 0x7FFFFFC0));
}

TEST(DownloadFailures, EachFailureEndsTheDownloadAtOnce) {
    struct Case {
        const char* name;
        std::function<void(ovelin_sim::Testbed&)> arm;
        const char* printed;
        Steps steps;
    };
    const Steps size = read32("0x0618", 640);
    // Failures count from the moment they are armed. The size read is transfer 1 and block 0
    // transfer 2, so transfer 5 is block 3, after 3 * 64 = 192 bytes. Selections count the size
    // read, the start command and then block 0 as the third.
    const Case cases[] = {
        {"size read", [](auto& bed) { bed.failRdwr(1); }, "[get_tuning_data] Read failed\n",
         {"select", "read 0x0618 failed"}},
        {"start command", [](auto& bed) { bed.failWrite(1); },
         "[write32] Failed to write register\n[get_tuning_data] Write failed\n", size + Steps{"select", "write failed"}},
        // Blocks 0 to 2 arrive; block 3 of 10 fails and nothing more is read.
        {"block 3 of 10", [](auto& bed) { bed.failRdwr(5); }, "[get_tuning_data] Read failed, Length: 192\n",
         size + kStart + repeat(kBlock, 3) + Steps{"select", "read 0x0615 failed"}},
        {"selection for block 0", [](auto& bed) { bed.failSelect(3); },
         "[i2c_read_reg] Failed to set I2C address\n[get_tuning_data] Read failed, Length: 0\n",
         size + kStart + Steps{"select failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovelin_sim::Testbed bed;
        bed.module(kBus).storedBlob(pattern(640));
        Device device;
        // init uses the bus itself, so it has to finish before a failure is armed, or it would use
        // up the count.
        ASSERT_EQ(device.init(kBus), 1);
        bed.clearTranscript();
        c.arm(bed);
        // Filled beforehand, so that an empty vector afterwards can only come from the call.
        std::vector<unsigned char> data{1, 2, 3};
        EXPECT_EQ(stdoutOf([&] { data = device.get_tuning_data(); }), c.printed);
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(steps(bed), c.steps);
    }
}

using ReadJson = FacadeTest;

TEST_F(ReadJson, ReturnsTheStoredTextWhateverFollowsTheStream) {
    const std::string tuning = testData("vc4-v2/imx219.json");
    ASSERT_FALSE(tuning.empty());
    // The tails 0, 1 and 63 are the ends of the possible range. Filler of 0x78 0xDA looks like the
    // header of another zlib stream and must not be read as one.
    const struct {
        const char* name;
        std::string text;
        Bytes filler;
    } cases[] = {
        {"real tuning file", tuning, {0xFF}},
        {"no byte after the stream", textFollowedBy(0), {0x00}},
        {"one byte after the stream", textFollowedBy(1), {0x78}},
        {"63 bytes after the stream", textFollowedBy(63), {0x78, 0xDA, 0x00}},
        {"empty text", "", {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes blob = ovelin_sim::deflateText(c.text);
        module_.storedBlob(blob).filler(c.filler);
        bed_.clearTranscript();
        std::string text;
        EXPECT_EQ(stdoutOf([&] { text = utils_->readJson(); }), "");
        EXPECT_EQ(text, c.text);
        // Adding 63 before the division rounds up: 64 bytes take one block, 65 take two.
        EXPECT_EQ(steps(bed_), kProbe + read32("0x0618", static_cast<uint32_t>(blob.size())) + kStart +
                                   repeat(kBlock, (blob.size() + 63) / 64));
    }
}

TEST_F(ReadJson, EmptyResultsAndTheirMessages) {
    module_.storedBlob({});
    // decompress throws when given no bytes, so an empty download has to become an empty text
    // before it gets there.
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(utils_->readJson(), ""); }), "");
    EXPECT_EQ(steps(bed_), kProbe + read32("0x0618", 0) + kStart);
    module_.storeNothing();
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(utils_->readJson(), ""); }), "[get_tuning_data] Failed to get data: empty.\n");
}

TEST_F(ReadJson, BytesThatAreNoZlibStreamThrow) {
    // The pattern starts with 0x01 0x0E, which is no zlib header, so zlib refuses it with -3.
    module_.storedBlob(pattern(100));
    EXPECT_EQ(stdoutOf([&] {
                  try {
                      utils_->readJson();
                      ADD_FAILURE() << "no exception";
                  } catch (const std::runtime_error& error) {
                      EXPECT_EQ(std::string(error.what()).rfind("Exception during zlib decompression: (-3) ", 0), 0u);
                  }
              }),
              "");
    Bytes cut = ovelin_sim::deflateText("{\"cut\": true}");
    // Takes three of the four bytes of the closing Adler-32 checksum; the zero filler then stands
    // in their place.
    cut.resize(cut.size() - 3);
    module_.storedBlob(cut).filler({0x00});
    EXPECT_THROW(utils_->readJson(), std::runtime_error);  // a stream cut short, then filler
}

TEST_F(ReadJson, AnOversizedAnnouncementPassesThrough) {
    module_.announcedSize(0x7FFFFFC1);
    // The facade lets the exception through instead of returning an empty text, so a caller can
    // tell a refused size from an empty store.
    EXPECT_THROW(utils_->readJson(), std::length_error);
    EXPECT_EQ(steps(bed_), kProbe + read32("0x0618", 0x7FFFFFC1));
}

}  // namespace
}  // namespace module_test
