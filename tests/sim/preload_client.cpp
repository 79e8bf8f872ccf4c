// SPDX-License-Identifier: LGPL-2.1-or-later
// A program that drives a module through raw i2c-dev calls, for the tests
// of the emulator's preload mode. It knows nothing of the emulator.
//   preload_client BUS COMMAND [ARG] [COMMAND [ARG]]...
// Commands, each printing one line:
//   open             "open ok" or "open failed ENOENT"
//   read REG         "0x0103 = 0x00000030" or "read failed EIO"
//   info INDEX       "info 5 = 0x00000007"
//   download FILE    writes the stored blob (its announced size) to FILE
//   upload FILE      runs the update with the paced frames and two polls
//   sleep MICROS     usleep
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "raw_bus.hpp"

namespace {

// Runs the commands from the command line in order on one descriptor, opened once at the start and
// shared by them all. The handlers select the address again before their register reads and print
// either the result or the name of the error. errorName() looks at errno when it is called, so
// nothing that may change errno should come between a failing call and its message. A failed
// access is only printed: later commands still run and the exit status stays 0, while wrong usage
// gives 2.
std::string errorName() {
    const char* name = strerrorname_np(errno);
    return name != nullptr ? name : std::to_string(errno);
}

// Base 0 lets the text choose its base: "0x0103" and "259" give the same register, a leading 0
// means octal, and text that is no number gives 0.
unsigned long number(const char* text) { return std::strtoul(text, nullptr, 0); }

void readCommand(int fd, uint16_t reg) {
    std::optional<uint32_t> value;
    if (raw::select(fd) == 0) {
        value = raw::read32(fd, reg);
    }
    if (value) {
        std::printf("0x%04x = 0x%08x\n", reg, *value);
    } else {
        std::printf("read failed %s\n", errorName().c_str());
    }
}

void infoCommand(int fd, uint32_t index) {
    std::optional<uint32_t> value;
    // Six bytes are two for the register and four for the value; a shorter write counts as failed,
    // since the index would not have moved.
    if (raw::select(fd) == 0 && raw::write32(fd, 0x0605, index) == 6 && raw::select(fd) == 0) {
        value = raw::read32(fd, 0x0606);
    }
    if (value) {
        std::printf("info %u = 0x%08x\n", index, *value);
    } else {
        std::printf("info failed %s\n", errorName().c_str());
    }
}

void downloadCommand(int fd, const char* path) {
    std::optional<uint32_t> size;
    if (raw::select(fd) == 0) {
        size = raw::read32(fd, 0x0618);
    }
    // A size of 0xFFFFFFFF is treated as no size at all. No error name is printed, because that
    // case leaves none in errno.
    if (!size || *size == 0xFFFFFFFF || raw::select(fd) != 0 || raw::write32(fd, 0x0619, 0x00400001) != 6) {
        std::printf("download failed\n");
        return;
    }
    raw::Bytes blob;
    // Reads whole blocks of 64: a size of 100 takes two reads and collects 128 bytes, and the
    // resize below cuts off the last 28. A size of 0 reads nothing and writes an empty file.
    while (blob.size() < *size) {
        std::optional<raw::Bytes> block;
        if (raw::select(fd) == 0) {
            // The same register is read for each block; the module moves through the blob by
            // itself, so a block may be neither skipped nor read twice.
            block = raw::readRegister(fd, 0x0615, 64);
        }
        if (!block) {
            std::printf("download failed %s\n", errorName().c_str());
            return;
        }
        blob.insert(blob.end(), block->begin(), block->end());
        ::usleep(3000);
    }
    blob.resize(*size);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()),
                                                static_cast<std::streamsize>(blob.size()));
    std::printf("downloaded %u bytes\n", *size);
}

void uploadCommand(int fd, const char* path) {
    std::ifstream input(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const raw::Bytes blob((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (!raw::sendUpdate(fd, blob, raw::checksum(blob), 10000)) {
        std::printf("upload failed %s\n", errorName().c_str());
        return;
    }
    for (int poll = 0; poll < 2; ++poll) {
        ::usleep(5000000);
        std::optional<uint32_t> status;
        if (raw::select(fd) == 0) {
            status = raw::read32(fd, 0x0616);
        }
        if (!status) {
            std::printf("status failed %s\n", errorName().c_str());
            // A failed poll uses up one of the two attempts and does not end the command.
            continue;
        }
        std::printf("status %u\n", *status);
        // After 2 or 3 the next read of the same register gives the detail, so nothing else may
        // read it in between.
        if (*status == 2 || *status == 3) {
            raw::select(fd);
            std::printf("detail %u\n", raw::read32(fd, 0x0616).value_or(0xFFFFFFFF));
        }
        // Only status 1 asks for another poll; any other value is final.
        if (*status != 1) {
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s BUS COMMAND [ARG]...\n", argv[0]);
        return 2;
    }
    const int fd = raw::openBus(static_cast<int>(number(argv[1])));
    // Kept because other commands may change errno before an open command gets to report it.
    const int openError = errno;
    for (int i = 2; i < argc; ++i) {
        const std::string command = argv[i];
        const char* arg = i + 1 < argc ? argv[i + 1] : "0";
        if (command == "open") {
            if (fd >= 0) {
                std::printf("open ok\n");
            } else {
                errno = openError;
                std::printf("open failed %s\n", errorName().c_str());
            }
            continue;
        }
        // Steps over the argument. The open command has none and has already gone on to the next
        // word by now.
        ++i;
        // Handled before the check of the descriptor, so a pause works without a bus.
        if (command == "sleep") {
            ::usleep(static_cast<unsigned>(number(arg)));
        } else if (fd < 0) {
            std::printf("%s failed: not open\n", command.c_str());
        } else if (command == "read") {
            readCommand(fd, static_cast<uint16_t>(number(arg)));
        } else if (command == "info") {
            infoCommand(fd, static_cast<uint32_t>(number(arg)));
        } else if (command == "download") {
            downloadCommand(fd, arg);
        } else if (command == "upload") {
            uploadCommand(fd, arg);
        } else {
            std::fprintf(stderr, "unknown command %s\n", command.c_str());
            return 2;
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return 0;
}
