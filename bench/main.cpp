// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs every benchmark group side by side in one process and prints one
// table of ratios. Options: --rounds=N (default 20), and Google Benchmark's
// own flags, of which --benchmark_filter=REGEX picks the rows to time and
// --benchmark_min_time=SECONDS sets the length of one timing.
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "harness.hpp"

namespace {

// Many short timings rather than a few long ones: the fastest of them is
// then one that other work on the machine left alone.
const char* const kDefaultFlags[] = {"--benchmark_min_time=0.02"};
constexpr int kDefaultRounds = 20;

// The allocator keeps the memory that it has once obtained: no block is
// mapped on its own and the heap is never trimmed. Each figure then measures
// the work of the code, not the page faults of fresh memory, and does not
// depend on what the benchmark before it left in the heap.
void keepHeapMemory() {
    constexpr int kLargestUnmappedBlock = 32 << 20;  // glibc's upper limit
    constexpr int kNeverTrim = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, kLargestUnmappedBlock);
    mallopt(M_TRIM_THRESHOLD, kNeverTrim);
}

std::string cpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto value = line.find_first_not_of(" \t", line.find(':') + 1);
            return value == std::string::npos ? line : line.substr(value);
        }
    }
    return "unknown CPU";
}

// The CPUs that this process may run on, as nproc counts them.
int usableCpus() {
    cpu_set_t cpus;
    return sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
}

std::string lastFlag(const std::vector<char*>& args, const std::string& flag) {
    std::string value;
    for (const char* arg : args) {
        if (std::strncmp(arg, flag.c_str(), flag.size()) == 0 && arg[flag.size()] == '=') {
            value = arg + flag.size() + 1;
        }
    }
    return value;
}

// The library prints its diagnostics on standard output; while the
// benchmarks run they go to /dev/null, and the table goes to the real one.
class SilencedStdout {
public:
    SilencedStdout() : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~SilencedStdout() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    SilencedStdout(const SilencedStdout&) = delete;
    SilencedStdout& operator=(const SilencedStdout&) = delete;

private:
    int saved_;
};

}  // namespace

int main(int argc, char** argv) {
    keepHeapMemory();
    std::vector<char*> args{argv[0]};
    for (const char* flag : kDefaultFlags) {
        args.push_back(const_cast<char*>(flag));
    }
    int rounds = kDefaultRounds;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "usage: %s [--rounds=N] [Google Benchmark flags]\n"
                "  --rounds=N                    timing rounds (default %d)\n"
                "  --benchmark_filter=REGEX      time only the rows with a matching timing\n"
                "  --benchmark_min_time=SECONDS  least length of one timing (default 0.02)\n",
                argv[0], kDefaultRounds);
            return 0;
        }
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            rounds = std::atoi(argv[i] + 9);
        } else {
            args.push_back(argv[i]);
        }
    }
    if (rounds < 1) {
        std::fprintf(stderr, "--rounds needs a positive number\n");
        return 2;
    }
    const std::string minTime = lastFlag(args, "--benchmark_min_time");
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 2;
    }

    bench::Harness harness;
    try {
        SilencedStdout silence;
        bench::registerCodec(harness);
        bench::registerConversions(harness);
        bench::registerCheck(harness);
        bench::registerDiff(harness);
        bench::registerShow(harness);
        bench::registerResample(harness);
        bench::registerLink(harness);
#ifdef OVELIN_BENCH_PYTHON
        bench::registerPython(harness);
#endif
        harness.run(rounds, benchmark::GetBenchmarkFilter());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmarks failed: %s\n", error.what());
        return 1;
    }

    std::printf("libovelin_tessaly benchmarks on %s (nproc %d)\n", cpuModel().c_str(), usableCpus());
    std::printf(
        "%d rounds; in each, the two sides of a ratio run one right after the other, at least %s s each.\n"
        "Times: CPU time per call in the fastest round. Ratio: the median of the rounds' ratios.\n\n",
        rounds, minTime.c_str());
    const bool sound = harness.print(stdout);
    if (!sound) {
        std::printf("\nA check found a defect (see DEFECT above).\n");
    }
    return sound ? 0 : 1;
}
