// SPDX-License-Identifier: LGPL-2.1-or-later
#include "module/bus_access.hpp"

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "cli/report.hpp"
#include "cli/shell_words.hpp"
#include "cli/status_line.hpp"
#include "module/bus_number.hpp"
#include "module/simulate.hpp"
#include "module/sysfs.hpp"
#include "src/module/protocol.hpp"

namespace tessaly {

namespace {

// The bus numbers of the nodes in /dev.
std::set<int> deviceBuses() {
    std::set<int> buses;
    glob_t found{};
    // glob() returns non-zero when nothing matches, so a machine without such nodes yields an
    // empty set, not an error.
    if (glob("/dev/i2c-*", 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            // The kernel names its nodes in decimal; anything else is no bus node.
            const std::string number = found.gl_pathv[i] + 9;
            // The 9 characters skipped above are "/dev/i2c-", so "/dev/i2c-10" leaves "10". The
            // digit test has to come before strtoul(), which would accept a sign or leading blanks
            // and stop quietly at trailing text.
            if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const unsigned long bus = std::strtoul(number.c_str(), nullptr, 10);
            // Compared as unsigned long before the cast, so that a number above the limit is
            // dropped instead of being narrowed to some other bus. Ten digits can still exceed the
            // limit.
            if (bus <= kMaxBusNumber) {
                buses.insert(static_cast<int>(bus));
            }
        }
    }
    // Reached after a failed glob() too, which is why `found` starts out zeroed.
    globfree(&found);
    return buses;
}

// Bus numbers whose nodes may exist: the nodes in /dev and, while the module
// emulator runs, the buses that it declares.
std::set<int> candidateBuses() {
    std::set<int> buses = deviceBuses();
    const std::set<int> emulated = emulatedBuses("");
    // The set merges a bus that has a node and is also declared by the emulator into one entry.
    buses.insert(emulated.begin(), emulated.end());
    return buses;
}

// The kernel's name of the device at the module's address: "N-000c".
std::string sysfsDevice(int bus) {
    char name[32];
    // The address is padded to four hex digits, as sysfs spells it: bus 1 gives "1-000c". Both
    // numbers at their longest still fit the 32 bytes.
    std::snprintf(name, sizeof name, "%d-%04x", bus, unsigned{Ovelin::protocol::kModuleAddress});
    return name;
}

}  // namespace

std::string transferCause(int error) {
    // Without an errno, strerror would describe success, hence the separate wording for 0.
    return error != 0 ? errnoText(error) : "the transfer did not complete";
}

std::set<int> busNumbers(bool emulated) {
    return emulated ? emulatedBuses("") : candidateBuses();
}

std::vector<std::string> busNodeHints() {
    std::string usable;
    std::string forbidden;
    // Each candidate is really opened, so the lists reflect this user's rights at this moment.
    // With buses 1 and 3 open to the user, `usable` becomes "/dev/i2c-1, /dev/i2c-3".
    for (int bus : candidateBuses()) {
        const int error = tryOpen(bus);
        if (error == 0) {
            usable += (usable.empty() ? "" : ", ") + busNode(bus);
        } else if (error == EACCES || error == EPERM) {
            forbidden += (forbidden.empty() ? "" : ", ") + busNode(bus);
        }
    }
    std::vector<std::string> hints;
    // Tested before the general case below, because loading a kernel module is no help to a run
    // inside the emulator.
    if (usable.empty() && forbidden.empty() && inSimulation()) {
        hints.emplace_back("the emulator declares no bus: name its buses with OVELIN_SIM_BUSES,");
        hints.emplace_back("OVELIN_SIM_EMPTY_BUSES or OVELIN_SIM_FORBIDDEN_BUSES, or unset them all for bus 1");
        return hints;
    }
    if (usable.empty() && forbidden.empty()) {
        hints.emplace_back("no /dev/i2c-* node exists here: enable the board's I2C buses and load");
        hints.emplace_back("the i2c-dev kernel module (sudo modprobe i2c-dev), or use --simulate");
        hints.emplace_back("to run against the emulated module");
        return hints;
    }
    if (!usable.empty()) {
        hints.emplace_back("I2C bus nodes you may use: " + usable);
    }
    // Not an alternative to the usable list: when some nodes open and others are refused, both
    // lines appear.
    if (!forbidden.empty()) {
        hints.emplace_back("I2C bus nodes you may not open: " + forbidden);
        // The usermod advice works only where the i2c group exists; elsewhere the user is told to
        // change the rights of the node itself.
        if (getgrnam("i2c") != nullptr) {
            hints.emplace_back("join the i2c group for access (sudo usermod -aG i2c $USER, then log in "
                            "again), or run as root");
        } else {
            hints.emplace_back("give your user read and write access to the node, or run as root");
        }
    }
    return hints;
}

void requireBusNode(int bus) {
    const int error = tryOpen(bus);
    if (error == 0) {
        return;
    }
    // A missing node and a refused one carry the hints, which open every candidate bus again.
    // Other errors are reported with their errno text alone.
    if (error == ENOENT) {
        throw Failure(busNode(bus) + " does not exist", busNodeHints());
    }
    if (error == EACCES || error == EPERM) {
        throw Failure("no permission to open " + busNode(bus), busNodeHints());
    }
    throw Failure("cannot open " + busNode(bus) + ": " + errnoText(error));
}

ModuleCheck checkModule(int bus) {
    // Declared before the call because the callback holds a reference to it and prints each
    // library line through it.
    StatusLine status;
    return exchange::checkModule(bus, exchange::StoredSize::Skip,
                                 [&](const std::string& line) { status.printLine(line); });
}

ModuleCheck checkModuleAndStoredSize(int bus) {
    StatusLine status;
    return exchange::checkModule(bus, exchange::StoredSize::Read,
                                 [&](const std::string& line) { status.printLine(line); });
}

std::optional<std::string> boundDriver(int bus) {
    const std::string link = sysfsPath("bus/i2c/devices/" + sysfsDevice(bus) + "/driver");
    char target[PATH_MAX];
    // readlink() writes no terminating zero, so the string below is built from the returned
    // length.
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    // A missing link is the normal case and means that no driver is bound. Other readlink() errors
    // give the same answer, so an empty result doesn't tell them apart.
    if (length <= 0) {
        return std::nullopt;
    }
    const std::string path(target, static_cast<std::size_t>(length));
    // Keeps the last component: "../../bus/i2c/drivers/abc" gives "abc". Without a slash, npos + 1
    // wraps to 0 and the whole target is the name.
    return path.substr(path.rfind('/') + 1);
}

void requireNoDriver(int bus) {
    const std::optional<std::string> driver = boundDriver(bus);
    if (!driver) {
        return;
    }
    // The hint pipes the device name, such as "1-000c", into the driver's unbind file through
    // `sudo tee`, since a plain redirection would be opened with the user's own rights.
    throw Failure("the kernel driver '" + *driver + "' owns address " + moduleAddress() + " on i2c-" +
                      std::to_string(bus) + "; talking to it past the driver can upset both",
                  {"unbind the driver first, or give --force to go on anyway; to unbind it: echo " +
                   sysfsDevice(bus) + " | sudo tee " + singleQuotedShellWord("/sys/bus/i2c/drivers/" + *driver + "/unbind")});
}

}  // namespace tessaly
