// SPDX-License-Identifier: LGPL-2.1-or-later
// Fault injection, pauses and the transcript.
#include <ctime>

#include <functional>

#include <gtest/gtest.h>

#include "ovelin_sim.hpp"
#include "raw_bus.hpp"

namespace {

using ovelin_sim::EventKind;

// Checks what the emulator records and returns when calls fail, transfers stop early or the
// program pauses. The tests arm a fault or make a pause, drive the bus through raw calls, and
// compare the transcript, turned into text by lines(), with the exact lines expected. Pauses are
// virtual unless realTime() is called, and add to a total that is kept even with the transcript
// off. The last test covers the Testbed's own rules: one at a time, and no use of a module handle
// once its bus is declared anew.
std::vector<std::string> lines(const ovelin_sim::Testbed& bed) {
    std::vector<std::string> out;
    for (const auto& event : bed.transcript()) {
        out.push_back(ovelin_sim::describe(event));
    }
    return out;
}

TEST(Faults, TheKthCallOfItsKindFailsAlone) {
    // The arm function sets one fault on a fresh Testbed, and the transcript lists what the fixed
    // sequence of calls below must then leave.
    struct Case {
        const char* name;
        std::function<void(ovelin_sim::Testbed&)> arm;
        std::vector<std::string> transcript;
    };
    // Each list follows the order select, read, select, select, write. In the first case the
    // second selection fails with EIO while the third works again, so the write still runs: a
    // fault is spent by the call it hits.
    const Case cases[] = {
        {"select", [](auto& bed) { bed.failSelect(2); },
         {"select 1 0x0c force", "rdwr 1 [w 0x0c: 01 03] [r 0x0c: 00 00 00 30]", "select 1 0x0c force failed EIO",
          "select 1 0x0c force", "write 1 0x0c: 06 05 00 00 00 09"}},
        {"rdwr", [](auto& bed) { bed.failRdwr(1); },
         {"select 1 0x0c force", "rdwr 1 [w 0x0c: 01 03] [r 0x0c] failed EIO", "select 1 0x0c force",
          "select 1 0x0c force", "write 1 0x0c: 06 05 00 00 00 09"}},
        {"write", [](auto& bed) { bed.failWrite(1); },
         {"select 1 0x0c force", "rdwr 1 [w 0x0c: 01 03] [r 0x0c: 00 00 00 30]", "select 1 0x0c force",
          "select 1 0x0c force", "write 1 0x0c: failed EIO"}},
        {"short", [](auto& bed) { bed.shortWrite(1); },
         {"select 1 0x0c force", "rdwr 1 [w 0x0c: 01 03] [r 0x0c: 00 00 00 30]", "select 1 0x0c force",
          "select 1 0x0c force", "write 1 0x0c: 06 05 00 00 00 short 5/6"}},
        // The register is named, the read does not run: one of two messages.
        {"partial", [](auto& bed) { bed.partialRdwr(1); },
         {"select 1 0x0c force", "rdwr 1 [w 0x0c: 01 03] [r 0x0c] partial 1/2", "select 1 0x0c force",
          "select 1 0x0c force", "write 1 0x0c: 06 05 00 00 00 09"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovelin_sim::Testbed bed;
        // Two different values make the index visible from outside: 11 is read while it is still
        // 0, and 99 once it has moved to 9.
        bed.module(1).info(0, 11).info(9, 99);
        c.arm(bed);
        const int fd = raw::openBus(1);
        // Drops the line for the open, whose descriptor number can differ between runs.
        bed.clearTranscript();
        // Three selections, one transfer, one plain write.
        const bool identity = raw::select(fd) == 0 && raw::read32(fd, 0x0103) == 0x30u;
        const bool selected = raw::select(fd) == 0;
        // -2 stands for a failed selection, which keeps it apart from a failed write (-1) and a
        // short one (5).
        const ssize_t written = raw::select(fd) == 0 ? raw::write32(fd, 0x0605, 9) : -2;
        EXPECT_EQ(lines(bed), c.transcript);
        // The name is a plain char pointer; wrapping the literal in std::string compares the text
        // and not the addresses.
        EXPECT_EQ(identity, c.name != std::string("rdwr") && c.name != std::string("partial"));
        EXPECT_EQ(selected, c.name != std::string("select"));
        EXPECT_EQ(written, c.name == std::string("write") ? -1 : c.name == std::string("short") ? 5 : 6);
        // Only the complete write moved the info index.
        raw::select(fd);
        // The short write carried five of its six bytes and must leave the index at 0, so it reads
        // 11 just as the failed one does.
        EXPECT_EQ(raw::read32(fd, 0x0606), written == 6 ? 99u : 11u);
        ::close(fd);
    }
}

// A partial transfer runs its messages in order up to the last one, which
// does not reach the device; the count it reports says how many ran.
TEST(Faults, APartialTransferStopsBeforeItsLastMessage) {
    ovelin_sim::Testbed bed;
    bed.module(1).info(0, 11).info(9, 99);
    const int fd = raw::openBus(1);
    raw::select(fd);
    // Both faults wait side by side. The transfers count as 1 for writeMessage, 2 for the first
    // read32, 3 for the three-message transfer and 4 for the last read32, so the reads between run
    // normally.
    bed.partialRdwr(1).partialRdwr(3).clearTranscript();
    // Its only message is also its last, so none runs and the call returns 0, which is not an
    // error return.
    EXPECT_EQ(raw::writeMessage(fd, {0x06, 0x05, 0x00, 0x00, 0x00, 0x09}), 0);
    EXPECT_EQ(raw::read32(fd, 0x0606), 11u);  // the index write did not arrive
    uint8_t index[6] = {0x06, 0x05, 0x00, 0x00, 0x00, 0x09};
    uint8_t reg[2] = {0x06, 0x06};
    uint8_t value[4] = {};
    // The index write and the register name run and the read does not, hence 2 of 3. The last
    // read32 then gives 99, since the index did move to 9.
    EXPECT_EQ(raw::transfer(fd, {{0x0C, 0, 6, index}, {0x0C, 0, 2, reg}, {0x0C, I2C_M_RD, 4, value}}), 2);
    EXPECT_EQ(raw::read32(fd, 0x0606), 99u);  // this one did
    const std::vector<std::string> transcript = lines(bed);
    ASSERT_EQ(transcript.size(), 4u);
    EXPECT_EQ(transcript[0], "rdwr 1 [w 0x0c: 06 05 00 00 00 09] partial 0/1");
    EXPECT_EQ(transcript[2], "rdwr 1 [w 0x0c: 06 05 00 00 00 09] [w 0x0c: 06 06] [r 0x0c] partial 2/3");
    ::close(fd);
}

TEST(Time, VirtualPausesAreRecordedAndSkipped) {
    ovelin_sim::Testbed bed;
    const timespec halfSecond{0, 500000000};
    // 1 s and 1500 ns are 1000001.5 microseconds; the record rounds up to 1000002, so a pause is
    // not reported shorter than was asked.
    const timespec oddNanos{1, 1500};
    timespec past{};
    ASSERT_EQ(clock_gettime(CLOCK_MONOTONIC, &past), 0);
    // A deadline one second in the past leaves nothing to wait for, so the absolute sleep below is
    // recorded as a pause of 0.
    past.tv_sec -= 1;
    EXPECT_EQ(::usleep(5000000), 0);
    EXPECT_EQ(::sleep(10), 0u);
    EXPECT_EQ(::nanosleep(&halfSecond, nullptr), 0);
    EXPECT_EQ(::nanosleep(&oddNanos, nullptr), 0);
    EXPECT_EQ(::clock_nanosleep(CLOCK_MONOTONIC, 0, &halfSecond, nullptr), 0);
    EXPECT_EQ(::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &past, nullptr), 0);
    EXPECT_EQ(lines(bed), (std::vector<std::string>{"pause 5000000", "pause 10000000", "pause 500000",
                                                     "pause 1000002", "pause 500000", "pause 0"}));
    // 5000000 + 10000000 + 500000 + 500000 make the 16000000; the rounded odd pause is added to
    // that.
    EXPECT_EQ(bed.pausedMicros(), 16000000u + 1000002u);
}

TEST(Time, InvalidPausesFailAsLibcFailsThem) {
    ovelin_sim::Testbed bed;
    // The nanosecond field may go up to 999999999, so this is the first invalid value.
    const timespec invalid{0, 1000000000};
    errno = 0;
    EXPECT_EQ(::nanosleep(&invalid, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
    // Unlike nanosleep, clock_nanosleep returns the error number itself instead of -1 with errno.
    EXPECT_EQ(::clock_nanosleep(CLOCK_MONOTONIC, 0, &invalid, nullptr), EINVAL);
    EXPECT_TRUE(bed.transcript().empty());
}

TEST(Time, RealPausesAreRecordedToo) {
    ovelin_sim::Testbed bed;
    bed.realTime();
    EXPECT_EQ(::usleep(1000), 0);
    // 1000000 ns equal the 1000 microseconds of the usleep above, so both give the same line.
    // These waits really happen, which is why they are kept to a millisecond.
    const timespec pause{0, 1000000};
    EXPECT_EQ(::nanosleep(&pause, nullptr), 0);
    EXPECT_EQ(lines(bed), (std::vector<std::string>{"pause 1000", "pause 1000"}));
}

TEST(Transcript, CanBeTurnedOffWhilePausesStillAddUp) {
    ovelin_sim::Testbed bed;
    bed.module(1);
    // Turned off before the open, so that not even the open leaves an event.
    bed.keepTranscript(false);
    const int fd = raw::openBus(1);
    EXPECT_EQ(raw::select(fd), 0);
    EXPECT_EQ(::usleep(3000), 0);
    EXPECT_EQ(::usleep(3000), 0);
    ::close(fd);
    EXPECT_TRUE(bed.transcript().empty());
    EXPECT_EQ(bed.pausedMicros(), 6000u);
}

TEST(Transcript, EventsCarryTheBytesOnTheWire) {
    ovelin_sim::Testbed bed;
    bed.module(3).identity(0x31);
    const int fd = raw::openBus(3);
    // Uses I2C_SLAVE and not the forcing request, so the event has force unset and its line ends
    // without the word.
    ASSERT_EQ(::ioctl(fd, I2C_SLAVE, 0x0CUL), 0);
    ASSERT_EQ(raw::read32(fd, 0x0103), 0x31u);
    ASSERT_EQ(raw::write32(fd, 0x0619, 0x00400001), 6);
    // Goes out as a one-message transfer and returns the number of messages, whereas write32 above
    // is a plain write and returns six bytes.
    ASSERT_EQ(raw::writeMessage(fd, {0x06, 0x15, 0xAA}), 1);
    ::close(fd);
    const auto events = bed.transcript();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[1].kind, EventKind::Select);
    EXPECT_FALSE(events[1].force);
    EXPECT_EQ(events[2].kind, EventKind::Rdwr);
    // The count of messages that ran, not of bytes.
    EXPECT_EQ(events[2].result, 2);
    EXPECT_EQ(events[2].messages, (std::vector<ovelin_sim::Message>{{0x0C, false, {0x01, 0x03}},
                                                                   {0x0C, true, {0x00, 0x00, 0x00, 0x31}}}));
    EXPECT_EQ(events[3].kind, EventKind::Write);
    EXPECT_EQ(events[3].length, 6u);
    EXPECT_EQ(lines(bed), (std::vector<std::string>{"open 3 fd " + std::to_string(fd), "select 3 0x0c",
                                                     "rdwr 3 [w 0x0c: 01 03] [r 0x0c: 00 00 00 31]",
                                                     "write 3 0x0c: 06 19 00 40 00 01", "rdwr 3 [w 0x0c: 06 15 aa]",
                                                     "close 3 fd " + std::to_string(fd)}));
}

TEST(Testbed, OnlyOneAtATime) {
    ovelin_sim::Testbed bed;
    // The refused constructor must leave the first Testbed working, as the lines after it go on
    // using it.
    EXPECT_THROW(ovelin_sim::Testbed second, std::logic_error);
    ovelin_sim::Module module = bed.module(1);
    // Declaring the bus again replaces the module, so the handle taken before must throw when
    // used.
    bed.emptyBus(1);  // the module is gone
    EXPECT_THROW(module.info(1, 1), std::logic_error);
}

}  // namespace
