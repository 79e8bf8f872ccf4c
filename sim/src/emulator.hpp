// SPDX-License-Identifier: LGPL-2.1-or-later
// The emulator's state and the handling of every interposed call. The
// interposers (interpose.cpp) ask here first and pass the call to libc when
// the emulator does not take it.
#ifndef OVELIN_SIM_EMULATOR_HPP
#define OVELIN_SIM_EMULATOR_HPP

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calls.hpp"
#include "controller.hpp"
#include "ovelin_sim.hpp"

namespace ovelin_sim::core {

enum class BusKind { Module, Empty, Forbidden };

struct Faults {
    std::set<unsigned> select;
    std::set<unsigned> rdwr;
    std::set<unsigned> write;
    std::set<unsigned> shortWrite;
    std::set<unsigned> partialRdwr;
    std::set<unsigned> fsync;  // preload mode: syncs of the state file (its own, then its folder's)
};

// Everything that one activation starts from.
struct Config {
    std::map<int, BusKind> buses;
    ModuleSettings module;      // settings of every module at activation
    bool realTime = false;
    bool keepTranscript = true;
    Faults faults;
    std::string transcriptPath;  // preload mode: append describe() lines here
    std::string statePath;       // preload mode: keeps the stored blob
};

struct Bus {
    BusKind kind = BusKind::Empty;
    std::unique_ptr<Controller> module;
    bool stateLoaded = false;
    bool stateLost = false;  // a store did not reach the state file
};

// One open of a node; duplicated descriptors share it, as they share the
// kernel's open file and with it the selected address.
struct OpenNode {
    int bus = -1;
    int accessMode = 0;
    uint16_t address = 0;
};

struct State {
    explicit State(Config c);

    Config config;
    std::map<int, Bus> buses;
    std::map<int, std::shared_ptr<OpenNode>> descriptors;
    unsigned selects = 0;
    unsigned rdwrs = 0;
    unsigned writes = 0;
    unsigned fsyncs = 0;
    std::vector<Event> transcript;
    uint64_t pausedUs = 0;

    Bus& moduleBus(int number);  // declares a module on bus `number` when there is none
};

// Holds the emulator's lock while the emulator is active; state() is null
// otherwise. Keeps errno as it was.
class Access {
public:
    Access();
    ~Access();
    Access(const Access&) = delete;
    Access& operator=(const Access&) = delete;
    State* state() const { return state_; }

private:
    bool locked_ = false;
    State* state_ = nullptr;
};

void activate(Config config);  // replaces any earlier state
void deactivate();             // every call passes to libc from now on

}  // namespace ovelin_sim::core

#endif  // OVELIN_SIM_EMULATOR_HPP
