// SPDX-License-Identifier: LGPL-2.1-or-later
// Device lifetime and the five transfer primitives: what reaches the bus,
// what is printed, what the record holds.
#include <fcntl.h>
#include <sys/resource.h>

#include <functional>

#include "module_fixture.hpp"

namespace module_test {
namespace {

using ovelin_sim::EventKind;
using Ovelin::Device;

using Transport = DeviceTest;

TEST(TransportLifetime, InitOpensTheNodeReadWriteAndDestructionClosesIt) {
    ovelin_sim::Testbed bed;
    bed.module(7);
    // Declared outside the block because the number is still needed for the close event, after the
    // Device is gone.
    int fd = -1;
    {
        Device device;
        EXPECT_EQ(device.rw_state.bus_handle, 0);
        EXPECT_EQ(device.rw_state.chip_addr, 0);
        EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device.init(7), 1); }), "");
        fd = device.rw_state.bus_handle;
        // Handle 0 in the record means closed, so an open bus must have a number above 0.
        EXPECT_GT(fd, 0);
        EXPECT_EQ(device.rw_state.chip_addr, 0x0C);
        EXPECT_EQ(device.rw_state.reg_addr, 0);
        EXPECT_EQ(device.rw_state.reg_value, 0u);
        EXPECT_EQ(bed.openDescriptors(), 1u);
    }
    EXPECT_EQ(bed.openDescriptors(), 0u);
    const auto events = bed.transcript();
    // Just the open and the close: init itself selects no address and transfers nothing.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EventKind::Open);
    EXPECT_EQ(events[0].flags, O_RDWR);
    EXPECT_EQ(events[0].fd, fd);
    EXPECT_EQ(ovelin_sim::describe(events[1]), "close 7 fd " + std::to_string(fd));
}

// A Device holds one bus: opening another (or the same) closes the one held,
// and an opening that fails leaves the Device closed.
TEST(TransportLifetime, InitAgainClosesTheBusHeldBefore) {
    ovelin_sim::Testbed bed;
    bed.module(7);
    bed.module(8);
    Device device;
    ASSERT_EQ(device.init(7), 1);
    const int first = device.rw_state.bus_handle;
    ASSERT_EQ(device.init(8), 1);
    EXPECT_EQ(bed.openDescriptors(), 1u);
    const int second = device.rw_state.bus_handle;
    ASSERT_EQ(device.init(8), 1);
    EXPECT_EQ(bed.openDescriptors(), 1u);
    const int third = device.rw_state.bus_handle;
    // Bus 9 was not declared, so the open fails. The held bus 8 is closed before the attempt,
    // which is why no descriptor is left and the old bus cannot be used afterwards.
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device.init(9), 0); }), "[init] File does not exist.\n");
    EXPECT_EQ(bed.openDescriptors(), 0u);
    EXPECT_EQ(device.rw_state.bus_handle, 0);
    std::vector<std::string> lines;
    for (const ovelin_sim::Event& event : bed.transcript()) {
        lines.push_back(ovelin_sim::describe(event));
    }
    const auto fd = [](int value) { return " fd " + std::to_string(value); };
    // The order matters as much as the entries: each close comes before the next open, even when
    // the same bus 8 is opened again.
    EXPECT_EQ(lines, (std::vector<std::string>{"open 7" + fd(first), "close 7" + fd(first), "open 8" + fd(second),
                                               "close 8" + fd(second), "open 8" + fd(third), "close 8" + fd(third),
                                               "open 9 failed ENOENT"}));
}

TEST(TransportLifetime, AFailedOpenPrintsTheCauseAndLeavesTheDeviceClosed) {
    struct Case {
        const char* name;
        // Prepares the testbed before the Device exists. The first case declares nothing, so bus 2
        // has no node at all.
        std::function<void(ovelin_sim::Testbed&)> declare;
        const char* printed;
    };
    const Case cases[] = {
        {"missing", [](auto&) {}, "[init] File does not exist.\n"},
        {"forbidden", [](auto& bed) { bed.forbiddenBus(2); }, "[init] Permission denied.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovelin_sim::Testbed bed;
        c.declare(bed);
        {
            Device device;
            EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device.init(2), 0); }), c.printed);
            EXPECT_EQ(device.rw_state.bus_handle, 0);
            EXPECT_EQ(device.rw_state.chip_addr, 0);
        }
        // Counted after the inner block, so the destructor has already run and would have shown up
        // as a second event.
        ASSERT_EQ(bed.transcript().size(), 1u);  // the open, and no close
    }
}

TEST(TransportLifetime, AnyOtherOpenErrorPrintsNothing) {
    ovelin_sim::Testbed bed;
    bed.module(kBus);
    Device device;
    // Capture starts before the limit is lowered and is read after it is restored, so the shortage
    // affects init and not the capture.
    CapturedStdout capture;
    // No descriptor left: the node exists, yet opening it fails with EMFILE.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // dup returns the lowest free number, which is given back at once. The limit is one above the
    // highest number allowed: if 5 is the lowest free, 0 to 4 are taken, and a limit of 5 leaves
    // nothing for open to return.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    // A copy with only the soft limit changed; the hard limit stays, so the soft one can be raised
    // again below.
    rlimit lowered = limit;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    // The result is kept and checked only after the limit is back, so that a failing assertion
    // does not have to report while descriptors are exhausted.
    const int opened = device.init(kBus);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(device.rw_state.bus_handle, 0);
    EXPECT_EQ(ovelin_sim::describe(bed.transcript().at(0)), "open 1 failed EMFILE");
}

// With descriptor 0 free, open returns 0, the very number the record uses for closed. The bus
// therefore has to end up on another descriptor before the record can hold it.
TEST(TransportLifetime, ABusOpenedOnDescriptorZeroWorksAndIsClosedOnDestruction) {
    ovelin_sim::Testbed bed;
    bed.module(kBus).version(0x00010006);
    // Standard input belongs to the whole test process, so a duplicate is kept and put back at the
    // end for the tests that follow.
    const int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    ::close(0);
    int moved = -1;
    {
        Ovelin::OvelinUtils utils(kBus);
        EXPECT_EQ(::fcntl(0, F_GETFD), -1);  // descriptor 0 was given back
        EXPECT_EQ(utils.getVersion(), 0x00010006);
        const auto events = bed.transcript();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(ovelin_sim::describe(events[0]), "open 1 fd 0");
        EXPECT_EQ(ovelin_sim::describe(events[1]), "close 1 fd 0");
        moved = events[2].fd;  // the first selection names the new descriptor
        // At least 3 keeps the bus clear of the numbers for standard input, output and error as
        // well.
        EXPECT_GE(moved, 3);
        // One descriptor, not two: the move to the new number left no second one open on the bus.
        EXPECT_EQ(bed.openDescriptors(), 1u);
    }
    EXPECT_EQ(bed.openDescriptors(), 0u);
    EXPECT_EQ(ovelin_sim::describe(bed.transcript().back()), "close 1 fd " + std::to_string(moved));
    ASSERT_EQ(::dup2(savedInput, 0), 0);
    ::close(savedInput);
}

TEST(TransportLifetime, ANeverOpenedDeviceClosesNothing) {
    ovelin_sim::Testbed bed;
    bed.module(kBus);
    const int input = ::dup(0);  // keeps descriptor 0 open while the Device dies
    ASSERT_GE(input, 0);
    // The state before is compared with the state after. A destructor that took the record's
    // initial handle 0 for a real descriptor would close standard input here.
    const bool stdinOpen = ::fcntl(0, F_GETFD) != -1;
    { Device device; }
    EXPECT_EQ(::fcntl(0, F_GETFD) != -1, stdinOpen);
    EXPECT_TRUE(bed.transcript().empty());
    ::close(input);
}

TEST_F(Transport, EachPrimitiveSelectsTheAddressThenSendsItsMessages) {
    device_.rw_state.reg_addr = 0x0619;
    device_.rw_state.reg_value = 0x00400001;
    EXPECT_EQ(device_.write32(&device_.rw_state), 0);

    module_.identity(0x30);
    device_.rw_state.reg_addr = 0x0103;
    EXPECT_EQ(device_.read32(&device_.rw_state), 0);
    EXPECT_EQ(device_.rw_state.reg_value, 0x30u);

    // i2c_write_data adds no register of its own: the caller puts 0x0615 in the first two bytes.
    // The second call passes length 2, so the 0xA5 stays behind.
    unsigned char frame[3] = {0x06, 0x15, 0xA5};
    EXPECT_EQ(device_.i2c_write_data(&device_.rw_state, frame, 3), 0);
    EXPECT_EQ(device_.i2c_write_data(&device_.rw_state, frame, 2), 0);

    unsigned char buffer[8] = {};
    module_.version(0x01020304);
    device_.rw_state.reg_addr = 0x0101;
    // i2c_read_reg names the register and reads in one transfer. Eight bytes are asked of a
    // four-byte word, and the emulated module fills the rest with zeros.
    EXPECT_EQ(device_.i2c_read_reg(&device_.rw_state, buffer, 8), 0);
    EXPECT_EQ(Bytes(buffer, buffer + 8), (Bytes{1, 2, 3, 4, 0, 0, 0, 0}));
    // i2c_read_data sends no register, so the transfer holds a single read message and the answer
    // depends on the register named last.
    EXPECT_EQ(device_.i2c_read_data(&device_.rw_state, buffer, 4), 0);  // reads on from 0x0101

    EXPECT_EQ(steps(bed_), (Steps{"select", "write 0x0619 = 0x00400001", "select", "read 0x0103 = 0x00000030",
                                  "select", "send 06 15 a5", "select", "send 06 15", "select", "read 0x0101 x8",
                                  "select", "rdwr 1 [r 0x0c: 01 02 03 04]"}));
    // The plain write carries the six bytes, most significant first.
    const auto events = bed_.transcript();
    // write32 goes out through a plain write, unlike the other four primitives, which use combined
    // transfers. That is why its failures are armed with failWrite and shortWrite.
    EXPECT_EQ(events[1].kind, EventKind::Write);
    EXPECT_EQ(events[1].messages.at(0).bytes, (Bytes{0x06, 0x19, 0x00, 0x40, 0x00, 0x01}));
    for (const auto& event : events) {
        for (const auto& message : event.messages) {
            EXPECT_EQ(message.address, 0x0C);
        }
    }
}

// Nothing answers at 0x0D. The selection still succeeds, since it only sets the address, and the
// transfer then fails with EREMOTEIO, without any output from read32.
TEST_F(Transport, MessagesGoToTheRecordsAddress) {
    device_.rw_state.chip_addr = 0x0D;
    device_.rw_state.reg_addr = 0x0103;
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device_.read32(&device_.rw_state), -1); }), "");
    const auto events = bed_.transcript();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].address, 0x0D);
    EXPECT_EQ(events[1].messages.at(0).address, 0x0D);
    EXPECT_EQ(events[1].error, EREMOTEIO);
}

struct PrimitiveCase {
    const char* name;
    // Receives the caller's buffer, which must hold at least 6 bytes for i2c_write_data; the two
    // register primitives ignore it and work on the record.
    std::function<int(Device&, unsigned char*)> call;
};

// The order counts: the failed-selection test derives the ordinal to arm from the position in this
// table. The names must match the bracketed prefixes that the primitives print.
const PrimitiveCase kPrimitives[] = {
    {"i2c_write_data", [](Device& d, unsigned char* b) { return d.i2c_write_data(&d.rw_state, b, 6); }},
    {"i2c_read_data", [](Device& d, unsigned char* b) { return d.i2c_read_data(&d.rw_state, b, 4); }},
    {"i2c_read_reg", [](Device& d, unsigned char* b) { return d.i2c_read_reg(&d.rw_state, b, 4); }},
    {"write32", [](Device& d, unsigned char*) { return d.write32(&d.rw_state); }},
    {"read32", [](Device& d, unsigned char*) { return d.read32(&d.rw_state); }},
};

TEST_F(Transport, AFailedSelectionPrintsThePrimitivesNameAndSendsNothing) {
    for (const PrimitiveCase& primitive : kPrimitives) {
        SCOPED_TRACE(primitive.name);
        bed_.clearTranscript();
        // Each primitive selects once, so entry 0 meets selection 1 and read32, entry 4, meets
        // selection 5. Clearing the transcript does not restart this count.
        bed_.failSelect(static_cast<unsigned>(&primitive - kPrimitives) + 1);
        unsigned char buffer[6] = {0x06, 0x05, 0, 0, 0, 1};
        EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(primitive.call(device_, buffer), -1); }),
                  std::string("[") + primitive.name + "] Failed to set I2C address\n");
        EXPECT_EQ(steps(bed_), Steps{"select failed"});
    }
}

TEST_F(Transport, AFailedTransferPrintsNothingExceptAShortRegisterWrite) {
    device_.rw_state.reg_addr = 0x0103;
    device_.rw_state.reg_value = 0x1234;
    // Counts combined transfers only. write32 makes none, so read32, fifth in the table, is armed
    // as transfer 4.
    unsigned transfers = 0;
    for (const PrimitiveCase& primitive : kPrimitives) {
        SCOPED_TRACE(primitive.name);
        const bool plainWrite = primitive.name == std::string("write32");
        if (plainWrite) {
            bed_.failWrite(1);
        } else {
            bed_.failRdwr(++transfers);
        }
        unsigned char buffer[6] = {0x06, 0x05, 0, 0, 0, 1};
        EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(primitive.call(device_, buffer), -1); }),
                  plainWrite ? "[write32] Failed to write register\n" : "");
    }
    EXPECT_EQ(device_.rw_state.reg_value, 0x1234u);  // the failed read32 left it
    // The first plain write was the failed one in the loop, so this is the second. A short count
    // is reported exactly like an error.
    bed_.shortWrite(2);
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device_.write32(&device_.rw_state), -1); }),
              "[write32] Failed to write register\n");
}

// The kernel reports fewer messages done than were given: the transfer
// failed, whatever ran before the message that did not complete.
TEST_F(Transport, ATransferThatStopsBeforeItsLastMessageFails) {
    device_.rw_state.reg_addr = 0x0103;
    device_.rw_state.reg_value = 0x1234;
    unsigned transfers = 0;
    for (const PrimitiveCase& primitive : kPrimitives) {
        if (primitive.name == std::string("write32")) {
            continue;  // a plain write, no combined transfer
        }
        SCOPED_TRACE(primitive.name);
        // The call itself returns no error here, so a primitive has to compare the number of
        // messages done with the number given.
        bed_.partialRdwr(++transfers);
        unsigned char buffer[6] = {0x06, 0x05, 0, 0, 0, 1};
        EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(primitive.call(device_, buffer), -1); }), "");
    }
    EXPECT_EQ(device_.rw_state.reg_value, 0x1234u);  // the stopped read32 left it
}

TEST(TransportClosed, PrimitivesOnAClosedDeviceFailAtTheSelection) {
    ovelin_sim::Testbed bed;
    Device device;
    // The failed init leaves the handle at 0, and every primitive below must refuse it on its own.
    EXPECT_EQ(stdoutOf([&] { device.init(3); }), "[init] File does not exist.\n");
    for (const PrimitiveCase& primitive : kPrimitives) {
        SCOPED_TRACE(primitive.name);
        unsigned char buffer[6] = {};
        EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(primitive.call(device, buffer), -1); }),
                  std::string("[") + primitive.name + "] Failed to set I2C address\n");
    }
}

TEST(TransportClosed, AClosedDeviceNeverTalksThroughDescriptorZero) {
    // Descriptor 0 of the process is some other program's bus: the closed
    // record's handle 0 must not reach it.
    ovelin_sim::Testbed bed;
    bed.module(kBus);
    const int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    ::close(0);
    // Descriptor 0 was just freed, so open must return exactly 0. From here on, a select on handle
    // 0 would reach a real bus node.
    ASSERT_EQ(::open("/dev/i2c-1", O_RDWR), 0);
    Device device;
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(device.read32(&device.rw_state), -1); }),
              "[read32] Failed to set I2C address\n");
    // The open made above is the one kind of event allowed: a selection or a transfer would mean
    // that read32 had used handle 0.
    for (const ovelin_sim::Event& event : bed.transcript()) {
        EXPECT_TRUE(event.kind == ovelin_sim::EventKind::Open) << ovelin_sim::describe(event);
    }
    // dup2 closes the bus on descriptor 0 and restores standard input in one step.
    ASSERT_EQ(::dup2(savedInput, 0), 0);
    ::close(savedInput);
}

}  // namespace
}  // namespace module_test
