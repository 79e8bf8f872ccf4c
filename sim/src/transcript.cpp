// SPDX-License-Identifier: LGPL-2.1-or-later
// The text form of transcript events, and the files that preload mode
// appends to.
#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "preload_io.hpp"
#include "real_libc.hpp"

namespace ovelin_sim {

namespace {

// Known errors get their symbolic name and others their number, so an unlisted 110 becomes "errno
// 110".
std::string errorName(int error) {
    switch (error) {
        case ENOENT: return "ENOENT";
        case EACCES: return "EACCES";
        case EIO: return "EIO";
        case EREMOTEIO: return "EREMOTEIO";
        case ENOTTY: return "ENOTTY";
        case EINVAL: return "EINVAL";
        case EFAULT: return "EFAULT";
        case EBADF: return "EBADF";
        case EMFILE: return "EMFILE";
        case ENFILE: return "ENFILE";
        default: return "errno " + std::to_string(error);
    }
}

void appendHex(std::string& out, const Bytes& bytes) {
    // Room for the longest piece: a space, two digits and the terminating null.
    char hex[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The separator goes before each byte but the first, so 01 and ab give "01 ab" with no
        // space at either end.
        std::snprintf(hex, sizeof hex, i == 0 ? "%02x" : " %02x", bytes[i]);
        out += hex;
    }
}

std::string address(uint16_t value) {
    // Two digits are a minimum, not a limit: 0x36 prints as "0x36", and the longest value,
    // "0xffff", still fits with its null.
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", value);
    return text;
}

}  // namespace

// Builds one line without a newline; callers add it. A transfer on bus 1 that writes 01 02 to 0x36
// reads "rdwr 1 [w 0x36: 01 02]".
std::string describe(const Event& event) {
    const std::string bus = std::to_string(event.bus);
    std::string line;
    switch (event.kind) {
        case EventKind::Open:
            line = "open " + bus;
            // A failed open has no descriptor to show; its line ends with the error instead.
            if (event.error == 0) {
                line += " fd " + std::to_string(event.fd);
            }
            break;
        case EventKind::Close:
            line = "close " + bus + " fd " + std::to_string(event.fd);
            break;
        case EventKind::Select:
            line = "select " + bus + " " + address(event.address) + (event.force ? " force" : "");
            break;
        case EventKind::Rdwr:
            line = "rdwr " + bus;
            for (const Message& message : event.messages) {
                line += std::string(" [") + (message.read ? "r " : "w ") + address(message.address);
                if (!message.bytes.empty()) {
                    line += ": ";
                    appendHex(line, message.bytes);
                }
                line += "]";
            }
            // The error is tested first, so the result is converted to an unsigned type only for a
            // call that succeeded. One message done out of two gives " partial 1/2".
            if (event.error == 0 && static_cast<std::size_t>(event.result) != event.messages.size()) {
                line += " partial " + std::to_string(event.result) + "/" + std::to_string(event.messages.size());
            }
            break;
        case EventKind::Write:
            line = "write " + bus + " " + address(event.address) + ":";
            if (!event.messages.empty() && !event.messages.front().bytes.empty()) {
                line += " ";
                appendHex(line, event.messages.front().bytes);
            }
            // Compares with the length the caller asked for, not with the bytes recorded in the
            // message.
            if (event.error == 0 && static_cast<std::size_t>(event.result) != event.length) {
                line += " short " + std::to_string(event.result) + "/" + std::to_string(event.length);
            }
            break;
        case EventKind::Pause:
            // Returns at once, so a pause never gets a bus number or the failure suffix.
            return "pause " + std::to_string(event.pauseUs);
    }
    if (event.error != 0) {
        line += " failed " + errorName(event.error);
    }
    return line;
}

namespace core {

void appendLine(const std::string& path, const std::string& line) {
    // Opened and closed for each line, through the real functions so that the emulator does not
    // intercept its own logging. O_APPEND puts each write at the current end of the file, even if
    // another process has added to it.
    const int fd = real::open()(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A transcript that cannot be opened loses the line silently; the caller is not told.
        return;
    }
    const std::string text = line + "\n";
    // One write, so that lines of several processes do not interleave.
    const ssize_t written = real::write()(fd, text.data(), text.size());
    (void)written;
    real::close()(fd);
}

void warn(const std::string& message) {
    // The newline is part of the text, so the message goes out in a single call on descriptor 2,
    // past stdio's buffers.
    const std::string text = "ovelin_i2c_sim: " + message + "\n";
    const ssize_t written = real::write()(2, text.data(), text.size());
    (void)written;
}

}  // namespace core
}  // namespace ovelin_sim
