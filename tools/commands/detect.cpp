// SPDX-License-Identifier: LGPL-2.1-or-later
// tessaly detect: the board's I2C buses and the buses the module answers on.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/status_line.hpp"
#include "commands/registry.hpp"
#include "module/bus_access.hpp"
#include "module/library_output.hpp"
#include "module/exchange_fault.hpp"
#include "module/bus_number.hpp"
#include "module/module_options.hpp"
#include "module/simulate.hpp"
#include "module/sysfs.hpp"
#include "ovelin_tessaly.hpp"
#include "src/module/protocol.hpp"

namespace tessaly {

namespace {

// Lists the I2C buses in a table and, once the user agrees, tells what answers at the module's
// address on those that open. runDetect first settles whether the run is emulated, then gathers
// one row per bus with its adapter and open result, asks a single question for all of them, and
// lets lookForModule fill in the last column. A bus that does not open, belongs to a kernel driver
// or has its lock refused becomes text in its row, so the other buses are still listed. The table
// is written in one go at the end, also when the answer was no.
struct BusRow {
    int bus = 0;
    std::string adapter;
    int openError = 0;  // 0 when the node opens
    std::string module; // what the identity read found
};

// A name found in sysfs wins in both kinds of run; the fallback wording is what tells an emulated
// bus from an adapter without a readable name.
std::string adapterName(int bus, bool emulated) {
    return readSysfsLine("class/i2c-dev/i2c-" + std::to_string(bus) + "/name")
        .value_or(emulated ? "emulated bus" : "unknown adapter");
}

// Whether the module answers on the bus, and its version word. A real bus
// where a kernel driver owns the module's address is left alone (an emulated
// bus has no kernel driver, as for the module commands), and a bus is looked
// at only while this process holds its module lock (for an emulated bus, the
// lock beside its state file), so that no command talking to the module
// there is disturbed. The library's lines about a bus
// without the module are kept off the screen: the row says it.
std::string lookForModule(int bus, bool emulated) {
    if (const std::optional<std::string> driver = emulated ? std::nullopt : boundDriver(bus)) {
        return "not looked at: the kernel driver '" + *driver + "' owns the address";
    }
    // An emulated module's lock lies beside its state file.
    std::unique_ptr<exchange::ModuleLock> lock;
    const std::string state = emulated ? simulationInForce().statePath : std::string();
    if (!emulated || !state.empty()) {
        try {
            lock = exchanged([&] {
                return emulated ? exchange::ModuleLock::forStateFile(state, bus, busNode(bus) + " (emulated)", say)
                                : exchange::ModuleLock::forBus(bus, say);
            });
        } catch (const Failure& e) {
            return std::string("not looked at: ") + e.what();
        }
    }
    StatusLine status;
    LibraryOutput library(status, {}, LibraryOutput::Lines::Hidden);
    Ovelin::Device device;
    if (device.init(bus) == 0) {
        return "cannot open: " + errnoText(errno);
    }
    const IdentityRead read = readIdentity(device);
    if (!read.identity) {
        return read.nothingAnswers ? "no module" : "reading the identity failed: " + transferCause(read.error);
    }
    if (*read.identity != Ovelin::protocol::kModuleIdentity) {
        return "no module: a device with identity " + hexByte(*read.identity) + " answers";
    }
    Ovelin::OvelinUtils module(bus);
    const int version = module.getVersion();
    if (version == -2) {
        return "module, version word unreadable";
    }
    return "module, version " + hexWord(static_cast<std::uint32_t>(version));
}

// Pads the first two columns to 16 and 36 characters; a longer text pushes the rest to the right.
// The module text is appended outside the buffer, so a long failure reason is not cut at the 255
// characters that fit in it.
std::string tableRow(const std::string& bus, const std::string& adapter, const std::string& module) {
    char line[256];
    std::snprintf(line, sizeof line, "%-16s %-36s ", bus.c_str(), adapter.c_str());
    return line + module + "\n";
}

std::vector<OptionSpec> detectOptions() {
    return withSimulateOptions({{"yes", 'y', nullptr, "look for the module without asking"}});
}

int runDetect(const Invocation& invocation) {
    const ParsedArgs& args = invocation.args;
    if (!args.positional().empty()) {
        throw UsageError("detect", "unexpected argument '" + args.positional().front() + "'");
    }
    const bool emulated = enterSimulation(simulateOptions("detect", args), std::nullopt, invocation.argv);

    std::vector<BusRow> rows;
    std::size_t openable = 0;
    for (int bus : busNumbers(emulated)) {
        BusRow row{bus, adapterName(bus, emulated), tryOpen(bus), {}};
        openable += row.openError == 0 ? 1 : 0;
        rows.push_back(row);
    }
    if (rows.empty()) {
        throw Failure("detect has no bus to list", busNodeHints());
    }

    bool looked = false;
    if (openable > 0) {
        const std::string address = moduleAddress();
        if (!args.has("yes")) {
            say("detect looks for the module at address " + address + " on " + std::to_string(openable) +
                (openable == 1 ? " bus" : " buses"));
            sayHints({"The identity read writes a register number to " + address + " on each bus,",
                      "which another device at that address would receive."});
        }
        looked = args.has("yes") || confirmed("Continue?");
        for (BusRow& row : rows) {
            if (row.openError == 0) {
                row.module = looked ? lookForModule(row.bus, emulated) : "not looked for";
            }
        }
    }

    std::string table = tableRow("BUS", "ADAPTER", "MODULE");
    for (const BusRow& row : rows) {
        table += tableRow(busNode(row.bus) + (emulated ? "*" : ""), row.adapter,
                          row.openError == 0 ? row.module : "cannot open: " + errnoText(row.openError));
    }
    writeStandardOutput(table + (emulated ? "* emulated\n" : ""));
    if (openable > 0 && !looked) {
        throw Failure("not confirmed; no bus was looked at (-y looks without asking)");
    }
    return kExitOk;
}

}  // namespace

// The extern gives this const object external linkage, which a const at namespace scope lacks by
// default; the command table could not refer to it otherwise. %ADDRESS% and %OPTIONS% in the text
// are filled in when the help is printed.
extern const Command kDetectCommand = {
    "detect",
    "list the I2C buses and tell on which the module answers",
    "Usage: tessaly detect [-y] [--simulate]\n"
    "\n"
    "Lists every I2C bus node (/dev/i2c-N) with the name of its adapter and,\n"
    "after a confirmation, whether the camera module answers at address %ADDRESS%\n"
    "on it, with its version word. Buses that cannot be opened are listed with\n"
    "the reason, and so is a bus where a kernel driver owns address %ADDRESS% or\n"
    "another tessaly command holds the module. Reading the module's identity\n"
    "writes a register number to address %ADDRESS% on each bus, which another\n"
    "device at that address would receive, so detect asks \"Continue? [y/N]\"\n"
    "on standard error first; the end of the input is a no.\n"
    "\n"
    "  BUS              ADAPTER                              MODULE\n"
    "  /dev/i2c-1       bcm2835 (i2c@7e804000)               module, version 0x00010006\n"
    "  /dev/i2c-2       bcm2835 (i2c@7e805000)               no module\n"
    "\n"
    "Options:\n"
    "%OPTIONS%"
    "\n"
    "Exit status: 0 when the buses were listed and looked at, 1 when no bus\n"
    "node exists or the question was not confirmed, 2 for a wrong command line.\n",
    detectOptions,
    runDetect,
};

}  // namespace tessaly
