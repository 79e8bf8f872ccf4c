// SPDX-License-Identifier: LGPL-2.1-or-later
// The C++ test API: a Testbed per test, and handles on its modules.
#include <zlib.h>

#include <atomic>
#include <stdexcept>

#include "emulator.hpp"
#include "ovelin_sim.hpp"

namespace ovelin_sim {

namespace generated {
// Defined in the source that the build generates from the default tuning file.
extern const unsigned char kDefaultBlob[];
// The array above is declared without a bound, so sizeof cannot give its length here and the size
// must come as a symbol of its own.
extern const std::size_t kDefaultBlobSize;
}  // namespace generated

namespace {

// Set by the Testbed constructor and cleared by its destructor, to keep the process-wide emulator
// state to one owner.
std::atomic<bool> g_testbedAlive{false};

// The state is reached through the caller's Access, so callers keep that object in a local for as
// long as they use the reference. Without an active emulator this throws instead of returning
// null.
core::State& stateOf(const core::Access& access) {
    if (access.state() == nullptr) {
        throw std::logic_error("ovelin_sim: the emulator is not active");
    }
    return *access.state();
}

// Uses find, not operator[], so that asking about an undeclared bus throws and leaves no empty
// entry behind.
Controller& moduleOf(const core::Access& access, int bus) {
    core::State& state = stateOf(access);
    const auto found = state.buses.find(bus);
    if (found == state.buses.end() || !found->second.module) {
        throw std::logic_error("ovelin_sim: no module on bus " + std::to_string(bus));
    }
    return *found->second.module;
}

// Holds one Access from the lookup until the change has been applied. If the bus has no module, it
// throws before anything is changed.
template <typename Change>
void change(int bus, Change apply) {
    core::Access access;
    apply(moduleOf(access, bus));
}

void declare(int bus, core::BusKind kind) {
    core::Access access;
    // Here operator[] is wanted: declaring a bus that is not in the map yet creates its entry.
    core::Bus& entry = stateOf(access).buses[bus];
    entry.kind = kind;
    // Dropping the module makes handles made earlier for this bus throw from moduleOf, instead of
    // changing a module that is no longer there.
    entry.module.reset();
}

}  // namespace

Bytes defaultBlob() {
    return Bytes(generated::kDefaultBlob, generated::kDefaultBlob + generated::kDefaultBlobSize);
}

Bytes deflateText(const std::string& text) {
    // compress2 takes the buffer's capacity in length and returns the size used in the same
    // variable. compressBound gives the worst case, so the buffer is large enough for any text of
    // this size.
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    Bytes blob(length);
    if (compress2(blob.data(), &length, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("ovelin_sim: compress2 failed");
    }
    // Cuts the unused tail, which would otherwise follow the zlib stream as extra bytes.
    blob.resize(length);
    return blob;
}

// Gives the text only if the stream reaches its proper end. Damaged, truncated or empty input
// gives nullopt, and bytes after the end of the stream are ignored.
std::optional<std::string> inflateBlob(const Bytes& blob) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = const_cast<Bytef*>(blob.data());
    stream.avail_in = static_cast<uInt>(blob.size());
    std::string text;
    int status = Z_OK;
    // Each pass refills the same chunk. A text of 20000 bytes comes out as 16384 and then 3616
    // bytes. Truncated input ends the loop too, because inflate reports a buffer error once it can
    // make no progress.
    while (status == Z_OK) {
        unsigned char chunk[16384];
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        text.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream.avail_out);
    }
    // Runs before the status is judged, so that zlib's memory is released on failure as well.
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return text;
}

// Like the other setters, it finds the module again by bus number on each call and returns the
// handle, so that calls can be chained.
Module& Module::identity(uint32_t word) {
    change(bus_, [&](Controller& module) { module.settings().identity = word; });
    return *this;
}

Module& Module::version(uint32_t word) {
    change(bus_, [&](Controller& module) { module.settings().version = word; });
    return *this;
}

Module& Module::info(uint32_t index, uint32_t word) {
    change(bus_, [&](Controller& module) { module.settings().info[index] = word; });
    return *this;
}

// The bytes are handed over as they are, with no check that they form a zlib stream, so a test can
// store a damaged blob.
Module& Module::storedBlob(Bytes blob) {
    change(bus_, [&](Controller& module) { module.store(std::move(blob)); });
    return *this;
}

Module& Module::storedText(const std::string& text) { return storedBlob(deflateText(text)); }

// Passes nullopt, which is distinct from storing a blob of zero bytes.
Module& Module::storeNothing() {
    change(bus_, [&](Controller& module) { module.store(std::nullopt); });
    return *this;
}

Module& Module::announcedSize(uint32_t size) {
    change(bus_, [&](Controller& module) { module.settings().announcedSize = size; });
    return *this;
}

Module& Module::statusSequence(std::vector<uint32_t> statuses) {
    change(bus_, [&](Controller& module) { module.settings().statusSequence = std::move(statuses); });
    return *this;
}

Module& Module::detail(uint32_t word) {
    change(bus_, [&](Controller& module) { module.settings().detail = word; });
    return *this;
}

Module& Module::capacity(std::size_t bytes) {
    change(bus_, [&](Controller& module) { module.settings().capacity = bytes; });
    return *this;
}

Module& Module::filler(Bytes pattern) {
    change(bus_, [&](Controller& module) { module.settings().filler = std::move(pattern); });
    return *this;
}

// Returns by value, so the result stays usable after the Access has ended.
std::optional<Bytes> Module::storedContent() const {
    core::Access access;
    return moduleOf(access, bus_).stored();
}

Bytes Module::lastUpload() const {
    core::Access access;
    return moduleOf(access, bus_).lastUpload();
}

std::optional<uint32_t> Module::lastChecksum() const {
    core::Access access;
    return moduleOf(access, bus_).lastChecksum();
}

Testbed::Testbed() {
    // exchange tests and sets in one step, so of two racing constructors only one goes on. The
    // loser throws before activating anything, and since its destructor never runs, the winner's
    // flag stays set.
    if (g_testbedAlive.exchange(true)) {
        throw std::logic_error("ovelin_sim: only one Testbed may exist at a time");
    }
    core::activate(core::Config{});
}

Testbed::~Testbed() {
    // Deactivation comes before the flag is cleared; otherwise a new Testbed could activate the
    // emulator while this one is still shutting it down.
    core::deactivate();
    g_testbedAlive.store(false);
}

Module Testbed::module(int bus) {
    core::Access access;
    stateOf(access).moduleBus(bus);
    return Module(bus);
}

Testbed& Testbed::emptyBus(int bus) {
    declare(bus, core::BusKind::Empty);
    return *this;
}

Testbed& Testbed::forbiddenBus(int bus) {
    declare(bus, core::BusKind::Forbidden);
    return *this;
}

Testbed& Testbed::realTime(bool on) {
    core::Access access;
    stateOf(access).config.realTime = on;
    return *this;
}

Testbed& Testbed::keepTranscript(bool on) {
    core::Access access;
    stateOf(access).config.keepTranscript = on;
    return *this;
}

// Adds k to a set of staged faults, so repeated calls add up and do not replace each other. The
// other fault methods work the same way on sets of their own.
Testbed& Testbed::failSelect(unsigned k) {
    core::Access access;
    stateOf(access).config.faults.select.insert(k);
    return *this;
}

Testbed& Testbed::failRdwr(unsigned k) {
    core::Access access;
    stateOf(access).config.faults.rdwr.insert(k);
    return *this;
}

Testbed& Testbed::failWrite(unsigned k) {
    core::Access access;
    stateOf(access).config.faults.write.insert(k);
    return *this;
}

Testbed& Testbed::shortWrite(unsigned k) {
    core::Access access;
    stateOf(access).config.faults.shortWrite.insert(k);
    return *this;
}

Testbed& Testbed::partialRdwr(unsigned k) {
    core::Access access;
    stateOf(access).config.faults.partialRdwr.insert(k);
    return *this;
}

// Returns a copy, which later events and clearTranscript do not touch.
std::vector<Event> Testbed::transcript() const {
    core::Access access;
    return stateOf(access).transcript;
}

std::string Testbed::transcriptText() const {
    std::string text;
    // transcript() takes its Access and lets it go before the loop starts, so the formatting works
    // on the copy alone.
    for (const Event& event : transcript()) {
        text += describe(event) + "\n";
    }
    return text;
}

void Testbed::clearTranscript() {
    core::Access access;
    stateOf(access).transcript.clear();
}

uint64_t Testbed::pausedMicros() const {
    core::Access access;
    return stateOf(access).pausedUs;
}

std::size_t Testbed::openDescriptors() const {
    core::Access access;
    return stateOf(access).descriptors.size();
}

}  // namespace ovelin_sim
