// Runs every benchmark group side by side in one process and prints one
// table of ratios. Benchmark flags on the command line (--benchmark_filter,
// --benchmark_repetitions, ...) override the defaults below.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.hpp"

namespace {

// Many short repetitions, interleaved at random across all benchmarks, so
// that a subject and its floor see the same state of the machine.
const char* const kDefaultFlags[] = {
    "--benchmark_repetitions=15",
    "--benchmark_min_time=0.05",
    "--benchmark_enable_random_interleaving=true",
};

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
    std::vector<char*> args{argv[0]};
    for (const char* flag : kDefaultFlags) {
        args.push_back(const_cast<char*>(flag));
    }
    args.insert(args.end(), argv + 1, argv + argc);
    const std::string repetitions = lastFlag(args, "--benchmark_repetitions");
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
        harness.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark set-up failed: %s\n", error.what());
        return 1;
    }

    std::printf("libovelin_tessaly benchmarks on %s, %u logical CPUs\n", cpuModel().c_str(),
                std::thread::hardware_concurrency());
    std::printf("CPU time per call, fastest of %s repetitions (min time %s s each, interleaved)\n\n",
                repetitions.c_str(), minTime.c_str());
    const bool sound = harness.print(stdout);
    if (!sound) {
        std::printf("\nA check found a defect (see DEFECT above).\n");
    }
    return sound ? 0 : 1;
}
