// SPDX-License-Identifier: LGPL-2.1-or-later
// Preload mode: a program that knows nothing of the emulator, run with
// LD_PRELOAD and the OVELIN_SIM_* variables, sees the emulated nodes; its
// transcript and state file are checked here.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "ovelin_sim.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Variables = std::vector<std::pair<std::string, std::string>>;

// Starts the client as a child process with the emulator preloaded and judges it from outside, by
// its printed lines, its transcript and the state file. The fixture gives each test a temporary
// directory; withBus() builds the variables that point into it, and run() starts the client, waits
// for its end and returns its output. Files stay in the directory until the test ends, so a second
// run() in the same test finds the module content that the first one left.
Bytes readBytes(const fs::path& path) {
    std::ifstream input(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty list, so callers check the size before they index
// into it.
std::vector<std::string> readLines(const fs::path& path) {
    std::ifstream input(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

class Preload : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
        // string holds the real name only after the call.
        std::string pattern = (fs::path(::testing::TempDir()) / "ovelin_sim_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the client with only the given emulator variables; its standard
    // output comes back as lines.
    std::vector<std::string> run(const Variables& variables, const std::vector<std::string>& arguments) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            // Settings inherited from the caller's shell would change what the client sees, so
            // they are dropped first. Both prefixes are 11 characters long.
            if (std::strncmp(*entry, "OVELIN_SIM_", 11) != 0 && std::strncmp(*entry, "LD_PRELOAD=", 11) != 0) {
                environment.emplace_back(*entry);
            }
        }
        for (const auto& [name, value] : variables) {
            environment.push_back(std::string(name).append("=").append(value));
        }
        // A cross build runs the client through its emulator (qemu-user),
        // which takes the preload for the program that it runs with -E.
        std::vector<std::string> argv;
        // The setting is split at white space into a program and its options; an empty one leaves
        // argv empty, which means the client runs directly.
        std::istringstream emulator(OVELIN_CROSS_EMULATOR);
        for (std::string word; emulator >> word;) {
            argv.emplace_back(word);
        }
        if (argv.empty()) {
            environment.emplace_back("LD_PRELOAD=" OVELIN_SIM_PRELOAD);
        } else {
            argv.insert(argv.end(), {"-E", "LD_PRELOAD=" OVELIN_SIM_PRELOAD});
        }
        argv.emplace_back(OVELIN_PRELOAD_CLIENT);
        argv.insert(argv.end(), arguments.begin(), arguments.end());

        const fs::path output = dir_ / "stdout";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to a file and not a pipe, so the child cannot block on a full pipe while the
        // parent waits for it to end. O_TRUNC removes the output of an earlier run in the same
        // test.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // These arrays point into the strings of argv and environment, so neither vector may
        // change between here and the spawn. Both must end with a null pointer.
        std::vector<char*> args;
        std::vector<char*> envp;
        args.reserve(argv.size() + 1);
        envp.reserve(environment.size() + 1);
        for (std::string& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        for (std::string& e : environment) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        pid_t child = -1;
        // Returns the error number directly and not through errno. The search along PATH lets the
        // cross emulator be given by its bare name.
        const int spawned = ::posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(spawned, 0);
        // If waitpid fails, the -1 remains, which does not read as a normal exit, so the check
        // below fails too.
        int status = -1;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        return readLines(output);
    }

    // An extra variable with the name of a default replaces its value in place and others are
    // added at the end, so no name appears twice because of a default.
    Variables withBus(Variables extra = {}) const {
        // The time variable has to stay second, since the test of the default clock removes it by
        // position.
        Variables variables{{"OVELIN_SIM_BUSES", "1"},
                            {"OVELIN_SIM_TIME", "virtual"},
                            {"OVELIN_SIM_STATE", (dir_ / "state").string()},
                            {"OVELIN_SIM_TRANSCRIPT", (dir_ / "transcript").string()}};
        for (auto& variable : extra) {
            const auto same = std::find_if(variables.begin(), variables.end(),
                                           [&](const auto& v) { return v.first == variable.first; });
            if (same != variables.end()) {
                same->second = variable.second;
            } else {
                variables.push_back(variable);
            }
        }
        return variables;
    }

    fs::path dir_;
};

TEST_F(Preload, AFreshModuleHoldsTheDefaultContentAndCreatesTheStateFile) {
    const Bytes blob = ovelin_sim::defaultBlob();
    const auto out = run(withBus(), {"1", "download", (dir_ / "blob").string()});
    EXPECT_EQ(out, std::vector<std::string>{"downloaded " + std::to_string(blob.size()) + " bytes"});
    EXPECT_EQ(readBytes(dir_ / "blob"), blob);
    // Nothing was uploaded: the emulator itself wrote the default content to a state file that did
    // not exist before.
    EXPECT_EQ(readBytes(dir_ / "state"), blob);

    const auto transcript = readLines(dir_ / "transcript");
    ASSERT_GE(transcript.size(), 6u);
    char size[64];
    // The size travels as four bytes, highest first. The upper two are fixed at zero here, which
    // holds for blobs below 65536 bytes; 300 would appear as 00 00 01 2c.
    std::snprintf(size, sizeof size, "rdwr 1 [w 0x0c: 06 18] [r 0x0c: 00 00 %02x %02x]",
                  static_cast<unsigned>(blob.size() >> 8), static_cast<unsigned>(blob.size() & 0xFF));
    EXPECT_EQ(transcript[0].rfind("open 1 fd ", 0), 0u);
    EXPECT_EQ(transcript[1], "select 1 0x0c force");
    EXPECT_EQ(transcript[2], size);
    // Index 3 is the second selection, made between the size read and this write, which has to
    // come before the first block is read.
    EXPECT_EQ(transcript[4], "write 1 0x0c: 06 19 00 40 00 01");
    EXPECT_EQ(transcript.back().rfind("close 1 fd ", 0), 0u);
    // The client pauses once after each block, and the division rounds up: 100 bytes give (100 +
    // 63) / 64 = 2 pauses.
    EXPECT_EQ(countOf(transcript, "pause 3000"), (blob.size() + 63) / 64);
}

TEST_F(Preload, AStoredUploadIsWhatTheNextProcessReads) {
    Bytes blob = ovelin_sim::deflateText("{\"version\": 2.0}");
    // Filling up to exactly 40 bytes gives a size that the second process can report and a tail of
    // known bytes to look for in the transcript.
    blob.resize(40, 0x5A);  // any bytes will do for the module
    writeBytes(dir_ / "new", blob);
    EXPECT_EQ(run(withBus(), {"1", "upload", (dir_ / "new").string()}), std::vector<std::string>{"status 0"});
    EXPECT_EQ(readBytes(dir_ / "state"), blob);
    const auto transcript = readLines(dir_ / "transcript");
    EXPECT_EQ(countOf(transcript, "pause 10000"), 2u);
    // Status 0 ends the polling at once, so the second wait of five seconds must not appear.
    EXPECT_EQ(countOf(transcript, "pause 5000000"), 1u);
    // The last eight of the 40 bytes travel in a frame of their own, which is not filled up to the
    // length of a full one.
    EXPECT_EQ(countOf(transcript, "rdwr 1 [w 0x0c: 06 15 5a 5a 5a 5a 5a 5a 5a 5a]"), 1u);

    // A new process shares no memory with the first, so these 40 bytes can only come from the
    // state file.
    EXPECT_EQ(run(withBus(), {"1", "download", (dir_ / "back").string()}), std::vector<std::string>{"downloaded 40 bytes"});
    EXPECT_EQ(readBytes(dir_ / "back"), blob);
}

TEST_F(Preload, NodesAndTheModuleFollowTheVariables) {
    // Numbers may be decimal or hexadecimal, even within one list: 0x2 declares bus 2, and 131073
    // is read back as 0x00020001.
    const Variables variables = withBus({{"OVELIN_SIM_BUSES", "1,0x2"},
                                         {"OVELIN_SIM_EMPTY_BUSES", "3"},
                                         {"OVELIN_SIM_FORBIDDEN_BUSES", "4"},
                                         {"OVELIN_SIM_ID", "0x31"},
                                         {"OVELIN_SIM_VERSION", "131073"},
                                         {"OVELIN_SIM_INFO", "5=7,6=0x10"},
                                         {"OVELIN_SIM_SIZE", "0xFFFFFFFF"}});
    EXPECT_EQ(run(variables, {"1", "open", "read", "0x0103", "read", "0x0101", "info", "5", "info", "6", "read", "0x0618"}),
              (std::vector<std::string>{"open ok", "0x0103 = 0x00000031", "0x0101 = 0x00020001", "info 5 = 0x00000007",
                                        "info 6 = 0x00000010", "0x0618 = 0xffffffff"}));
    EXPECT_EQ(run(variables, {"2", "open"}), std::vector<std::string>{"open ok"});
    // An empty bus can be opened and its address selected, so the error appears only at the read.
    EXPECT_EQ(run(variables, {"3", "open", "read", "0x0103"}),
              (std::vector<std::string>{"open ok", "read failed EREMOTEIO"}));
    EXPECT_EQ(run(variables, {"4", "open"}), std::vector<std::string>{"open failed EACCES"});
    // Bus 5 is in none of the lists, so its node does not exist, unlike forbidden bus 4, which is
    // there but refuses the open.
    EXPECT_EQ(run(variables, {"5", "open"}), std::vector<std::string>{"open failed ENOENT"});
}

TEST_F(Preload, FaultsAndStatusScriptsFollowTheVariables) {
    // The fault hits the second transfer only; the third read shows that it was spent.
    EXPECT_EQ(run(withBus({{"OVELIN_SIM_FAIL", "rdwr=2"}}), {"1", "read", "0x0103", "read", "0x0103", "read", "0x0103"}),
              (std::vector<std::string>{"0x0103 = 0x00000030", "read failed EIO", "0x0103 = 0x00000030"}));
    run(withBus({{"OVELIN_SIM_FAIL", "partial=1"}}), {"1", "read", "0x0103"});
    EXPECT_EQ(countOf(readLines(dir_ / "transcript"), "rdwr 1 [w 0x0c: 01 03] [r 0x0c] partial 1/2"), 1u);

    const Bytes blob(20, 0x11);
    writeBytes(dir_ / "new", blob);
    const std::string upload = (dir_ / "new").string();
    // The script answers one poll after another: 1 makes the client poll again, 2 makes it read
    // the detail, set to 9 here.
    EXPECT_EQ(run(withBus({{"OVELIN_SIM_STATUS", "1,2"}, {"OVELIN_SIM_DETAIL", "9"}}), {"1", "upload", upload}),
              (std::vector<std::string>{"status 1", "status 2", "detail 9"}));
    // The 20 bytes do not fit a capacity of 10, so the module itself reports status 3 without any
    // script.
    EXPECT_EQ(run(withBus({{"OVELIN_SIM_CAPACITY", "10"}}), {"1", "upload", upload}),
              (std::vector<std::string>{"status 3", "detail 0"}));
    EXPECT_EQ(readBytes(dir_ / "state"), ovelin_sim::defaultBlob());  // nothing was stored
}

TEST_F(Preload, RealTimeIsTheDefaultAndPausesAreRecorded) {
    Variables variables = withBus();
    // Removes the second default, which leaves the emulator to choose real time; the client then
    // really sleeps its 2000 microseconds.
    variables.erase(variables.begin() + 1);  // no OVELIN_SIM_TIME
    run(variables, {"1", "sleep", "2000"});
    EXPECT_EQ(countOf(readLines(dir_ / "transcript"), "pause 2000"), 1u);
}

TEST_F(Preload, WithoutBusVariablesEverythingPassesToLibc) {
    // The library is still loaded and both file names are set, but no bus is declared. The sleep
    // would leave a pause line if the emulator were active. The printed result of the open is not
    // checked, as it depends on whether the machine has such a node.
    run({{"OVELIN_SIM_TRANSCRIPT", (dir_ / "transcript").string()}, {"OVELIN_SIM_STATE", (dir_ / "state").string()}},
        {"1", "open", "sleep", "10"});
    EXPECT_FALSE(fs::exists(dir_ / "transcript"));
    EXPECT_FALSE(fs::exists(dir_ / "state"));
}

}  // namespace
