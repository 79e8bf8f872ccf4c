// The largest size that a module may announce is 2,147,483,584 bytes
// (0x7FFFFFC0): its 64-byte blocks still fit a signed 32-bit length. A larger
// size is refused on 32-bit and 64-bit targets alike, with the standard
// library's own refusal of an oversized vector, before the read-out starts.
#include "ovelin_tessaly.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

#include "ovelin_sim.hpp"

namespace {

using ovelin_sim::EventKind;

TEST(DownloadLimit, SizesPastTheLimitAreRefusedBeforeTheReadOut) {
    for (const uint32_t size : {0x7FFFFFC1u, 0x80000000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(size);
        ovelin_sim::Testbed bed;
        bed.module(2).announcedSize(size);
        Ovelin::OvelinUtils utils(2);
        testing::internal::CaptureStdout();
        try {
            utils.readJson();
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& error) {
            EXPECT_STREQ(error.what(), "cannot create std::vector larger than max_size()");
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

        // The identity read and the size read, nothing more.
        int transfers = 0;
        for (const ovelin_sim::Event& event : bed.transcript()) {
            EXPECT_NE(event.kind, EventKind::Write);
            EXPECT_NE(event.kind, EventKind::Pause);
            transfers += event.kind == EventKind::Rdwr ? 1 : 0;
        }
        EXPECT_EQ(transfers, 2);
    }
}

}  // namespace
