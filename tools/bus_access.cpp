/*
 * Finds I2C bus nodes, tests whether they open, asks the module behind one for its identity, and
 * turns failures into messages with advice. Bus numbers come from /dev and from the emulator's
 * environment variables, read afresh on each call, so no state is kept here. requireBusNode tests
 * one node and, when it is missing or forbidden, attaches the hints gathered by trying the
 * candidate buses. checkModule reports an absent module in its result, and requireModule turns
 * that result into a Failure.
 */
#include "bus_access.hpp"

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

#include "library_output.hpp"
#include "module/protocol.hpp"
#include "ovelin_tessaly.hpp"
#include "report.hpp"
#include "status_line.hpp"

namespace tessaly {

namespace {

// The bus numbers of the nodes in /dev.
std::set<int> deviceBuses() {
    std::set<int> buses;
    glob_t found{};
    // A pattern without matches gives a nonzero result, which leaves the set empty.
    if (glob("/dev/i2c-*", 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            char* end = nullptr;
            // "/dev/i2c-" has nine characters, so the number starts at offset 9.
            const long bus = std::strtol(found.gl_pathv[i] + 9, &end, 10);
            // At least one digit must be read and nothing may follow it: "/dev/i2c-10" gives 10,
            // while a node with a word after the dash is skipped.
            if (end != found.gl_pathv[i] + 9 && *end == '\0') {
                buses.insert(static_cast<int>(bus));
            }
        }
    }
    globfree(&found);
    return buses;
}

// The buses that the module emulator's environment declares (its nodes live
// in the emulator, not in /dev).
std::set<int> emulatedBuses() {
    std::set<int> buses;
    // Empty and forbidden buses count too, as this set only says which numbers are worth trying;
    // tryOpen finds out whether they open.
    for (const char* name : {"OVELIN_SIM_BUSES", "OVELIN_SIM_EMPTY_BUSES", "OVELIN_SIM_FORBIDDEN_BUSES"}) {
        const char* list = std::getenv(name);
        if (list == nullptr) {
            continue;
        }
        std::stringstream items(list);
        std::string item;
        while (std::getline(items, item, ',')) {
            char* end = nullptr;
            // Base 0 takes decimal, 0x and leading-zero octal forms, so "0x10" gives 16 and "010"
            // gives 8.
            const long bus = std::strtol(item.c_str(), &end, 0);
            // The test for an empty item is needed because strtol stops at once on it, with `end`
            // at the terminator. The list "1,,x,3" thus gives 1 and 3.
            if (!item.empty() && *end == '\0' && bus >= 0) {
                buses.insert(static_cast<int>(bus));
            }
        }
    }
    return buses;
}

// Bus numbers whose nodes may exist: the nodes in /dev and, while the module
// emulator runs, the buses that it declares.
std::set<int> candidateBuses() {
    std::set<int> buses = deviceBuses();
    const std::set<int> emulated = emulatedBuses();
    buses.insert(emulated.begin(), emulated.end());
    return buses;
}

}  // namespace

std::set<int> busNumbers(bool emulated) {
    return emulated ? emulatedBuses() : deviceBuses();
}

// Asks for reading and writing, so a node that may only be read counts as refused. The error is
// returned as a value, which later calls cannot overwrite as they could errno.
int tryOpen(int bus) {
    const int fd = open(busNode(bus).c_str(), O_RDWR);
    if (fd < 0) {
        return errno;
    }
    close(fd);
    return 0;
}

std::string busNode(int bus) {
    return "/dev/i2c-" + std::to_string(bus);
}

std::vector<std::string> busNodeHints() {
    std::string usable;
    std::string forbidden;
    // The set is in numeric order, so bus 2 is listed before bus 10, and a number known from both
    // sources appears once.
    for (int bus : candidateBuses()) {
        const int error = tryOpen(bus);
        if (error == 0) {
            usable += (usable.empty() ? "" : ", ") + busNode(bus);
        } else if (error == EACCES || error == EPERM) {
            forbidden += (forbidden.empty() ? "" : ", ") + busNode(bus);
        }
    }
    std::vector<std::string> hints;
    if (usable.empty() && forbidden.empty()) {
        hints.push_back("no /dev/i2c-* node exists here: enable the board's I2C buses and load");
        hints.push_back("the i2c-dev kernel module (sudo modprobe i2c-dev), or use --simulate");
        hints.push_back("to run against the emulated module");
        return hints;
    }
    if (!usable.empty()) {
        hints.push_back("I2C bus nodes you may use: " + usable);
    }
    if (!forbidden.empty()) {
        hints.push_back("I2C bus nodes you may not open: " + forbidden);
        // Joining the group is advised only where the system has one of that name; elsewhere the
        // access has to come from the node's own permissions.
        if (getgrnam("i2c") != nullptr) {
            hints.push_back("join the i2c group for access (sudo usermod -aG i2c $USER, then log in "
                            "again), or run as root");
        } else {
            hints.push_back("give your user read and write access to the node, or run as root");
        }
    }
    return hints;
}

void requireBusNode(int bus) {
    const int error = tryOpen(bus);
    if (error == 0) {
        return;
    }
    if (error == ENOENT) {
        throw Failure(busNode(bus) + " does not exist", busNodeHints());
    }
    if (error == EACCES || error == EPERM) {
        throw Failure("no permission to open " + busNode(bus), busNodeHints());
    }
    // Other errors carry no hints, because those deal with missing nodes and permissions only.
    throw Failure("cannot open " + busNode(bus) + ": " + errnoText(error));
}

ModuleCheck checkModule(int bus, bool readStoredSize) {
    ModuleCheck check;
    // Destruction runs in reverse order: the device goes first, then the output object, and last
    // the status line that it was built on.
    StatusLine status;
    LibraryOutput library(status);
    Ovelin::Device device;
    // Here 0 means failure, unlike the 0 from readAnnouncedSize below, which means success. The
    // untouched result then says that no module is present.
    if (device.init(bus) == 0) {
        return check;
    }
    check.present = device.probe() == 1;
    if (check.present && readStoredSize) {
        std::uint32_t size = 0;
        // A failed read leaves storedSize empty instead of 0, so a caller can tell an unreadable
        // size from an announced size of zero.
        if (Ovelin::protocol::readAnnouncedSize(device, size) == 0) {
            check.storedSize = size;
        }
    }
    return check;
}

// Also throws when the library could not initialise the bus, since `present` is false then as
// well.
void requireModule(int bus, const ModuleCheck& check) {
    if (check.present) {
        return;
    }
    char address[8];
    std::snprintf(address, sizeof address, "0x%02x", unsigned{Ovelin::protocol::kModuleAddress});
    throw Failure("no module answers at address " + std::string(address) + " on " + busNode(bus),
                  {"is the camera module connected to this bus and powered? 'tessaly probe "
                   "--bus N' tries another bus"});
}

}  // namespace tessaly
