// SPDX-License-Identifier: LGPL-2.1-or-later
// The emulated buses and descriptors, and the handling of each call on them.
#include "emulator.hpp"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "preload_io.hpp"
#include "real_libc.hpp"

namespace ovelin_sim::core {

namespace {

constexpr char kNodePrefix[] = "/dev/i2c-";
constexpr std::size_t kNodePrefixLength = sizeof kNodePrefix - 1;
// Limits of the kernel's i2c-dev: messages per transfer, bytes per message.
constexpr unsigned kMaxMessages = 42;
constexpr std::size_t kMaxMessageLength = 8192;
constexpr uint16_t kMaxSevenBitAddress = 0x7F;

enum Phase : int { kUnconfigured, kInactive, kActive };

// All constant-initialised, so that an interposed call that comes before
// the library's constructor finds them ready.
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_once_t g_once = PTHREAD_ONCE_INIT;
std::atomic<int> g_phase{kUnconfigured};
std::atomic<int> g_descriptors{0};  // emulated descriptors open; lets other calls pass at once
State* g_state = nullptr;
// The process whose memory holds the state: 0 until the constructor runs.
std::atomic<pid_t> g_owner{0};

// A forked child starts with a consistent state, an unlocked lock, and the
// state as its own.
void lockBeforeFork() { pthread_mutex_lock(&g_lock); }
void unlockAfterFork() { pthread_mutex_unlock(&g_lock); }
void resetInChild() {
    pthread_mutex_init(&g_lock, nullptr);
    g_owner.store(::getpid(), std::memory_order_relaxed);
}

// Registered at load, not at the first call, so that every forked child
// takes its copy of the state as its own, even one forked before the
// emulator was first used.
__attribute__((constructor)) void takeOwnership() {
    g_owner.store(::getpid(), std::memory_order_relaxed);
    pthread_atfork(&lockBeforeFork, &unlockAfterFork, &resetInChild);
}

// A child made with vfork, posix_spawn or clone(CLONE_VM) runs in its
// parent's memory until it execs or exits, without the fork handlers: what
// it did to the state (a close of its copy of a descriptor, above all)
// would be done to the parent's. Its calls pass to libc instead, which acts
// on its own descriptor table.
bool inParentsMemory() {
    const pid_t owner = g_owner.load(std::memory_order_relaxed);
    return owner != 0 && owner != ::getpid();
}

void configure() {
    std::optional<Config> config = configFromEnvironment();
    pthread_mutex_lock(&g_lock);
    if (config && g_state == nullptr) {
        g_state = new State(std::move(*config));
        g_phase.store(kActive, std::memory_order_release);
    } else if (g_state == nullptr) {
        g_phase.store(kInactive, std::memory_order_release);
    }
    pthread_mutex_unlock(&g_lock);
}

void ensureConfigured() {
    if (g_phase.load(std::memory_order_acquire) == kUnconfigured) {
        pthread_once(&g_once, &configure);
    }
}

// "/dev/i2c-N" with N in canonical decimal form, up to the largest bus
// number that the variables may declare (0x7FFFFFFF).
std::optional<int> busNumberOf(const char* rest) {
    if (rest[0] < '0' || rest[0] > '9' || (rest[0] == '0' && rest[1] != '\0')) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char* c = rest; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (*c - '0');
        if (value > 0x7FFFFFFF) {
            return std::nullopt;
        }
    }
    return static_cast<int>(value);
}

std::string statePathFor(const std::string& pattern, int bus) {
    const std::size_t at = pattern.find("%d");
    if (at == std::string::npos) {
        return pattern;
    }
    return pattern.substr(0, at) + std::to_string(bus) + pattern.substr(at + 2);
}

void record(State& state, Event event) {
    if (event.kind == EventKind::Pause) {
        state.pausedUs += event.pauseUs;
    }
    if (!state.config.transcriptPath.empty()) {
        appendLine(state.config.transcriptPath, describe(event));
    }
    if (state.config.keepTranscript) {
        state.transcript.push_back(std::move(event));
    }
}

// Counts the syncs of the state file: true for the one whose failure
// OVELIN_SIM_FAIL=fsync=K stages.
std::function<bool()> syncFault(State& state) {
    return [&state] { return state.config.faults.fsync.count(++state.fsyncs) != 0; };
}

// The stored blob of a module comes from the state file, when there is one,
// at the first opening of its node; a missing file gets the default content.
// False, with the reason on standard error, when the state file cannot be
// read or created: the opening then fails, and is tried again next time.
bool loadState(State& state, int number, Bus& bus) {
    if (state.config.statePath.empty() || !bus.module) {
        bus.stateLoaded = true;
        return true;
    }
    const std::string path = statePathFor(state.config.statePath, number);
    int error = 0;
    std::string reason;
    if (std::optional<Bytes> blob = readStateFile(path, &error, &reason)) {
        bus.module->store(std::move(*blob));
    } else if (error != ENOENT ||
               !writeStateFile(path, bus.module->stored().value_or(Bytes{}), &reason, syncFault(state))) {
        warn(reason);
        return false;
    }
    bus.stateLoaded = true;
    return true;
}

// After a store that did not reach the state file, the module answers no
// more: no later exchange can report a store that did not persist.
bool saveState(State& state, int number, Bus& bus) {
    if (state.config.statePath.empty() || !bus.module->stored()) {
        return true;
    }
    const std::string path = statePathFor(state.config.statePath, number);
    std::string reason;
    if (!writeStateFile(path, *bus.module->stored(), &reason, syncFault(state))) {
        warn(reason + "; the module's store did not persist");
        bus.stateLost = true;
        return false;
    }
    return true;
}

bool stateLost(const State& state, int bus) {
    const auto found = state.buses.find(bus);
    return found != state.buses.end() && found->second.stateLost;
}

Controller* deviceAt(State& state, int bus, uint16_t address) {
    auto found = state.buses.find(bus);
    if (found == state.buses.end() || address != kModuleAddress) {
        return nullptr;
    }
    return found->second.module.get();
}

struct Outcome {
    long result;
    int error;
};

Outcome select(State& state, int fd, OpenNode& node, bool force, unsigned long address) {
    Event event;
    event.kind = EventKind::Select;
    event.bus = node.bus;
    event.fd = fd;
    event.address = static_cast<uint16_t>(address);
    event.force = force;
    Outcome outcome{0, 0};
    if (state.config.faults.select.count(++state.selects) != 0) {
        outcome = {-1, EIO};
    } else if (address > kMaxSevenBitAddress) {
        outcome = {-1, EINVAL};
    } else {
        node.address = static_cast<uint16_t>(address);
    }
    event.result = outcome.result;
    event.error = outcome.error;
    record(state, std::move(event));
    return outcome;
}

// What i2c-dev checks before any message of a transfer runs: the number of
// messages, each message's length and buffer.
Outcome checkRequest(const i2c_rdwr_ioctl_data& request) {
    if (request.nmsgs > kMaxMessages) {
        return {-1, EINVAL};
    }
    for (unsigned i = 0; i < request.nmsgs; ++i) {
        const i2c_msg& message = request.msgs[i];
        if (message.len > kMaxMessageLength) {
            return {-1, EINVAL};
        }
        if (message.len != 0 && message.buf == nullptr) {
            return {-1, EFAULT};
        }
    }
    return {static_cast<long>(request.nmsgs), 0};
}

// The injected fault of the transfer that the counter has reached: EIO (as
// for every transfer once a store did not persist), or a partial transfer
// that stops before its last message. Returns how many messages may run.
unsigned injectFault(const State& state, int bus, const i2c_rdwr_ioctl_data& request, Outcome& outcome) {
    if (outcome.result < 0) {
        return 0;
    }
    if (state.config.faults.rdwr.count(state.rdwrs) != 0 || stateLost(state, bus)) {
        outcome = {-1, EIO};
        return 0;
    }
    if (request.nmsgs > 0 && state.config.faults.partialRdwr.count(state.rdwrs) != 0) {
        outcome = {static_cast<long>(request.nmsgs - 1), 0};
        return request.nmsgs - 1;
    }
    return request.nmsgs;
}

// One message on the device it addresses. A write directly followed by a
// read of the same address only names the register that the read reads.
void runMessage(Controller& device, const i2c_rdwr_ioctl_data& request, unsigned i, Message& entry) {
    const i2c_msg& message = request.msgs[i];
    if (entry.read) {
        device.read(message.buf, message.len);
        entry.bytes.assign(message.buf, message.buf + message.len);
        return;
    }
    const bool readFollows = i + 1 < request.nmsgs && (request.msgs[i + 1].flags & I2C_M_RD) != 0 &&
                             request.msgs[i + 1].addr == message.addr;
    if (readFollows) {
        device.point(message.buf, message.len);
    } else {
        device.write(message.buf, message.len);
    }
}

// Runs the first `runnable` messages in order and records every message of
// the request; a message to an address without a device ends the transfer
// with EREMOTEIO. Returns the last device that took a message.
Controller* runMessages(State& state, const OpenNode& node, const i2c_rdwr_ioctl_data& request, unsigned runnable,
                        Outcome& outcome, Event& event) {
    const unsigned recorded = request.nmsgs > kMaxMessages ? 0 : request.nmsgs;
    Controller* lastDevice = nullptr;
    bool running = true;
    for (unsigned i = 0; i < recorded; ++i) {
        const i2c_msg& message = request.msgs[i];
        Message entry;
        entry.address = message.addr;
        entry.read = (message.flags & I2C_M_RD) != 0;
        running = running && i < runnable;
        Controller* device = running ? deviceAt(state, node.bus, message.addr) : nullptr;
        if (running && device == nullptr) {
            running = false;
            outcome = {-1, EREMOTEIO};
        }
        if (running) {
            lastDevice = device;
            runMessage(*device, request, i, entry);
        }
        if (!entry.read && message.buf != nullptr) {
            entry.bytes.assign(message.buf, message.buf + message.len);
        }
        event.messages.push_back(std::move(entry));
    }
    return lastDevice;
}

Outcome transfer(State& state, int fd, const OpenNode& node, const i2c_rdwr_ioctl_data* request) {
    Event event;
    event.kind = EventKind::Rdwr;
    event.bus = node.bus;
    event.fd = fd;
    ++state.rdwrs;
    Outcome outcome{-1, EFAULT};
    Controller* lastDevice = nullptr;
    if (request != nullptr && (request->nmsgs == 0 || request->msgs != nullptr)) {
        outcome = checkRequest(*request);
        const unsigned runnable = injectFault(state, node.bus, *request, outcome);
        lastDevice = runMessages(state, node, *request, runnable, outcome, event);
    }
    event.result = outcome.result;
    event.error = outcome.error;
    record(state, std::move(event));
    if (lastDevice != nullptr && lastDevice->takeCommit() && !saveState(state, node.bus, state.buses.at(node.bus))) {
        outcome = {-1, EIO};
    }
    return outcome;
}

}  // namespace

State::State(Config c) : config(std::move(c)) {
    for (const auto& [number, kind] : config.buses) {
        Bus& bus = buses[number];
        bus.kind = kind;
        if (kind == BusKind::Module) {
            bus.module = std::make_unique<Controller>(config.module, defaultBlob());
        }
    }
}

Bus& State::moduleBus(int number) {
    Bus& bus = buses[number];
    if (!bus.module) {
        bus.kind = BusKind::Module;
        bus.module = std::make_unique<Controller>(config.module, defaultBlob());
    }
    return bus;
}

Access::Access() {
    const int saved = errno;
    if (inParentsMemory()) {
        return;
    }
    ensureConfigured();
    if (g_phase.load(std::memory_order_acquire) == kActive) {
        pthread_mutex_lock(&g_lock);
        locked_ = true;
        state_ = g_state;
    }
    errno = saved;
}

Access::~Access() {
    if (locked_) {
        const int saved = errno;
        pthread_mutex_unlock(&g_lock);
        errno = saved;
    }
}

namespace {

// Puts `fresh` (null: none) in place of the current state; the old one is freed
// after the lock is released, keeping the locked span short.
void replaceState(State* fresh, int phase) {
    pthread_mutex_lock(&g_lock);
    State* old = g_state;
    g_state = fresh;
    g_descriptors.store(0, std::memory_order_relaxed);
    g_phase.store(phase, std::memory_order_release);
    pthread_mutex_unlock(&g_lock);
    delete old;
}

}  // namespace

void activate(Config config) {
    ensureConfigured();
    replaceState(new State(std::move(config)), kActive);
}

void deactivate() {
    ensureConfigured();
    replaceState(nullptr, kInactive);
}

namespace {

// Runs `handle(state, node, savedErrno)` on the open node behind `fd`, under
// the emulator's lock, with the errno that the caller had (which `handle`
// sets again); false, without running it, for a descriptor that is not
// emulated. Calls on other descriptors pass at once while none of ours is
// open.
template <typename Handle>
bool onEmulatedDescriptor(int fd, Handle&& handle) {
    if (g_descriptors.load(std::memory_order_relaxed) == 0) {
        return false;
    }
    Access access;
    State* const state = access.state();
    if (state == nullptr) {
        return false;
    }
    const auto found = state->descriptors.find(fd);
    if (found == state->descriptors.end()) {
        return false;
    }
    handle(*state, *found->second, errno);
    return true;
}

}  // namespace

bool active() {
    if (inParentsMemory()) {
        return false;
    }
    ensureConfigured();
    return g_phase.load(std::memory_order_acquire) == kActive;
}

bool open(const char* path, int flags, int* result) {
    if (path == nullptr || std::strncmp(path, kNodePrefix, kNodePrefixLength) != 0) {
        return false;
    }
    Access access;
    State* state = access.state();
    if (state == nullptr) {
        return false;
    }
    const int saved = errno;
    const std::optional<int> number = busNumberOf(path + kNodePrefixLength);
    const auto found = number ? state->buses.find(*number) : state->buses.end();

    Event event;
    event.kind = EventKind::Open;
    event.bus = number.value_or(-1);
    event.flags = flags;
    int error = 0;
    if (found == state->buses.end()) {
        error = ENOENT;
    } else if (found->second.kind == BusKind::Forbidden) {
        error = EACCES;
    } else {
        const bool loaded = found->second.stateLoaded || loadState(*state, *number, found->second);
        const int fd = loaded ? real::open()("/dev/null", flags & (O_ACCMODE | O_CLOEXEC | O_NONBLOCK)) : -1;
        if (!loaded) {
            error = EIO;
        } else if (fd < 0) {
            error = errno;
        } else {
            auto node = std::make_shared<OpenNode>();
            node->bus = *number;
            node->accessMode = flags & O_ACCMODE;
            state->descriptors[fd] = std::move(node);
            g_descriptors.fetch_add(1, std::memory_order_relaxed);
            event.fd = fd;
            event.result = fd;
        }
    }
    if (error != 0) {
        event.result = -1;
        event.error = error;
    }
    *result = static_cast<int>(event.result);
    record(*state, std::move(event));
    errno = error != 0 ? error : saved;
    return true;
}

bool ioctl(int fd, unsigned long request, void* arg, int* result) {
    return onEmulatedDescriptor(fd, [&](State& state, OpenNode& node, int saved) {
        Outcome outcome{0, 0};
        switch (request) {
            case I2C_SLAVE:
            case I2C_SLAVE_FORCE:
                outcome = select(state, fd, node, request == I2C_SLAVE_FORCE, reinterpret_cast<unsigned long>(arg));
                break;
            case I2C_RDWR:
                outcome = transfer(state, fd, node, static_cast<const i2c_rdwr_ioctl_data*>(arg));
                break;
            case I2C_FUNCS:
                if (arg == nullptr) {
                    outcome = {-1, EFAULT};
                } else {
                    *static_cast<unsigned long*>(arg) = I2C_FUNC_I2C;
                }
                break;
            case I2C_RETRIES:
            case I2C_TIMEOUT:
                break;
            default:
                outcome = {-1, ENOTTY};
                break;
        }
        *result = static_cast<int>(outcome.result);
        errno = outcome.result < 0 ? outcome.error : saved;
    });
}

bool write(int fd, const void* data, size_t length, ssize_t* result) {
    return onEmulatedDescriptor(fd, [&](State& state, const OpenNode& node, int saved) {
        const unsigned count = ++state.writes;
        const auto* bytes = static_cast<const uint8_t*>(data);

        Event event;
        event.kind = EventKind::Write;
        event.bus = node.bus;
        event.fd = fd;
        event.address = node.address;
        event.length = length;
        // i2c-dev sends at most 8192 bytes of one write and reports what it sent.
        std::size_t delivered = std::min(length, kMaxMessageLength);
        int error = 0;
        Controller* device = deviceAt(state, node.bus, node.address);
        if (node.accessMode == O_RDONLY) {
            error = EBADF;
        } else if (length != 0 && data == nullptr) {
            error = EFAULT;
        } else if (state.config.faults.write.count(count) != 0 || stateLost(state, node.bus)) {
            error = EIO;
        } else if (device == nullptr) {
            error = EREMOTEIO;
        }
        if (error == 0 && delivered > 0 && state.config.faults.shortWrite.count(count) != 0) {
            --delivered;
        }
        Message message;
        message.address = node.address;
        if (error == 0) {
            device->write(bytes, delivered);
            message.bytes.assign(bytes, bytes + delivered);
            event.result = static_cast<long>(delivered);
        } else {
            event.result = -1;
            event.error = error;
        }
        event.messages.push_back(std::move(message));
        *result = static_cast<ssize_t>(event.result);
        record(state, std::move(event));
        errno = error != 0 ? error : saved;
    });
}

bool close(int fd, int* result) {
    return onEmulatedDescriptor(fd, [&](State& state, const OpenNode& node, int saved) {
        const int closed = real::close()(fd);
        const int error = closed < 0 ? errno : 0;
        Event event;
        event.kind = EventKind::Close;
        event.bus = node.bus;
        event.fd = fd;
        event.result = closed;
        event.error = error;
        // Linux releases the descriptor even when close reports an error; `node`
        // goes with it.
        state.descriptors.erase(fd);
        g_descriptors.fetch_sub(1, std::memory_order_relaxed);
        record(state, std::move(event));
        *result = closed;
        errno = closed < 0 ? error : saved;
    });
}

int duplicate(int from, DuplicateCall call, const void* arguments) {
    Access access;
    const int result = call(arguments);
    State* state = access.state();
    if (state == nullptr || result < 0 || result == from) {
        return result;
    }
    const int saved = errno;
    // dup2 and dup3 close the descriptor that they reuse.
    const auto gone = state->descriptors.find(result);
    if (gone != state->descriptors.end()) {
        Event event;
        event.kind = EventKind::Close;
        event.bus = gone->second->bus;
        event.fd = result;
        state->descriptors.erase(gone);
        g_descriptors.fetch_sub(1, std::memory_order_relaxed);
        record(*state, std::move(event));
    }
    const auto source = state->descriptors.find(from);
    if (source != state->descriptors.end()) {
        state->descriptors[result] = source->second;
        g_descriptors.fetch_add(1, std::memory_order_relaxed);
    }
    errno = saved;
    return result;
}

PauseAction pause(uint64_t micros) {
    Access access;
    State* state = access.state();
    if (state == nullptr) {
        return PauseAction::PassThrough;
    }
    const int saved = errno;
    Event event;
    event.kind = EventKind::Pause;
    event.pauseUs = micros;
    record(*state, std::move(event));
    errno = saved;
    return state->config.realTime ? PauseAction::Sleep : PauseAction::Skip;
}

}  // namespace ovelin_sim::core
