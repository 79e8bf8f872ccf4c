// SPDX-License-Identifier: LGPL-2.1-or-later
#include "src/exchange/identity.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "src/exchange/words.hpp"
#include "src/module/protocol.hpp"
#include "ovelin_tessaly.hpp"

namespace tessaly::exchange {

// Opens the bus node through the library's Device, reads the identity register, and goes on to a
// further read only when the identity is the module's. openAndIdentify is that gate; checkModule
// follows it with the stored size, readVersion and readInfo with one register word through
// readWord. Where a return value cannot tell a failure, the lines that the library printed decide,
// so a LibraryLines has to live on the thread before the Device is used. tryOpen stands apart: it
// only opens the node, closes it again and returns the errno.
int tryOpen(int bus) {
    const int fd = open(busNode(bus).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    close(fd);
    return 0;
}

IdentityRead readIdentity(Ovelin::Device& device) {
    IdentityRead read;
    device.rw_state.reg_addr = Ovelin::DEVICE_ID_REG;
    // Cleared first, so that a read that fails without setting errno reports 0 and not the
    // leftover of an earlier call.
    errno = 0;
    if (device.read32(&device.rw_state) == 0) {
        read.identity = device.rw_state.reg_value;
        return read;
    }
    read.error = errno;
    // The kernel's drivers report an address that no device acknowledges so.
    read.nothingAnswers = read.error == ENXIO || read.error == EREMOTEIO;
    return read;
}

// Compares only the end of each line, so the function name in the brackets does not matter. A line
// must be longer than the ending to count.
bool selectFailedSince(const LibraryLines& lines, std::size_t from) {
    static constexpr char kEnd[] = "] Failed to set I2C address";
    const std::size_t length = sizeof kEnd - 1;
    const std::vector<std::string> printed = lines.lines();
    for (std::size_t at = from; at < printed.size(); ++at) {
        if (printed[at].size() > length && printed[at].compare(printed[at].size() - length, length, kEnd) == 0) {
            return true;
        }
    }
    return false;
}

ModuleCheck openAndIdentify(Ovelin::Device& device, int bus, const LibraryLines& lines) {
    ModuleCheck check;
    errno = 0;
    // init() returns 0 when it fails, unlike read32(), where 0 is success.
    if (device.init(bus) == 0) {
        check.openError = errno;
        return check;
    }
    check.opened = true;
    // Lines caught before this read do not count: with 3 lines so far, the search starts at index
    // 3.
    const std::size_t before = lines.lines().size();
    const IdentityRead read = readIdentity(device);
    if (!read.identity) {
        check.nothingAnswers = read.nothingAnswers;
        check.identityFailed = !read.nothingAnswers;
        check.identityError = read.error;
        check.selectFailed = selectFailedSince(lines, before);
        return check;
    }
    check.present = *read.identity == Ovelin::protocol::kModuleIdentity;
    if (!check.present) {
        check.otherIdentity = *read.identity;
    }
    return check;
}

ModuleCheck checkModule(int bus, StoredSize storedSize, const LibraryLines::Observer& lines) {
    const LibraryLines library(lines);
    Ovelin::Device device;
    ModuleCheck check = openAndIdentify(device, bus, library);
    if (check.present && storedSize == StoredSize::Read) {
        std::uint32_t size = 0;
        errno = 0;
        if (Ovelin::protocol::readAnnouncedSize(device, size) == 0) {
            check.storedSize = size;
        } else {
            check.sizeFailed = true;
            check.sizeError = errno;
        }
    }
    return check;
}

namespace {

// The library's failure value of a register read, and its line.
template <typename Ask>
WordRead readWord(int bus, Ask&& ask) {
    // The LibraryLines is made before the Device and so outlives it; `ask` runs only once the
    // identity is the module's.
    WordRead read;
    const LibraryLines library;
    Ovelin::Device device;
    read.check = openAndIdentify(device, bus, library);
    if (!read.check.present) {
        return read;
    }
    ask(device, read, library);
    return read;
}

}  // namespace

WordRead readVersion(int bus) {
    return readWord(bus, [](Ovelin::Device& device, WordRead& read, const LibraryLines& library) {
        errno = 0;
        const int word = device.get_version();
        read.error = errno;
        // -2 is also a true word: only the library's line tells a failure.
        if (!library.has("[get_version] Read failed")) {
            // The cast keeps the bits: -2 becomes 0xFFFFFFFE.
            read.word = static_cast<std::uint32_t>(word);
        }
    });
}

WordRead readInfo(int bus, std::uint32_t index) {
    return readWord(bus, [index](Ovelin::Device& device, WordRead& read, const LibraryLines& library) {
        errno = 0;
        const int word = device.get_info(index);
        read.error = errno;
        // A failed index write leaves `word` empty whatever get_info() returned, since the value
        // would not belong to `index`.
        read.indexFailed = library.has("[get_info] Write failed");
        // -1 is also a true word: only the library's lines tell a failure.
        if (!read.indexFailed && !library.has("[get_info] Read failed")) {
            read.word = static_cast<std::uint32_t>(word);
        }
    });
}

}  // namespace tessaly::exchange
