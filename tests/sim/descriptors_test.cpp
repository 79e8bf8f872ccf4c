// SPDX-License-Identifier: LGPL-2.1-or-later
// The emulated nodes and descriptors: which opens succeed, how copies of a
// descriptor follow it, errno, and what passes to libc untouched.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "ovelin_sim.hpp"
#include "raw_bus.hpp"

// With fortified headers, glibc turns an open() that has no mode and whose flags are unknown at
// compile time into a call of this function. It is declared by hand so that the test can call it
// by name whatever the fortify level, and with C linkage so that the name matches the exported
// symbol.
extern "C" int __open_2(const char* path, int flags);

namespace {

using ovelin_sim::EventKind;

// A failed read gives an empty optional, which compares unequal to 0x30, so failure of either step
// yields false. The read carries its own address in its messages and does not depend on the
// selection before it.
bool answers(int fd) { return raw::select(fd) == 0 && raw::read32(fd, 0x0103) == 0x30u; }

// True when an address selection on `fd` fails just as it fails on a plain
// /dev/null descriptor: the call went to the C library.
bool selectionPassesToLibc(int fd) {
    // The reference is measured at run time, so the check does not hard-code which error a plain
    // descriptor gives.
    const int reference = ::open("/dev/null", O_RDWR);
    errno = 0;
    const int expected = raw::select(reference);
    // Saved before the close, which may set errno itself.
    const int expectedError = errno;
    ::close(reference);
    // Cleared so that the error left by the reference call cannot pass for one from `fd`.
    errno = 0;
    const int result = raw::select(fd);
    return expected == -1 && result == -1 && errno == expectedError;
}

// Wraps each entry point to take a path alone, so that one loop can drive functions with different
// signatures.
struct OpenCase {
    const char* name;
    std::function<int(const char*)> call;
};

TEST(Nodes, EveryOpenEntryPointSeesTheDeclaredNodes) {
    const OpenCase entries[] = {
        {"open", [](const char* p) { return ::open(p, O_RDWR); }},
        {"open64", [](const char* p) { return ::open64(p, O_RDWR); }},
        {"__open_2", [](const char* p) { return ::__open_2(p, O_RDWR); }},
        {"openat", [](const char* p) { return ::openat(AT_FDCWD, p, O_RDWR); }},
        {"openat64", [](const char* p) { return ::openat64(AT_FDCWD, p, O_RDWR); }},
    };
    // Bus 3 is declared but forbidden, bus 4 is not declared at all. "i2c-01" must fail although
    // 01 reads as 1: the node name has to match as text, not as a number.
    struct {
        const char* path;
        int error;  // 0: opens
    } const nodes[] = {
        {"/dev/i2c-1", 0},  {"/dev/i2c-2", 0},       {"/dev/i2c-3", EACCES},
        {"/dev/i2c-4", ENOENT}, {"/dev/i2c-01", ENOENT}, {"/dev/i2c-x", ENOENT},
    };
    for (const OpenCase& entry : entries) {
        // A new testbed for each entry point starts an empty transcript, which the event count and
        // the fixed indices below rely on.
        ovelin_sim::Testbed bed;
        bed.module(1);
        bed.emptyBus(2).forbiddenBus(3);
        for (const auto& node : nodes) {
            SCOPED_TRACE(std::string(entry.name) + " " + node.path);
            errno = 0;
            const int fd = entry.call(node.path);
            if (node.error == 0) {
                ASSERT_GE(fd, 0);
                EXPECT_EQ(errno, 0);
                EXPECT_EQ(::close(fd), 0);
            } else {
                EXPECT_EQ(fd, -1);
                EXPECT_EQ(errno, node.error);
            }
        }
        EXPECT_EQ(bed.openDescriptors(), 0u);
        const auto events = bed.transcript();
        ASSERT_EQ(events.size(), 8u);  // six opens, two closes
        // rfind from position 0 is a prefix test, because the descriptor number varies.
        EXPECT_EQ(ovelin_sim::describe(events[0]).rfind("open 1 fd ", 0), 0u);
        // Each successful open is closed before the next node, so buses 1 and 2 take events 0 to 3
        // and the failures start at index 4.
        EXPECT_EQ(ovelin_sim::describe(events[4]), "open 3 failed EACCES");
        EXPECT_EQ(ovelin_sim::describe(events[5]), "open 4 failed ENOENT");
    }
}

TEST(Nodes, OnlyTheModuleAddressAnswers) {
    ovelin_sim::Testbed bed;
    bed.module(1);
    bed.emptyBus(2);
    const int module = raw::openBus(1);
    const int empty = raw::openBus(2);
    EXPECT_TRUE(answers(module));
    EXPECT_FALSE(raw::read32(module, 0x0103, 0x0D));
    EXPECT_EQ(errno, EREMOTEIO);
    // Selecting an address sends nothing on the bus, so it succeeds even where no device is; only
    // the transfers below can find that out.
    EXPECT_EQ(raw::select(empty), 0);
    EXPECT_FALSE(raw::read32(empty, 0x0103));
    EXPECT_EQ(errno, EREMOTEIO);
    // A plain write goes to the address selected above, unlike the read, which names its own.
    EXPECT_EQ(raw::write32(empty, 0x0605, 1), -1);
    EXPECT_EQ(errno, EREMOTEIO);
    ::close(module);
    ::close(empty);
}

TEST(Nodes, OtherPathsAndDescriptorsPassToLibc) {
    ovelin_sim::Testbed bed;
    bed.module(1);
    const int fd = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    EXPECT_TRUE(selectionPassesToLibc(fd));
    EXPECT_EQ(::close(fd), 0);
    EXPECT_TRUE(bed.transcript().empty());
    EXPECT_EQ(bed.openDescriptors(), 0u);
}

TEST(Nodes, DestroyingTheTestbedForgetsItsDescriptors) {
    int fd = -1;
    {
        ovelin_sim::Testbed bed;
        bed.module(1);
        // Left open on purpose: the descriptor has to outlive its testbed.
        fd = raw::openBus(1);
        ASSERT_TRUE(answers(fd));
    }
    ovelin_sim::Testbed next;
    next.module(1);
    EXPECT_TRUE(selectionPassesToLibc(fd));  // now the real descriptor beneath
    EXPECT_EQ(::close(fd), 0);
    EXPECT_TRUE(next.transcript().empty());
}

TEST(Descriptors, CopiesFollowTheBusAndShareTheSelectedAddress) {
    // dup2 and dup3 take fixed high targets, 40 and 41, because they silently close whatever
    // already holds the number.
    const std::pair<const char*, std::function<int(int)>> copies[] = {
        {"dup", [](int fd) { return ::dup(fd); }},
        {"dup2", [](int fd) { return ::dup2(fd, 40); }},
        {"dup3", [](int fd) { return ::dup3(fd, 41, O_CLOEXEC); }},
        {"F_DUPFD", [](int fd) { return ::fcntl(fd, F_DUPFD, 3); }},
        {"F_DUPFD_CLOEXEC", [](int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 50); }},
    };
    for (const auto& [name, copy] : copies) {
        SCOPED_TRACE(name);
        ovelin_sim::Testbed bed;
        bed.module(1);
        const int original = raw::openBus(1);
        ASSERT_EQ(raw::select(original), 0);
        const int other = copy(original);
        ASSERT_GE(other, 0);
        EXPECT_EQ(bed.openDescriptors(), 2u);
        // With the original gone, the copy has to keep the bus and the selected address by itself.
        EXPECT_EQ(::close(original), 0);
        // The address selected on the original holds for the copy.
        EXPECT_EQ(raw::write32(other, 0x0605, 9), 6);
        // Comes after the write, since answers() selects the address again and would hide a copy
        // that had lost it.
        EXPECT_TRUE(answers(other));
        EXPECT_EQ(::close(other), 0);
        EXPECT_EQ(bed.openDescriptors(), 0u);
    }
}

TEST(Descriptors, ABusOpenedOnDescriptorZeroCanBeMovedAway) {
    ovelin_sim::Testbed bed;
    bed.module(1);
    // Keeps the real standard input so that it can be put back at the end.
    const int savedInput = ::dup(0);
    ASSERT_GE(savedInput, 0);
    ::close(0);
    // open() returns the lowest free number, which is 0 once standard input is closed.
    const int fd = raw::openBus(1);
    ASSERT_EQ(fd, 0);
    const int moved = ::fcntl(fd, F_DUPFD, 3);
    ASSERT_GE(moved, 3);
    EXPECT_EQ(::close(0), 0);
    EXPECT_TRUE(answers(moved));
    EXPECT_EQ(bed.openDescriptors(), 1u);
    EXPECT_EQ(::close(moved), 0);
    EXPECT_EQ(bed.openDescriptors(), 0u);
    ASSERT_EQ(::dup2(savedInput, 0), 0);
    ::close(savedInput);

    std::vector<std::string> kinds;
    for (const auto& event : bed.transcript()) {
        // Leaves out the events of the read. The expected list has one open but two closes:
        // duplicating records no open, yet each descriptor's close is recorded.
        if (event.kind == EventKind::Open || event.kind == EventKind::Close) {
            kinds.push_back(ovelin_sim::describe(event));
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"open 1 fd 0", "close 1 fd 0", "close 1 fd " + std::to_string(moved)}));
}

TEST(Descriptors, Dup2OntoAnEmulatedDescriptorEndsIt) {
    ovelin_sim::Testbed bed;
    bed.module(1);
    const int fd = raw::openBus(1);
    const int null = ::open("/dev/null", O_RDWR);
    // dup2 closes its target without a call to close(), so the emulator has to record the end of
    // the bus descriptor here.
    ASSERT_EQ(::dup2(null, fd), fd);
    EXPECT_EQ(bed.openDescriptors(), 0u);
    EXPECT_TRUE(selectionPassesToLibc(fd));
    // Still the last event, because the selection that passed to libc adds none.
    EXPECT_EQ(ovelin_sim::describe(bed.transcript().back()), "close 1 fd " + std::to_string(fd));
    ::close(fd);
    ::close(null);
}

TEST(Errno, SuccessLeavesErrnoAlone) {
    ovelin_sim::Testbed bed;
    bed.module(1);
    // A value that no call here would set, so that even a reset of errno to 0 shows.
    constexpr int kMarker = 12345;
    errno = kMarker;
    const int fd = raw::openBus(1);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(raw::select(fd), 0);
    EXPECT_TRUE(raw::read32(fd, 0x0101));
    EXPECT_EQ(raw::write32(fd, 0x0605, 1), 6);
    const int copy = ::dup(fd);
    EXPECT_EQ(::usleep(10), 0);
    const timespec pause{0, 1000};
    EXPECT_EQ(::nanosleep(&pause, nullptr), 0);
    EXPECT_EQ(::close(copy), 0);
    EXPECT_EQ(::close(fd), 0);
    EXPECT_EQ(errno, kMarker);
}

TEST(Errno, FailuresGiveTheKernelsErrors) {
    ovelin_sim::Testbed bed;
    bed.module(1);
    const int fd = raw::openBus(1);
    const int readOnly = raw::openBus(1, O_RDONLY);
    uint8_t byte = 0;
    // One message more than the 42 that i2c-dev accepts in a transfer.
    std::vector<i2c_msg> tooMany(43, i2c_msg{0x0C, I2C_M_RD, 1, &byte});
    // One byte more than the 8192 that i2c-dev accepts in a message.
    std::vector<uint8_t> big(8193);
    // 0x80 is the first address beyond seven bits. The read-only case yields 0 if its selection
    // fails, so only a failing write can give the expected -1.
    const std::pair<const char*, std::function<long()>> failures[] = {
        {"unknown request", [&] { return ::ioctl(fd, 0x0720, nullptr); }},  // I2C_SMBUS
        {"ten-bit address", [&] { return ::ioctl(fd, I2C_SLAVE_FORCE, 0x80UL); }},
        {"too many messages", [&] { return raw::transfer(fd, tooMany); }},
        {"message too long", [&] { return raw::transfer(fd, {{0x0C, 0, 8193, big.data()}}); }},
        {"no request", [&] { return ::ioctl(fd, I2C_RDWR, nullptr); }},
        {"write on a read-only open", [&] { return raw::select(readOnly) == 0 ? raw::write32(readOnly, 0x0605, 1) : 0; }},
    };
    // In the order of `failures`, matched by index.
    const int expected[] = {ENOTTY, EINVAL, EINVAL, EINVAL, EFAULT, EBADF};
    for (std::size_t i = 0; i < std::size(failures); ++i) {
        SCOPED_TRACE(failures[i].first);
        errno = 0;
        EXPECT_EQ(failures[i].second(), -1);
        EXPECT_EQ(errno, expected[i]);
    }
    ::close(fd);
    ::close(readOnly);
}

// Whether a child that does nothing comes back well; some user-mode
// emulators of other architectures cannot fork.
bool forkWorks() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    // The test for a positive child comes first, since waitpid(-1) after a failed fork would wait
    // for any child.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Fork, AChildWorksOnItsOwnCopyOfTheEmulator) {
    if (!forkWorks()) {
        GTEST_SKIP() << "fork does not work on this machine";
    }
    ovelin_sim::Testbed bed;
    bed.module(1);
    const int fd = raw::openBus(1);
    const std::size_t before = bed.transcript().size();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports through its exit status, as a failed expectation in its memory would
        // not reach the parent. Its pause of 5 seconds must not appear in the parent's
        // pausedMicros().
        const bool ok = answers(fd) && ::usleep(5000000) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(bed.transcript().size(), before);
    EXPECT_EQ(bed.pausedMicros(), 0u);
    EXPECT_TRUE(answers(fd));
    ::close(fd);
}

// A child of vfork borrows its parent's memory until it execs or exits, as
// the children of posix_spawn and of Python's subprocess do: its close of
// its copies, and a dup2 onto one, leave the parent's descriptors emulated.
TEST(Fork, AVforkChildLeavesTheParentsDescriptors) {
    ovelin_sim::Testbed bed;
    bed.module(1);
    const int fd = raw::openBus(1);
    const int copy = ::dup(fd);
    ASSERT_GE(copy, 0);
    const std::size_t before = bed.transcript().size();
    const pid_t child = ::vfork();
    ASSERT_GE(child, 0);
    // The child has its own descriptor table but the parent's memory. These calls therefore change
    // only the child's descriptors, while any bookkeeping they altered would be the parent's.
    if (child == 0) {
        ::dup2(STDERR_FILENO, copy);
        ::close(fd);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(bed.transcript().size(), before);
    // Both still count: `fd`, which the child closed, and `copy`, which it overwrote.
    EXPECT_EQ(bed.openDescriptors(), 2u);
    EXPECT_TRUE(answers(fd));
    EXPECT_TRUE(answers(copy));
    ::close(copy);
    ::close(fd);
}

}  // namespace
