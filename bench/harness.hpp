// SPDX-License-Identifier: LGPL-2.1-or-later
// The benchmark harness: each group registers its timings with Google
// Benchmark and declares the rows of the summary table that compare them.
// The timings run in rounds; in each round the two sides of a comparison run
// one right after the other, in turns, so that both see the machine in the
// same state. A ratio is the median over the rounds of the ratio within each
// round; a time shown is the fastest round's, the one least disturbed by
// other work on the machine.
#ifndef OVELIN_BENCH_HARNESS_HPP
#define OVELIN_BENCH_HARNESS_HPP

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// What a benchmark body measures; it runs once per iteration.
using Body = std::function<void()>;

// One line of the summary table. Timing lines name the benchmarks whose
// results they show; a check line is complete when it is declared.
struct Row {
    enum class Kind { Ratio, PerUnit, Check, Info, Unavailable };
    Kind kind = Kind::Check;
    std::string group;
    std::string label;
    std::string subject;  // benchmark name (Ratio, PerUnit)
    std::string floor;    // benchmark name (Ratio)
    double target = 0;    // largest good ratio; 0 when there is none
    double units = 1;     // PerUnit: the subject's time is divided by this
    std::string unitName;
    std::string measured;  // Check, Info; Unavailable: why
    std::string expected;  // Check
};

class Harness {
public:
    // Registers a timing of `body`, called once per benchmark iteration.
    // When `bytes` is not 0, each call processes that many bytes, and the
    // table shows the throughput beside the time.
    void time(const std::string& name, Body body, std::size_t bytes = 0);

    // Declares a table row: `subject` against `floor`; `target` is the
    // largest ratio that meets the goal, or 0 when no goal is set.
    void compare(const std::string& group, const std::string& label, const std::string& subject,
                 const std::string& floor, double target = 0);
    // Declares a table row: the time of `subject` and that time per unit.
    void perUnit(const std::string& group, const std::string& label, const std::string& subject, double units,
                 const std::string& unitName);
    // Declares a table row for a fact measured outside the timings; it is a
    // defect when `measured` differs from `expected`.
    void check(const std::string& group, const std::string& label, const std::string& measured,
               const std::string& expected);
    // Declares a row that shows a fact measured outside the timings.
    void info(const std::string& group, const std::string& label, const std::string& measured);
    // Declares a row that says why a comparison could not be made.
    void unavailable(const std::string& group, const std::string& label, const std::string& why);

    // Runs the timings of the table's rows, `rounds` times; only the rows
    // with a timing whose name `filter` finds (an extended regular
    // expression; empty: every row).
    void run(int rounds, const std::string& filter);
    // Prints the table; returns false when a check found a defect.
    bool print(std::FILE* out) const;

private:
    // The timings that run side by side (one or two), and what each round
    // measured of them: CPU time per iteration in ns, and bytes per second
    // of CPU time (0 when not counted), in the same order.
    struct Unit {
        std::vector<std::string> names;
        std::vector<std::vector<double>> rounds;
        std::vector<std::vector<double>> rates;
    };
    const Unit* unitOf(const std::vector<std::string>& names) const;
    Row& add(Row::Kind kind, const std::string& group, const std::string& label);

    std::vector<Row> rows_;
    std::vector<Unit> units_;
};

// The project's test data: OVELIN_TEST_DATA when set, else the source tree's.
std::string dataPath(const std::string& relative);
std::string readFile(const std::string& path);

// "20,032": a count with thousands separators; "20,032 B" for bytes.
std::string grouped(std::uint64_t count);
std::string bytes(std::uint64_t count);

// Registration of each group, in the order of the table.
void registerCodec(Harness& harness);
void registerConversions(Harness& harness);
void registerCheck(Harness& harness);
void registerDiff(Harness& harness);
void registerShow(Harness& harness);
void registerResample(Harness& harness);
void registerLink(Harness& harness);
#ifdef OVELIN_BENCH_PYTHON
void registerPython(Harness& harness);
#endif

}  // namespace bench

#endif  // OVELIN_BENCH_HARNESS_HPP
