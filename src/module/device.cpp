// SPDX-License-Identifier: LGPL-2.1-or-later
// Device lifetime: opening the bus node and closing it again.
#include "ovelin_tessaly.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "module/protocol.hpp"

namespace Ovelin {

Device::Device() : rw_state{0, 0, 0, 0} {}

namespace {

// Releases the bus descriptor that a record holds and marks it closed.
void closeBus(I2C_RW_STATE& state) {
    if (state.bus_handle != 0) {
        close(state.bus_handle);
        state.bus_handle = 0;
    }
}

}  // namespace

Device::~Device() { closeBus(rw_state); }

int Device::init(int bus) {
    // A Device holds one bus: the one it held before is closed first.
    closeBus(rw_state);
    char path[32];
    std::snprintf(path, sizeof path, "/dev/i2c-%d", bus);
    int fd = open(path, O_RDWR);
    if (fd < 0) {
        if (errno == ENOENT) {
            std::printf("[%s] File does not exist.\n", "init");
        } else if (errno == EACCES) {
            std::printf("[%s] Permission denied.\n", "init");
        }
        return 0;
    }
    if (fd == 0) {
        // A bus_handle of 0 means "closed", yet a process without standard
        // input gets descriptor 0 from open. Move it out of the way so that
        // the bus works and is closed on destruction.
        const int moved = fcntl(fd, F_DUPFD, 3);
        close(fd);
        if (moved < 0) {
            return 0;
        }
        fd = moved;
    }
    rw_state.bus_handle = fd;
    rw_state.chip_addr = protocol::kModuleAddress;
    return 1;
}

}  // namespace Ovelin
