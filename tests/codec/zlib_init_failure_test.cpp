// SPDX-License-Identifier: LGPL-2.1-or-later
// When zlib cannot set up a stream: compression gives zlib's status, decompress
// throws its own message, and the facade neither stores nor sends anything.
#include "ovelin_tessaly.hpp"

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "captured_stdout.hpp"
#include "ovelin_sim.hpp"
#include "zlib_init_fault.hpp"

namespace {

using Bytes = std::vector<unsigned char>;
using test_support::stdoutOf;

constexpr int kBus = 1;
const int kStatuses[] = {Z_MEM_ERROR, Z_VERSION_ERROR};
const std::string kText = R"({"rpi.black_level": {"black_level": 4096}})";
const char* const kInflateInitFailed = "inflateInit failed while decompressing.";

// The message that `call` throws as std::runtime_error, or a note that it
// threw none.
template <typename Call>
std::string failureOf(Call call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no exception)";
}

TEST(ZlibInitFailure, TheCodecReportsIt) {
    Ovelin::OvelinUtils utils(-1);  // the codec needs no module
    Bytes blob;
    ASSERT_EQ(utils.compression(kText, blob), Z_OK);
    for (const int status : kStatuses) {
        SCOPED_TRACE(status);
        const ZlibInitFailure failure(status);
        Bytes out = {0xAA};
        EXPECT_EQ(utils.compression(kText, out), status);
        EXPECT_EQ(out, Bytes{0xAA});
        EXPECT_EQ(failureOf([&] { utils.decompress(blob.data(), static_cast<unsigned int>(blob.size())); }),
                  kInflateInitFailed);
    }
}

// writeJson returns -1 after the identity check, before any upload step;
// readJson downloads and then throws decompress's message.
TEST(ZlibInitFailure, TheFacadeSendsNothingAndStoresNothing) {
    for (const int status : kStatuses) {
        SCOPED_TRACE(status);
        ovelin_sim::Testbed bed;
        ovelin_sim::Module module = bed.module(kBus).storedText(kText);
        const Bytes stored = *module.storedContent();
        Ovelin::OvelinUtils utils(kBus);
        bed.clearTranscript();
        const ZlibInitFailure failure(status);

        EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(utils.writeJson("{\"rpi.lux\": {}}"), -1); }), "");
        const std::vector<ovelin_sim::Event> events = bed.transcript();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(ovelin_sim::describe(events[0]), "select 1 0x0c force");
        EXPECT_EQ(ovelin_sim::describe(events[1]), "rdwr 1 [w 0x0c: 01 03] [r 0x0c: 00 00 00 30]");
        EXPECT_EQ(module.lastChecksum(), std::nullopt);
        EXPECT_EQ(module.storedContent(), stored);

        EXPECT_EQ(failureOf([&] { utils.readJson(); }), kInflateInitFailed);
    }
}

}  // namespace
