// SPDX-License-Identifier: LGPL-2.1-or-later
// C++ API of the module emulator, libovelin_i2c_sim.so.
//
// The emulator interposes the libc calls that reach "/dev/i2c-N" nodes
// (open, ioctl, write, close, the descriptor duplications and the sleeps)
// and stands in for the nodes and for the camera module's controller at
// address 0x0C. A test program links the library (before libc, with
// --no-as-needed; see ovelin_link_sim in sim/CMakeLists.txt) and builds one
// Testbed per test:
//
//     ovelin_sim::Testbed bed;                      // virtual time, no buses
//     bed.module(1).identity(0x30).storedText(json); // "/dev/i2c-1" with a module
//     bed.forbiddenBus(2).failRdwr(3);               // EACCES on bus 2; 3rd transfer fails
//     ... run the code under test ...
//     EXPECT_EQ(bed.pausedMicros(), 3000u);
//     for (const ovelin_sim::Event& e : bed.transcript()) ...
//
// While a Testbed lives, every "/dev/i2c-N" that it does not declare fails
// to open with ENOENT, and every sleep of the process is a recorded pause
// (skipped in virtual time, slept in real time). Destroying the Testbed
// discards the whole emulated state, so tests share nothing. At most one
// Testbed exists at a time. Without a Testbed the emulator follows the
// OVELIN_SIM_* environment variables (preload mode), and when none is set
// every call passes unchanged to libc.
//
// The module's registers (numbers and values travel most significant byte
// first):
//   0x0101 version word            0x0103 identity word
//   0x0605 info index (write)      0x0606 info word of that index
//   0x0615 tuning data window: after the read start, successive reads give
//          the stored blob in order, then filler bytes; during an update,
//          write transactions "06 15 + data" append to the new blob, and a
//          transaction shorter than 18 bytes ends it
//   0x0616 write 0x00100001 to open an update; reads give the status:
//          1 while the update is open, then the scripted sequence (if any),
//          then the verdict: 0 checksum matches and blob fits (the blob is
//          then stored), 2 checksum mismatch, 3 blob larger than the
//          capacity; the read after a 2 or a 3 gives the detail value
//   0x0617 checksum of the new blob (complement of its byte sum)
//   0x0618 size of the stored blob, 0xFFFFFFFF when nothing is stored
//   0x0619 write 0x00400001 to start the read-out from the blob's start
// A write message that is directly followed by a read message in the same
// I2C_RDWR transfer only names the register that the read reads.
//
// Faults injected with fail*() make the call fail with EIO; shortWrite(k)
// makes the k-th plain write deliver and report one byte less; partialRdwr(k)
// makes the k-th combined transfer run all its messages but the last and
// report that count, as the kernel does when a message is not completed. A transfer to
// an address without a device fails with EREMOTEIO (a NACK); a request that
// i2c-dev does not know fails with ENOTTY.
#ifndef OVELIN_SIM_HPP
#define OVELIN_SIM_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#define OVELIN_SIM_API __attribute__((visibility("default")))

namespace ovelin_sim {

using Bytes = std::vector<uint8_t>;

// The module's address on its bus.
constexpr uint16_t kModuleAddress = 0x0C;

enum class EventKind {
    Open,    // an emulated node was opened (or its opening failed)
    Close,   // an emulated descriptor was closed
    Select,  // I2C_SLAVE or I2C_SLAVE_FORCE
    Rdwr,    // I2C_RDWR combined transfer
    Write,   // plain write() to the selected address
    Pause,   // any sleep of the process
};

// One message of a transfer: for a read, the bytes that the device returned
// (empty when the transfer failed before the message ran).
struct Message {
    uint16_t address = 0;
    bool read = false;
    Bytes bytes;

    bool operator==(const Message& other) const {
        return address == other.address && read == other.read && bytes == other.bytes;
    }
};

struct Event {
    EventKind kind = EventKind::Pause;
    int bus = -1;            // bus number N; -1 for pauses
    int fd = -1;             // descriptor of the call; -1 for pauses and failed opens
    uint16_t address = 0;    // Select: the requested address; Write: the selected one
    bool force = false;      // Select: I2C_SLAVE_FORCE rather than I2C_SLAVE
    int flags = 0;           // Open: the flags given to open
    std::vector<Message> messages;  // Rdwr: every message; Write: one, the bytes delivered
    std::size_t length = 0;  // Write: the byte count asked for
    uint64_t pauseUs = 0;    // Pause: its length in microseconds
    long result = 0;         // the call's return value (-1 on failure)
    int error = 0;           // errno of a failed call, 0 on success
};

// One transcript line, as the preload mode appends it to its file, e.g.
//   "open 1 fd 3", "open 5 failed ENOENT", "select 1 0x0c force",
//   "rdwr 1 [w 0x0c: 01 03] [r 0x0c: 00 00 00 30]",
//   "write 1 0x0c: 06 19 00 40 00 01", "write 1 0x0c: 06 19 00 40 00 short 5/6",
//   "rdwr 1 [w 0x0c: 06 15 aa] failed EIO",
//   "rdwr 1 [w 0x0c: 01 03] [r 0x0c] partial 1/2", "pause 3000", "close 1 fd 3".
OVELIN_SIM_API std::string describe(const Event& event);

// The content a fresh module stores: tests/data/vc4-v2/imx477.json
// compressed with zlib at level 9, embedded at build time.
OVELIN_SIM_API Bytes defaultBlob();

// zlib stream of a text at level 9, and the text of a zlib stream (nullopt
// when the bytes do not inflate to the end of one stream; bytes after the
// stream's end are ignored).
OVELIN_SIM_API Bytes deflateText(const std::string& text);
OVELIN_SIM_API std::optional<std::string> inflateBlob(const Bytes& blob);

class Testbed;

// The module on one bus of a Testbed. A cheap handle: setters take effect at
// once, also between two operations of the code under test.
class OVELIN_SIM_API Module {
public:
    int bus() const { return bus_; }

    Module& identity(uint32_t word);            // 0x0103, default 0x30
    Module& version(uint32_t word);             // 0x0101, default 0x00010006
    Module& info(uint32_t index, uint32_t word);  // 0x0606 after index; default 0
    Module& storedBlob(Bytes blob);             // what the module stores
    Module& storedText(const std::string& text);  // stores deflateText(text)
    Module& storeNothing();                     // size reads 0xFFFFFFFF
    Module& announcedSize(uint32_t size);       // 0x0618 reads this instead
    Module& statusSequence(std::vector<uint32_t> statuses);  // per update, before the verdict
    Module& detail(uint32_t word);              // read after a 2 or 3; default 0
    Module& capacity(std::size_t bytes);        // largest blob accepted; default 1 MiB
    Module& filler(Bytes pattern);              // repeated after the blob; default ff

    // The blob stored now; nullopt when nothing is stored.
    std::optional<Bytes> storedContent() const;
    // The data bytes of the last update, whether stored or not (at most the
    // capacity), and the checksum it received (nullopt: none received).
    Bytes lastUpload() const;
    std::optional<uint32_t> lastChecksum() const;

private:
    friend class Testbed;
    explicit Module(int bus) : bus_(bus) {}
    int bus_;
};

class OVELIN_SIM_API Testbed {
public:
    Testbed();   // activates the emulator: virtual time, no buses
    ~Testbed();  // deactivates it and discards all emulated state
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    // Declares "/dev/i2c-<bus>" with the module at 0x0C (a fresh module with
    // the default content) or returns the module already declared there.
    Module module(int bus);
    Testbed& emptyBus(int bus);      // the node exists; nothing answers
    Testbed& forbiddenBus(int bus);  // opening fails with EACCES

    Testbed& realTime(bool on = true);        // pauses really sleep
    Testbed& keepTranscript(bool on = true);  // off: only pauses are summed

    // Fail the k-th call of a kind (counted from 1 since the Testbed was
    // made, over all buses) with EIO, make the k-th plain write short, or
    // make the k-th combined transfer stop before its last message.
    Testbed& failSelect(unsigned k);
    Testbed& failRdwr(unsigned k);
    Testbed& failWrite(unsigned k);
    Testbed& shortWrite(unsigned k);
    Testbed& partialRdwr(unsigned k);

    std::vector<Event> transcript() const;
    std::string transcriptText() const;  // describe() of each event, one per line
    void clearTranscript();              // events only; counts and sums go on
    uint64_t pausedMicros() const;       // sum of all pauses so far
    std::size_t openDescriptors() const;  // emulated descriptors open now
};

}  // namespace ovelin_sim

#endif  // OVELIN_SIM_HPP
