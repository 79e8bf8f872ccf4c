// Runs every benchmark group side by side in one process and prints one
// table of ratios. Options: --rounds=N (default 20), and Google Benchmark's
// own flags, of which --benchmark_filter=REGEX picks the rows to time and
// --benchmark_min_time=SECONDS sets the length of one timing.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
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
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(line.find_first_not_of(" \t", colon + 1));
        }
    }
    return "unknown CPU";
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
        bench::registerResample(harness);
        bench::registerLink(harness);
        harness.run(rounds, benchmark::GetBenchmarkFilter());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark set-up failed: %s\n", error.what());
        return 1;
    }

    std::printf("libovelin_tessaly benchmarks on %s, %u logical CPUs\n", cpuModel().c_str(),
                std::thread::hardware_concurrency());
    std::printf("CPU time per call, fastest of %d rounds of at least %s s each; a ratio's two sides run\n"
                "one right after the other in every round\n\n",
                rounds, minTime.c_str());
    const bool sound = harness.print(stdout);
    if (!sound) {
        std::printf("\nA check found a defect (see DEFECT above).\n");
    }
    return sound ? 0 : 1;
}
