// SPDX-License-Identifier: LGPL-2.1-or-later
// The fault matrix: readJson and writeJson on blobs of a few sizes, with each
// bus exchange of the operation failing in turn: its address selection, its
// combined transfer, a combined transfer that stops before its last message,
// its plain write, or a short plain write. Every case
// checks the result, the exact output, that no exchange follows the failure
// (apart from the second status poll, which the upload makes after a failed
// first one), that no emulated descriptor stays open, that the module still
// stores what it stored and the caller's text is untouched, and that the
// same facade then works again.
#include "ovelin_tessaly.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "captured_stdout.hpp"
#include "ovelin_sim.hpp"

namespace {

using ovelin_sim::Bytes;
using ovelin_sim::Event;
using ovelin_sim::EventKind;

constexpr int kBus = 4;
const std::string kUpload = "[set_tuning_data] ";

// One exchange of an operation: an address selection, then a transfer.
struct Exchange {
    std::string primitive;         // the transfer primitive that makes it
    EventKind transfer;            // Rdwr or Write
    std::string printedAfter;      // what the operation prints once it succeeded
    std::string printedOnFailure;  // what the operation prints when it failed
    std::string resultOnFailure;   // the operation's result then
    std::vector<std::string> eventsAfterFailure = {};  // what the protocol still does
};

enum class Fault { Select, Transfer, PartialTransfer, ShortWrite };

const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::Select: return "select";
        case Fault::Transfer: return "transfer";
        case Fault::PartialTransfer: return "partial transfer";
        case Fault::ShortWrite: return "short write";
    }
    return "";
}

// What one run of an operation gave.
struct Run {
    std::string result;
    std::string output;
    std::vector<Event> events;
    std::size_t descriptorsWhileOpen = 0;
    std::size_t descriptorsAfter = 0;
    std::optional<Bytes> storedAfter;
    std::string retried;  // the result of the same call again on the same facade
    std::optional<Bytes> storedAfterRetry;
};

// A module on kBus that stores `stored`, polled as `statuses` dictates.
struct Scenario {
    Bytes stored;
    std::vector<uint32_t> statuses;
    std::function<std::string(Ovelin::OvelinUtils&)> call;
};

// The call's result, or the message of what it threw.
std::string resultOf(const Scenario& scenario, Ovelin::OvelinUtils& utils) {
    try {
        return scenario.call(utils);
    } catch (const std::exception& error) {
        return std::string("threw: ") + error.what();
    }
}

// Runs the scenario once; `fault` (with its ordinal among calls of its kind)
// fails one exchange.
Run runScenario(const Scenario& scenario, std::optional<std::pair<Fault, EventKind>> fault = std::nullopt,
                unsigned ordinal = 0) {
    ovelin_sim::Testbed bed;
    ovelin_sim::Module module = bed.module(kBus);
    module.storedBlob(scenario.stored).statusSequence(scenario.statuses);
    if (fault) {
        switch (fault->first) {
            case Fault::Select: bed.failSelect(ordinal); break;
            case Fault::Transfer:
                fault->second == EventKind::Rdwr ? bed.failRdwr(ordinal) : bed.failWrite(ordinal);
                break;
            case Fault::PartialTransfer: bed.partialRdwr(ordinal); break;
            case Fault::ShortWrite: bed.shortWrite(ordinal); break;
        }
    }
    Run run;
    {
        Ovelin::OvelinUtils utils(kBus);
        run.output = test_support::stdoutOf([&] { run.result = resultOf(scenario, utils); });
        run.events = bed.transcript();
        run.descriptorsWhileOpen = bed.openDescriptors();
        run.storedAfter = module.storedContent();

        test_support::stdoutOf([&] { run.retried = resultOf(scenario, utils); });
        run.storedAfterRetry = module.storedContent();
    }
    run.descriptorsAfter = bed.openDescriptors();
    return run;
}

bool isExchangeEvent(const Event& event) {
    return event.kind != EventKind::Open && event.kind != EventKind::Close;
}

std::string kindName(EventKind kind) {
    switch (kind) {
        case EventKind::Open: return "open";
        case EventKind::Close: return "close";
        case EventKind::Select: return "select";
        case EventKind::Rdwr: return "rdwr";
        case EventKind::Write: return "write";
        case EventKind::Pause: return "pause";
    }
    return "";
}

// Where each exchange of a fault-free run lies in its transcript.
struct Located {
    std::size_t select;
    std::size_t transfer;
    unsigned selectOrdinal;
    unsigned transferOrdinal;  // among transfers of its own kind
};

std::vector<Located> locate(const std::vector<Event>& events) {
    std::vector<Located> found;
    unsigned selects = 0;
    unsigned rdwrs = 0;
    unsigned writes = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == EventKind::Select) {
            ++selects;
            found.push_back({i, 0, selects, 0});
        } else if (events[i].kind == EventKind::Rdwr || events[i].kind == EventKind::Write) {
            if (found.empty() || found.back().transfer != 0) {
                ADD_FAILURE() << "transfer without its own address selection: " << ovelin_sim::describe(events[i]);
                return found;
            }
            found.back().transfer = i;
            found.back().transferOrdinal = events[i].kind == EventKind::Rdwr ? ++rdwrs : ++writes;
        }
    }
    return found;
}

std::string primitiveLine(const Exchange& exchange, Fault fault) {
    if (fault == Fault::Select) {
        return "[" + exchange.primitive + "] Failed to set I2C address\n";
    }
    return exchange.transfer == EventKind::Write ? "[write32] Failed to write register\n" : "";
}

// Runs the operation fault-free, then with every exchange failing in each
// way that applies to it.
void runMatrix(const Scenario& scenario, const std::vector<Exchange>& exchanges, const std::string& success,
               const Bytes& storedOnSuccess) {
    const Run baseline = runScenario(scenario);
    std::string expectedOutput;
    for (const Exchange& exchange : exchanges) {
        expectedOutput += exchange.printedAfter;
    }
    ASSERT_EQ(baseline.result, success);
    ASSERT_EQ(baseline.output, expectedOutput);
    ASSERT_EQ(baseline.storedAfter, storedOnSuccess);
    const std::vector<Located> located = locate(baseline.events);
    ASSERT_EQ(located.size(), exchanges.size());
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        ASSERT_EQ(baseline.events[located[i].transfer].kind, exchanges[i].transfer) << "exchange " << i;
    }

    std::string printedBefore;
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const Exchange& exchange = exchanges[i];
        std::vector<Fault> faults = {Fault::Select, Fault::Transfer};
        faults.push_back(exchange.transfer == EventKind::Write ? Fault::ShortWrite : Fault::PartialTransfer);
        for (Fault fault : faults) {
            SCOPED_TRACE("exchange " + std::to_string(i) + " (" + exchange.primitive + "), " + faultName(fault));
            const bool atSelect = fault == Fault::Select;
            const Run run = runScenario(scenario, std::make_pair(fault, exchange.transfer),
                                        atSelect ? located[i].selectOrdinal : located[i].transferOrdinal);

            EXPECT_EQ(run.result, exchange.resultOnFailure);
            EXPECT_EQ(run.output, printedBefore + primitiveLine(exchange, fault) + exchange.printedOnFailure);

            // The same events as the fault-free run up to the failing call,
            // which fails as injected.
            const std::size_t failedAt = atSelect ? located[i].select : located[i].transfer;
            ASSERT_GT(run.events.size(), failedAt);
            for (std::size_t e = 0; e < failedAt; ++e) {
                ASSERT_EQ(ovelin_sim::describe(run.events[e]), ovelin_sim::describe(baseline.events[e]));
            }
            const Event& failed = run.events[failedAt];
            EXPECT_EQ(failed.kind, atSelect ? EventKind::Select : exchange.transfer);
            if (fault == Fault::ShortWrite) {
                EXPECT_EQ(failed.result, 5);
            } else if (fault == Fault::PartialTransfer) {
                EXPECT_EQ(failed.result, static_cast<long>(failed.messages.size()) - 1);
                EXPECT_EQ(failed.error, 0);
            } else {
                EXPECT_EQ(failed.result, -1);
                EXPECT_EQ(failed.error, EIO);
            }

            // After it, nothing but what the protocol defines: no pause, no
            // exchange, only the closing of the bus at the end.
            std::vector<std::string> after;
            for (std::size_t e = failedAt + 1; e < run.events.size(); ++e) {
                if (isExchangeEvent(run.events[e])) {
                    after.push_back(kindName(run.events[e].kind));
                }
            }
            EXPECT_EQ(after, exchange.eventsAfterFailure);

            EXPECT_EQ(run.descriptorsWhileOpen, 1u);
            EXPECT_EQ(run.descriptorsAfter, 0u);
            EXPECT_EQ(run.storedAfter, scenario.stored);
            // Nothing of the failed call lingers: the same call works.
            EXPECT_EQ(run.retried, success);
            EXPECT_EQ(run.storedAfterRetry, storedOnSuccess);
        }
        printedBefore += exchange.printedAfter;
    }
}

// A text of `length` characters that compresses poorly, so that its blob
// grows with it.
std::string scrambledText(std::size_t length) {
    std::string text;
    uint32_t state = 12345;
    for (std::size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        text += "abcdefghijklmnopqrstuvwxyz0123456789"[(state >> 16) % 36];
    }
    return text;
}

Bytes blobOf(const std::string& text) {
    static Ovelin::OvelinUtils utils(-1);  // compression needs no module
    std::vector<unsigned char> blob;
    EXPECT_EQ(utils.compression(text, blob), 0);
    return blob;
}

// The shortest scrambled text whose blob has a size that `fits`.
std::string textWithBlob(const std::function<bool(std::size_t)>& fits) {
    for (std::size_t length = 0; length < 2000; ++length) {
        std::string text = scrambledText(length);
        if (fits(blobOf(text).size())) {
            return text;
        }
    }
    ADD_FAILURE() << "no text with such a blob";
    return {};
}

Exchange probe(const std::string& resultOnFailure) {
    return {"read32", EventKind::Rdwr, "", "", resultOnFailure};
}

// readJson: identity, size, start command, then one read per 64-byte block.
std::vector<Exchange> readExchanges(std::size_t blobSize) {
    const std::string download = "[get_tuning_data] ";
    std::vector<Exchange> exchanges = {
        probe(""),
        {"read32", EventKind::Rdwr, "", download + "Read failed\n", ""},
        {"write32", EventKind::Write, "", download + "Write failed\n", ""},
    };
    for (std::size_t block = 0; block * 64 < blobSize; ++block) {
        exchanges.push_back({"i2c_read_reg", EventKind::Rdwr, "",
                             download + "Read failed, Length: " + std::to_string(block * 64) + "\n", ""});
    }
    return exchanges;
}

// writeJson with a module that reports "not final" (1) at the first poll and
// success at the second: identity, update flag, checksum, the data frames,
// two status polls.
std::vector<Exchange> writeExchanges(std::size_t blobSize) {
    std::vector<Exchange> exchanges = {
        probe("-1"),
        {"write32", EventKind::Write, kUpload + "Write update flag.\n",
         kUpload + "Write update flag error, ret: -1\n\n", "-1"},
        {"write32", EventKind::Write, kUpload + "Write checksum.\n", kUpload + "Write checksum error, ret: -1\n",
         "-1"},
    };
    for (std::size_t frame = 0; frame < blobSize / 16; ++frame) {
        exchanges.push_back({"i2c_write_data", EventKind::Rdwr, "",
                             kUpload + "Write firmware data failed, ret: -1, block: " + std::to_string(frame) + "\n",
                             "-1"});
    }
    exchanges.push_back({"i2c_write_data", EventKind::Rdwr, kUpload + "All data has been sent.\n" + kUpload +
                                                                "Updating...\n",
                         kUpload + "Write firmware data failed, ret: -1\n", "-1"});
    const std::string readFailed = kUpload + "Read update flag failed, ret: -1\n" + kUpload + "flag: -1\n";
    // A failed first poll leaves the module's status untouched: the second
    // poll reads the 1 and the upload gives up.
    exchanges.push_back({"read32", EventKind::Rdwr, kUpload + "flag: 1\n",
                         readFailed + kUpload + "flag: 1\n" + kUpload + "Firmware update failed.\n", "-1",
                         {"pause", "select", "rdwr"}});
    exchanges.push_back({"read32", EventKind::Rdwr, kUpload + "Firmware update successful.\n",
                         readFailed + kUpload + "Firmware update failed.\n", "-1"});
    return exchanges;
}

const Bytes kFormerBlob = ovelin_sim::deflateText(R"({"stored":"before"})");

TEST(FaultMatrix, ReadJsonFailsCleanlyAtEveryExchange) {
    const std::vector<std::pair<const char*, std::function<bool(std::size_t)>>> sizes = {
        {"one partly filled block", [](std::size_t size) { return size < 64; }},
        {"exactly one block", [](std::size_t size) { return size == 64; }},
        {"one byte into the third block", [](std::size_t size) { return size == 129; }},
    };
    for (const auto& [name, fits] : sizes) {
        SCOPED_TRACE(name);
        const std::string text = textWithBlob(fits);
        const Bytes blob = blobOf(text);
        const Scenario scenario{blob, {}, [](Ovelin::OvelinUtils& utils) { return utils.readJson(); }};
        runMatrix(scenario, readExchanges(blob.size()), text, blob);
    }
}

TEST(FaultMatrix, WriteJsonFailsCleanlyAtEveryExchange) {
    const std::vector<std::pair<const char*, std::function<bool(std::size_t)>>> sizes = {
        {"last frame only", [](std::size_t size) { return size < 16; }},
        {"two full frames and a bare last frame", [](std::size_t size) { return size == 32; }},
        {"three full frames and a partial one", [](std::size_t size) { return size / 16 == 3 && size % 16 != 0; }},
    };
    for (const auto& [name, fits] : sizes) {
        SCOPED_TRACE(name);
        const std::string text = textWithBlob(fits);
        const Scenario scenario{kFormerBlob, {1}, [text](Ovelin::OvelinUtils& utils) {
                                    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): checked after the call
                                    std::string callers = text;
                                    const int result = utils.writeJson(callers);
                                    EXPECT_EQ(callers, text);
                                    return std::to_string(result);
                                }};
        const Bytes blob = blobOf(text);
        runMatrix(scenario, writeExchanges(blob.size()), "0", blob);
    }
}

}  // namespace
