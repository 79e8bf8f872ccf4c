// SPDX-License-Identifier: LGPL-2.1-or-later
// The module link through the emulator in virtual time: the CPU cost of a
// download and an upload of a 20,000-byte blob, per call, per block and per
// frame; the pauses that each call makes against the ones it must make; and
// what each call allocates.
#include <exception>
#include <memory>

#include "alloc_counter.hpp"
#include "harness.hpp"
#include "ovelin_sim.hpp"
#include "ovelin_tessaly.hpp"
#include "texts.hpp"

namespace bench {

namespace {

constexpr int kBus = 1;
constexpr std::size_t kBlobSize = 20000;
constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kBlocks = (kBlobSize + kBlockSize - 1) / kBlockSize;
constexpr std::size_t kFramePayload = 16;
constexpr std::size_t kFullFrames = kBlobSize / kFramePayload;
constexpr std::size_t kFrames = kFullFrames + 1;             // the last, shorter frame follows the full ones
constexpr std::size_t kFrameBufferSize = 2 + kFramePayload;  // register number, then data
constexpr uint64_t kPauseAfterBlockUs = 3000;
constexpr uint64_t kPauseAfterFlagUs = 1000000;
constexpr uint64_t kPauseAfterChecksumUs = 100000;
constexpr uint64_t kPauseAfterFrameUs = 10000;
constexpr uint64_t kPauseBeforePollUs = 5000000;

const char* const kLibrary = "libovelin_tessaly";
const char* const kEmulator = "libovelin_i2c_sim";

// Everything the link benchmarks share; it lives as long as the program, so
// the emulator stays active while the timings run.
struct LinkBed {
    ovelin_sim::Testbed bed;  // declared first: the bus must exist before it is opened
    std::string text;
    ovelin_sim::Bytes blob;
    std::unique_ptr<Ovelin::OvelinUtils> utils;
    Ovelin::Device device;

    LinkBed(std::string tuningText, ovelin_sim::Bytes tuningBlob)
        : text(std::move(tuningText)), blob(std::move(tuningBlob)) {
        bed.keepTranscript(false);
        bed.module(kBus).storedBlob(blob);
        utils = std::make_unique<Ovelin::OvelinUtils>(kBus);
        device.init(kBus);
    }
};

std::unique_ptr<LinkBed> g_link;

std::string pauses(std::size_t count, uint64_t micros) {
    return grouped(count) + " pauses, " + grouped(micros) + " us";
}

// The pauses of one call: how many there were and their sum.
template <typename Call>
std::string recordPauses(ovelin_sim::Testbed& bed, Call call) {
    bed.keepTranscript(true);
    bed.clearTranscript();
    const uint64_t before = bed.pausedMicros();
    call();
    std::size_t count = 0;
    for (const ovelin_sim::Event& event : bed.transcript()) {
        count += event.kind == ovelin_sim::EventKind::Pause ? 1 : 0;
    }
    const uint64_t sum = bed.pausedMicros() - before;
    bed.clearTranscript();
    bed.keepTranscript(false);
    return pauses(count, sum);
}

// What one call allocates, by the library's own code.
template <typename Call>
Allocations libraryAllocations(Call call) {
    startAllocationTally(kLibrary, kEmulator);
    call();
    return stopAllocationTally().library;
}

std::string summary(const Allocations& allocations) {
    if (allocations.count < 2) {
        return describeAllocations(allocations);
    }
    return grouped(allocations.count) + " allocations, " + bytes(allocations.bytes) + ": " +
           describeAllocations(allocations);
}

}  // namespace

void registerLink(Harness& harness) {
    const char* const group = "link";
    const std::string text = textWithBlobSize(readFile(dataPath("vc4-v2/imx477.json")), kBlobSize);
    g_link = std::make_unique<LinkBed>(text, zlibCompress(text));
    if (g_link->device.rw_state.bus_handle == 0) {
        harness.unavailable(group, "readJson / writeJson", "the emulated bus did not open");
        return;
    }
    LinkBed& l = *g_link;

    // Both directions once, checked, before anything is timed.
    try {
        std::vector<unsigned char> ours;
        l.utils->compression(l.text, ours);
        if (ours != l.blob || l.utils->readJson() != l.text || l.utils->writeJson(l.text) != 0 ||
            l.bed.module(kBus).lastUpload() != l.blob) {
            harness.unavailable(group, "readJson / writeJson", "the round trip through the module failed");
            return;
        }
    } catch (const std::exception& error) {
        harness.unavailable(group, "readJson / writeJson", error.what());
        return;
    }

    harness.time("link/readJson", [] { benchmark::DoNotOptimize(g_link->utils->readJson().data()); });
    harness.time("link/get_tuning_data",
                 [] { benchmark::DoNotOptimize(g_link->device.get_tuning_data().data()); });
    harness.time("link/writeJson", [] { benchmark::DoNotOptimize(g_link->utils->writeJson(g_link->text)); });
    harness.time("link/set_tuning_data", [] {
        benchmark::DoNotOptimize(
            g_link->device.set_tuning_data(g_link->blob.data(), static_cast<unsigned>(kBlobSize)));
    });

    const std::string blocks = grouped(kBlocks) + " blocks";
    const std::string frames = grouped(kFrames) + " frames";
    harness.perUnit(group, "readJson of a 20,000 B blob (" + blocks + "), CPU", "link/readJson", 1, "call");
    harness.perUnit(group, "get_tuning_data, CPU per block", "link/get_tuning_data", kBlocks, "block");
    harness.perUnit(group, "writeJson of a 20,000 B blob (" + frames + "), CPU", "link/writeJson", 1, "call");
    harness.perUnit(group, "set_tuning_data, CPU per frame", "link/set_tuning_data", kFrames, "frame");

    harness.check(group, "readJson pauses", recordPauses(l.bed, [&l] { l.utils->readJson(); }),
                  pauses(kBlocks, kBlocks * kPauseAfterBlockUs));
    // One status poll: the module gives its verdict at once.
    harness.check(group, "writeJson pauses", recordPauses(l.bed, [&l] { l.utils->writeJson(l.text); }),
                  pauses(kFullFrames + 3, kPauseAfterFlagUs + kPauseAfterChecksumUs +
                                              kFullFrames * kPauseAfterFrameUs + kPauseBeforePollUs));

    harness.check(group, "get_tuning_data allocations",
                  summary(libraryAllocations([&l] { l.device.get_tuning_data(); })),
                  summary(Allocations{1, kBlocks * kBlockSize, {kBlocks * kBlockSize}}));
    harness.check(group, "set_tuning_data allocations (no copy of the blob)",
                  summary(libraryAllocations(
                      [&l] { l.device.set_tuning_data(l.blob.data(), static_cast<unsigned>(kBlobSize)); })),
                  summary(Allocations{1, kFrameBufferSize, {kFrameBufferSize}}));
    harness.info(group, "readJson allocations", summary(libraryAllocations([&l] { l.utils->readJson(); })));
    harness.info(group, "writeJson allocations",
                 summary(libraryAllocations([&l] { l.utils->writeJson(l.text); })));
}

}  // namespace bench
