// SPDX-License-Identifier: LGPL-2.1-or-later
// Shared pieces of the module-link tests: the emulated module on bus 1, the
// library's standard output, and a protocol-level reading of the transcript.
#ifndef OVELIN_TESTS_MODULE_FIXTURE_HPP
#define OVELIN_TESTS_MODULE_FIXTURE_HPP

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "captured_stdout.hpp"
#include "ovelin_sim.hpp"
#include "ovelin_tessaly.hpp"
#include "test_data.hpp"

namespace module_test {

using Bytes = std::vector<uint8_t>;
using Steps = std::vector<std::string>;

constexpr int kBus = 1;

using test_support::CapturedStdout;
using test_support::stdoutOf;
using test_support::testData;

inline std::string hex(const Bytes& bytes) {
    std::string out;
    char digits[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(digits, sizeof digits, i == 0 ? "%02x" : " %02x", bytes[i]);
        out += digits;
    }
    return out;
}

inline std::string word(const Bytes& bytes, std::size_t at) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x%02x%02x%02x", bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
    return text;
}

inline std::string reg(const Bytes& bytes) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x%02x", bytes[0], bytes[1]);
    return text;
}

// One event at the level of the module's protocol:
//   "select"                         I2C_SLAVE_FORCE of 0x0C
//   "read 0x0103 = 0x00000030"       register, then a 4-byte read
//   "read 0x0615 x64"                register, then a longer read
//   "write 0x0619 = 0x00400001"      the 6-byte plain write
//   "send 06 15 ..."                 one write message (a data frame)
//   "pause 3000"
// A failed call ends in " failed"; anything else is the emulator's line.
inline std::string step(const ovelin_sim::Event& event) {
    using ovelin_sim::EventKind;
    const std::string failed = event.error != 0 ? " failed" : "";
    const auto& messages = event.messages;
    switch (event.kind) {
        case EventKind::Select:
            if (event.force && event.address == ovelin_sim::kModuleAddress) {
                return "select" + failed;
            }
            break;
        case EventKind::Rdwr:
            if (messages.size() == 2 && !messages[0].read && messages[0].bytes.size() == 2 && messages[1].read) {
                if (event.error != 0) {
                    return "read " + reg(messages[0].bytes) + failed;
                }
                if (messages[1].bytes.size() == 4) {
                    return "read " + reg(messages[0].bytes) + " = " + word(messages[1].bytes, 0);
                }
                return "read " + reg(messages[0].bytes) + " x" + std::to_string(messages[1].bytes.size());
            }
            if (messages.size() == 1 && !messages[0].read) {
                return "send " + hex(messages[0].bytes) + failed;
            }
            break;
        case EventKind::Write:
            if (event.length == 6 && messages.size() == 1 && messages[0].bytes.size() >= 2) {
                const Bytes& bytes = messages[0].bytes;
                return "write " + reg(bytes) + (bytes.size() == 6 ? " = " + word(bytes, 2) : " short") + failed;
            }
            if (event.error != 0 && event.length == 6) {
                return "write" + failed;
            }
            break;
        case EventKind::Pause:
            return "pause " + std::to_string(event.pauseUs);
        case EventKind::Open:
        case EventKind::Close:
            break;
    }
    return ovelin_sim::describe(event);
}

// The protocol steps of the transcript, opens and closes left out.
inline Steps steps(const ovelin_sim::Testbed& bed) {
    Steps out;
    for (const ovelin_sim::Event& event : bed.transcript()) {
        if (event.kind != ovelin_sim::EventKind::Open && event.kind != ovelin_sim::EventKind::Close) {
            out.push_back(step(event));
        }
    }
    return out;
}

// Concatenation, for building expected sequences piece by piece.
inline Steps operator+(Steps a, const Steps& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Steps repeat(const Steps& piece, std::size_t times) {
    Steps out;
    for (std::size_t i = 0; i < times; ++i) {
        out = out + piece;
    }
    return out;
}

inline Steps read32(const std::string& reg, uint32_t value) {
    char text[40];
    std::snprintf(text, sizeof text, "read %s = 0x%08x", reg.c_str(), value);
    return {"select", text};
}

inline Steps write32(const std::string& reg, uint32_t value) {
    char text[40];
    std::snprintf(text, sizeof text, "write %s = 0x%08x", reg.c_str(), value);
    return {"select", text};
}

inline const Steps kProbe = read32("0x0103", 0x30);

// The emulated module on bus 1, a clean transcript, and nothing left open.
class ModuleTest : public ::testing::Test {
protected:
    // Runs after the derived fixture's Device or facade is gone.
    ~ModuleTest() override { EXPECT_EQ(bed_.openDescriptors(), 0u) << "an emulated descriptor leaked"; }

    ovelin_sim::Testbed bed_;
    ovelin_sim::Module module_ = bed_.module(kBus);
};

// A Device opened on the module's bus.
class DeviceTest : public ModuleTest {
protected:
    void SetUp() override {
        ASSERT_EQ(device_.init(kBus), 1);
        bed_.clearTranscript();
    }

    Ovelin::Device device_;
};

// A facade on the module's bus.
class FacadeTest : public ModuleTest {
protected:
    void SetUp() override {
        utils_ = std::make_unique<Ovelin::OvelinUtils>(kBus);
        bed_.clearTranscript();
    }

    std::unique_ptr<Ovelin::OvelinUtils> utils_;
};

}  // namespace module_test

#endif  // OVELIN_TESTS_MODULE_FIXTURE_HPP
