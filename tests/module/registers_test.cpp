// SPDX-License-Identifier: LGPL-2.1-or-later
// probe, get_version and get_info on the emulated module.
#include <functional>

#include "module_fixture.hpp"

namespace module_test {
namespace {

using Ovelin::Device;

using Registers = DeviceTest;

// The identity word is compared whole: 0x130 shares its low byte with 0x30 and still gives 0. A
// failed transfer also gives 0 and prints nothing, while a failed selection prints read32's own
// line.
TEST_F(Registers, ProbeAnswersOneOnlyForTheExpectedIdentity) {
    struct Case {
        uint32_t identity;
        bool failRead;
        int result;
        uint32_t recordValue;  // reg_value afterwards
        const char* printed;
    };
    const Case cases[] = {
        {0x30, false, 1, 0x30, ""},
        {0x31, false, 0, 0x31, ""},
        {0x00, false, 0, 0x00, ""},
        {0x130, false, 0, 0x130, ""},
        {0x30, true, 0, 0xABCD, ""},  // a failed read leaves the earlier value
    };
    // failRdwr takes the ordinal of a combined transfer, counted across the whole test. Each probe
    // makes one, so the count runs on through the loop and the fifth case arms transfer 5.
    unsigned transfers = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        module_.identity(c.identity);
        ++transfers;
        if (c.failRead) {
            bed_.failRdwr(transfers);
        }
        // Planted before each probe, so that the failing case shows a record left alone and not
        // the 0x130 of the case before.
        device_.rw_state.reg_value = 0xABCD;
        EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device_.probe(), c.result); }), c.printed);
        EXPECT_EQ(device_.rw_state.reg_addr, 0x0103);
        EXPECT_EQ(device_.rw_state.reg_value, c.recordValue);
    }
    // Five probes made five selections, so the sixth is the one to fail.
    bed_.failSelect(transfers + 1);
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device_.probe(), 0); }), "[read32] Failed to set I2C address\n");
}

TEST_F(Registers, GetVersionReturnsTheWordOrMinusTwo) {
    module_.version(0x00010006);
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device_.get_version(), 0x00010006); }), "");
    EXPECT_EQ(steps(bed_), read32("0x0101", 0x00010006));
    EXPECT_EQ(device_.rw_state.reg_addr, 0x0101);

    module_.version(0xFFFFFFFE);  // the word that reads as the failure value
    EXPECT_EQ(device_.get_version(), -2);

    // Two version reads came before, so this arms the third. read32 is silent about a failed
    // transfer, which leaves get_version's line alone.
    bed_.failRdwr(3);
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device_.get_version(), -2); }), "[get_version] Read failed\n");
}

// There is no init here: the selection fails inside read32, which reports first, and get_version
// then adds its own line.
TEST(RegistersClosed, GetVersionOnAClosedDevicePrintsBothLines) {
    ovelin_sim::Testbed bed;
    Device device;
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device.get_version(), -2); }),
              "[read32] Failed to set I2C address\n[get_version] Read failed\n");
}

TEST_F(Registers, GetInfoWritesTheIndexThenReadsTheWord) {
    module_.info(7, 0x00C0FFEE);
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device_.get_info(7), 0x00C0FFEE); }), "");
    EXPECT_EQ(steps(bed_), write32("0x0605", 7) + read32("0x0606", 0x00C0FFEE));  // no pause between
    // Entry 0 is the selection and entry 1 the index write: two register bytes, then four value
    // bytes, both most significant first.
    EXPECT_EQ(bed_.transcript().at(1).messages.at(0).bytes, (Bytes{0x06, 0x05, 0x00, 0x00, 0x00, 0x07}));
    EXPECT_EQ(device_.rw_state.reg_addr, 0x0606);
    EXPECT_EQ(device_.rw_state.reg_value, 0x00C0FFEEu);

    // All ones converts to -1, which is also the result of a failed get_info, so the return value
    // alone cannot tell the two apart.
    module_.info(8, 0xFFFFFFFF);
    EXPECT_EQ(device_.get_info(8), -1);
}

TEST(RegistersFailures, GetInfoStopsAtTheFailedStep) {
    struct Case {
        const char* name;
        std::function<void(ovelin_sim::Testbed&)> arm;
        const char* printed;
        Steps steps;
    };
    const Case cases[] = {
        {"index write fails", [](auto& bed) { bed.failWrite(1); },
         "[write32] Failed to write register\n[get_info] Write failed\n", {"select", "write failed"}},
        {"index write is short", [](auto& bed) { bed.shortWrite(1); },
         "[write32] Failed to write register\n[get_info] Write failed\n", {"select", "write 0x0605 short"}},
        {"index selection fails", [](auto& bed) { bed.failSelect(1); },
         "[write32] Failed to set I2C address\n[get_info] Write failed\n", {"select failed"}},
        {"value read fails", [](auto& bed) { bed.failRdwr(1); }, "[get_info] Read failed\n",
         write32("0x0605", 2) + Steps{"select", "read 0x0606 failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovelin_sim::Testbed bed;
        // A successful call would return 5, so the expected -1 can come only from the armed
        // failure.
        bed.module(kBus).info(2, 5);
        Device device;
        ASSERT_EQ(device.init(kBus), 1);
        bed.clearTranscript();
        c.arm(bed);
        EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device.get_info(2), -1); }), c.printed);
        EXPECT_EQ(steps(bed), c.steps);
    }
}

}  // namespace
}  // namespace module_test
