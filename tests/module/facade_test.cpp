// SPDX-License-Identifier: LGPL-2.1-or-later
// The facade: construction on a bus, the presence gate in front of every
// module operation, and the two queries.
#include <functional>
#include <string>

#include "module_fixture.hpp"

namespace module_test {
namespace {

using Ovelin::OvelinUtils;

// The four gated operations, each with its failure value as text.
struct Gated {
    const char* name;
    std::function<std::string(OvelinUtils&)> call;
    std::string failure;
};

// Results become text so one loop can compare a string and three integers. The added quotes make
// readJson's empty result visible, and getVersion fails with -2 where the others give -1.
const Gated kGated[] = {
    {"readJson", [](OvelinUtils& u) { return "\"" + u.readJson() + "\""; }, "\"\""},
    {"writeJson", [](OvelinUtils& u) { return std::to_string(u.writeJson("{}")); }, "-1"},
    {"readInfo", [](OvelinUtils& u) { return std::to_string(u.readInfo(1)); }, "-1"},
    {"getVersion", [](OvelinUtils& u) { return std::to_string(u.getVersion()); }, "-2"},
};

TEST(Facade, WithoutADeviceEveryOperationFailsAtOnceAndSilently) {
    struct Case {
        const char* name;
        std::function<void(ovelin_sim::Testbed&)> declare;
        const char* printed;
    };
    // The first case declares nothing, so the bus node is absent; the second has a node that
    // refuses to open.
    const Case cases[] = {
        {"missing node", [](auto&) {}, "[init] File does not exist.\n"},
        {"forbidden node", [](auto& bed) { bed.forbiddenBus(kBus); }, "[init] Permission denied.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovelin_sim::Testbed bed;
        c.declare(bed);
        std::unique_ptr<OvelinUtils> utils;
        EXPECT_EQ(stdoutOf([&] { utils = std::make_unique<OvelinUtils>(kBus); }), c.printed);
        // Drops what construction recorded, so the emptiness check below covers the operations and
        // the destructor.
        bed.clearTranscript();
        for (const Gated& op : kGated) {
            SCOPED_TRACE(op.name);
            std::string result;
            EXPECT_EQ(stdoutOf([&] { result = op.call(*utils); }), "");
            EXPECT_EQ(result, op.failure);
        }
        // Must come before the transcript check, or a close made by the destructor would go
        // unseen.
        utils.reset();
        EXPECT_TRUE(bed.transcript().empty());  // no exchange, not even a close
        EXPECT_EQ(bed.pausedMicros(), 0u);
    }
}

TEST(Facade, AModuleThatIsNotTheExpectedOneCostsExactlyTheProbe) {
    struct Case {
        const char* name;
        std::function<void(ovelin_sim::Testbed&)> arm;
        Steps probe;
        const char* printed;
    };
    // A wrong identity and a failed read are silent; only a failed selection prints, and then no
    // read may follow it.
    const Case cases[] = {
        {"identity 0x31", [](auto& bed) { bed.module(kBus).identity(0x31); }, read32("0x0103", 0x31), ""},
        {"no answer", [](auto& bed) { bed.emptyBus(kBus); }, {"select", "read 0x0103 failed"}, ""},
        {"selection fails", [](auto& bed) { bed.module(kBus); bed.failSelect(1); }, {"select failed"},
         "[read32] Failed to set I2C address\n"},
    };
    for (const Case& c : cases) {
        for (const Gated& op : kGated) {
            SCOPED_TRACE(std::string(c.name) + ", " + op.name);
            // A fresh bed for each operation, because failSelect(1) hits a single selection by
            // ordinal: on a shared bed the first operation would use it up.
            ovelin_sim::Testbed bed;
            c.arm(bed);
            OvelinUtils utils(kBus);
            bed.clearTranscript();
            std::string result;
            EXPECT_EQ(stdoutOf([&] { result = op.call(utils); }), c.printed);
            EXPECT_EQ(result, op.failure);
            EXPECT_EQ(steps(bed), c.probe);
        }
    }
}

using FacadeQueries = FacadeTest;

TEST_F(FacadeQueries, EveryCallProbesFirstAndNothingIsCached) {
    module_.version(0x00010006).info(3, 0x1234);
    EXPECT_EQ(stdoutOf([&] {
                  EXPECT_EQ(utils_->getVersion(), 0x00010006);
                  EXPECT_EQ(utils_->getVersion(), 0x00010006);
                  EXPECT_EQ(utils_->readInfo(3), 0x1234);
              }),
              "");
    // A cached identity or version would shorten this list. readInfo writes its index 3 to 0x0605,
    // then reads the answer from 0x0606.
    EXPECT_EQ(steps(bed_), kProbe + read32("0x0101", 0x00010006) + kProbe + read32("0x0101", 0x00010006) + kProbe +
                               write32("0x0605", 3) + read32("0x0606", 0x1234));
}

TEST_F(FacadeQueries, WordsThatLookLikeFailuresPassThrough) {
    // As a signed int, 0xFFFFFFFE is -2 and 0xFFFFFFFF is -1, equal to the failure values of
    // getVersion and readInfo, so the result alone does not tell data from failure.
    module_.version(0xFFFFFFFE).info(0, 0xFFFFFFFF).info(1, 0x80000000);
    EXPECT_EQ(utils_->getVersion(), -2);
    EXPECT_EQ(utils_->readInfo(0), -1);
    EXPECT_EQ(utils_->readInfo(1), static_cast<int>(0x80000000u));
}

TEST_F(FacadeQueries, QueryFailuresAfterTheGateGiveTheirValues) {
    bed_.failRdwr(2);  // the version read, after the probe
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(utils_->getVersion(), -2); }), "[get_version] Read failed\n");
    // Ordinals run on across calls: 1 and 2 were getVersion's probe and read, 3 is readInfo's
    // probe. Its index write is a plain write and does not count here.
    bed_.failRdwr(4);  // the info read
    EXPECT_EQ(stdoutOf([&] { EXPECT_EQ(utils_->readInfo(9), -1); }), "[get_info] Read failed\n");
}

TEST(FacadeLifetime, DestructionClosesTheBus) {
    ovelin_sim::Testbed bed;
    bed.module(kBus);
    { OvelinUtils utils(kBus); }
    const auto events = bed.transcript();
    // Two events leave room only for the open and the close, so construction itself probes
    // nothing. ASSERT stops the test before events[1] could be read out of range.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, ovelin_sim::EventKind::Close);
    EXPECT_EQ(events[1].fd, events[0].fd);
    EXPECT_EQ(bed.openDescriptors(), 0u);
}

}  // namespace
}  // namespace module_test
