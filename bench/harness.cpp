// SPDX-License-Identifier: LGPL-2.1-or-later
#include "harness.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

// Keeps the CPU time per iteration of the last run, in ns.
class LastRunReporter : public benchmark::BenchmarkReporter {
public:
    // Returning false would make the benchmark library skip the runs.
    bool ReportContext(const Context&) override { return true; }

    // Aggregates such as means are skipped, and of several iteration runs the last one counts. A
    // failed run leaves the measured flag as it was, which Harness::run notices because it clears
    // the flag beforehand.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) {
                continue;
            }
            if (run.error_occurred) {
                std::fprintf(stderr, "\n%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
                continue;
            }
            // The accumulated time is in seconds over all iterations: 0.5 s over 1,000 iterations
            // gives 500,000 ns.
            cpuNs = run.cpu_accumulated_time / static_cast<double>(run.iterations) * 1e9;
            // The library adds this counter only when the body has set its bytes processed;
            // otherwise the rate is 0 and is not printed.
            const auto rate = run.counters.find("bytes_per_second");
            bytesPerSecond = rate != run.counters.end() ? static_cast<double>(rate->second) : 0;
            measured = true;
        }
    }

    double cpuNs = 0;
    double bytesPerSecond = 0;
    bool measured = false;
};

// Chooses the decimals so that about three digits show: 1,234 ns gives "1.23 us", 12,340 gives
// "12.3 us" and 123,400 gives "123 us". The limits are tested before rounding, so 999.6 prints as
// "1000 ns".
std::string formatNs(double ns) {
    char text[32];
    if (ns < 1e3) {
        std::snprintf(text, sizeof text, "%.0f ns", ns);
    } else if (ns < 1e4) {
        std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    } else if (ns < 1e5) {
        std::snprintf(text, sizeof text, "%.1f us", ns / 1e3);
    } else if (ns < 1e6) {
        std::snprintf(text, sizeof text, "%.0f us", ns / 1e3);
    } else if (ns < 1e7) {
        std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.1f ms", ns / 1e6);
    }
    return text;
}

// " (35.2 MB/s)", or "" for no rate.
std::string formatRate(double bytesPerSecond) {
    if (bytesPerSecond <= 0) {
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof text, " (%.1f MB/s)", bytesPerSecond / 1e6);
    return text;
}

std::string formatRatio(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3fx", ratio);
    return text;
}

// An extended regular expression that matches `name` alone.
std::string exactly(const std::string& name) {
    // Without the anchors a name contained in a longer one would run both. Without the escapes the
    // plus in "floor+tables" would be read as a repetition, and the name would not match itself.
    std::string pattern = "^";
    for (char c : name) {
        if (std::strchr(".[]{}()\\*+?|^$", c) != nullptr) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

// One row of the printed table, its cells in the order of the header line in print.
struct Line {
    std::string cells[7];
};

}  // namespace

// Only registers the body; it runs when Harness::run selects the name. The library keeps the body,
// so anything it refers to must still exist by then.
void Harness::time(const std::string& name, Body body, std::size_t bytes) {
    benchmark::RegisterBenchmark(name.c_str(), [body = std::move(body), bytes](benchmark::State& state) {
        for (auto _ : state) {
            body();
        }
        if (bytes != 0) {
            // The library wants the total over all iterations, not the bytes of one.
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
        }
    });
}

Row& Harness::add(Row::Kind kind, const std::string& group, const std::string& label) {
    rows_.emplace_back();
    Row& row = rows_.back();
    row.kind = kind;
    row.group = group;
    row.label = label;
    return row;
}

// Subject and floor must be names given to time, since run throws when a name yields no timing. A
// target of 0 or less leaves the row without a verdict.
void Harness::compare(const std::string& group, const std::string& label, const std::string& subject,
                      const std::string& floor, double target) {
    Row& row = add(Row::Kind::Ratio, group, label);
    row.subject = subject;
    row.floor = floor;
    row.target = target;
}

// The units are a divisor for the time of one iteration and must not be 0: 40,000 ns over 8 units
// shows as 5.00 us per unit.
void Harness::perUnit(const std::string& group, const std::string& label, const std::string& subject,
                      double units, const std::string& unitName) {
    Row& row = add(Row::Kind::PerUnit, group, label);
    row.subject = subject;
    row.units = units;
    row.unitName = unitName;
}

// The two are compared as text, so both have to be formatted in the same way.
void Harness::check(const std::string& group, const std::string& label, const std::string& measured,
                    const std::string& expected) {
    Row& row = add(Row::Kind::Check, group, label);
    row.measured = measured;
    row.expected = expected;
}

void Harness::info(const std::string& group, const std::string& label, const std::string& measured) {
    add(Row::Kind::Info, group, label).measured = measured;
}

void Harness::unavailable(const std::string& group, const std::string& label, const std::string& why) {
    add(Row::Kind::Unavailable, group, label).measured = why;
}

// Gathers the units to time from the rows, then goes through all of them once per round. Spreading
// a unit's runs over the whole session keeps a slow spell of the machine from falling on one unit
// alone.
void Harness::run(int rounds, const std::string& filter) {
    const std::regex selected(filter.empty() ? std::string(".") : filter, std::regex::extended);
    for (const Row& row : rows_) {
        std::vector<std::string> names;
        if (row.kind == Row::Kind::Ratio) {
            names = {row.subject, row.floor};
        } else if (row.kind == Row::Kind::PerUnit) {
            names = {row.subject};
        } else {
            continue;
        }
        // One matching name selects the whole pair, because a ratio needs both sides.
        const bool wanted = std::any_of(names.begin(), names.end(), [&selected](const std::string& name) {
            return std::regex_search(name, selected);
        });
        // Rows with the same names share one unit. A benchmark that stands in two different pairs
        // is timed again for each, next to its partner.
        if (wanted && unitOf(names) == nullptr) {
            units_.push_back({names, {}, {}});
        }
    }
    LastRunReporter reporter;
    // Keeps the carriage returns out of a redirected stderr.
    const bool showProgress = isatty(STDERR_FILENO) != 0;
    for (int round = 0; round < rounds; ++round) {
        if (showProgress) {
            std::fprintf(stderr, "\rround %d of %d", round + 1, rounds);
        }
        for (Unit& unit : units_) {
            // Indexed by side, 0 for the subject and 1 for the floor, whatever the order of the
            // runs.
            std::vector<double> measured(unit.names.size());
            std::vector<double> rates(unit.names.size());
            // Turn about: neither side always runs first.
            for (std::size_t i = 0; i < unit.names.size(); ++i) {
                // Round 0 runs side 0 then 1, round 1 runs side 1 then 0. A unit with a single
                // name gets side 0 both times.
                const std::size_t side = round % 2 == 0 ? i : unit.names.size() - 1 - i;
                // Cleared so that figures left by the previous benchmark cannot pass for this
                // one's.
                reporter.measured = false;
                benchmark::RunSpecifiedBenchmarks(&reporter, exactly(unit.names[side]));
                if (!reporter.measured) {
                    throw std::runtime_error("no timing of " + unit.names[side]);
                }
                measured[side] = reporter.cpuNs;
                rates[side] = reporter.bytesPerSecond;
            }
            unit.rounds.push_back(measured);
            unit.rates.push_back(rates);
        }
    }
    if (showProgress) {
        std::fputc('\n', stderr);
    }
}

// The order of the names matters: a pair and its reverse are different units.
const Harness::Unit* Harness::unitOf(const std::vector<std::string>& names) const {
    for (const Unit& unit : units_) {
        if (unit.names == names) {
            return &unit;
        }
    }
    return nullptr;
}

// Builds all the lines first, as the column widths depend on every cell. The result is false only
// when a check row differs from its expectation; a ratio over its target does not change it.
bool Harness::print(std::FILE* out) const {
    std::vector<Line> lines;
    lines.push_back({{"group", "case", "measured", "floor / expected", "ratio", "target", "verdict"}});
    bool sound = true;
    // The fastest round of one side of a unit.
    auto fastest = [](const Unit& unit, std::size_t side) {
        // Needs at least one round, which the callers below make sure of.
        double ns = unit.rounds.front()[side];
        for (const auto& round : unit.rounds) {
            ns = std::min(ns, round[side]);
        }
        return ns;
    };
    // The rate of that round.
    auto fastestRate = [](const Unit& unit, std::size_t side) {
        std::size_t best = 0;
        for (std::size_t r = 0; r < unit.rounds.size(); ++r) {
            // The strict comparison keeps the earliest of equal rounds.
            best = unit.rounds[r][side] < unit.rounds[best][side] ? r : best;
        }
        return unit.rates[best][side];
    };
    // Takes the ratio within each round, where both sides ran close together, and then the median,
    // so one disturbed round has little weight. Ratios of 1.02, 1.00 and 1.10 give 1.02; an even
    // number gives the mean of the middle two. The ratio can therefore differ from the quotient of
    // the two times printed beside it.
    auto medianRatio = [](const Unit& unit) {
        std::vector<double> ratios;
        for (const auto& round : unit.rounds) {
            ratios.push_back(round[0] / round[1]);
        }
        std::sort(ratios.begin(), ratios.end());
        const std::size_t middle = ratios.size() / 2;
        return ratios.size() % 2 == 1 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    };
    for (const Row& row : rows_) {
        Line line{{row.group, row.label, "", "", "", "", ""}};
        switch (row.kind) {
            case Row::Kind::Ratio: {
                const Unit* unit = unitOf({row.subject, row.floor});
                if (unit == nullptr || unit->rounds.empty()) {
                    continue;  // filtered out on the command line
                }
                const double ratio = medianRatio(*unit);
                line.cells[2] = formatNs(fastest(*unit, 0)) + formatRate(fastestRate(*unit, 0));
                line.cells[3] = formatNs(fastest(*unit, 1)) + formatRate(fastestRate(*unit, 1));
                line.cells[4] = formatRatio(ratio);
                if (row.target > 0) {
                    char target[32];
                    std::snprintf(target, sizeof target, "<= %.2fx", row.target);
                    line.cells[5] = target;
                    // Compares the unrounded ratio: 1.0302 prints as "1.030x" and is still over a
                    // target of 1.03.
                    line.cells[6] = ratio <= row.target ? "ok" : "over";
                }
                break;
            }
            case Row::Kind::PerUnit: {
                const Unit* unit = unitOf({row.subject});
                if (unit == nullptr || unit->rounds.empty()) {
                    continue;
                }
                // Only the time is divided by the units; the rate is that of the whole iteration.
                line.cells[2] = formatNs(fastest(*unit, 0) / row.units) + " / " + row.unitName +
                                formatRate(fastestRate(*unit, 0));
                break;
            }
            case Row::Kind::Check:
                line.cells[2] = row.measured;
                line.cells[3] = row.expected;
                if (row.measured == row.expected) {
                    line.cells[6] = "ok";
                } else {
                    line.cells[6] = "DEFECT";
                    sound = false;
                }
                break;
            case Row::Kind::Info:
                line.cells[2] = row.measured;
                break;
            case Row::Kind::Unavailable:
                line.cells[2] = row.measured;
                line.cells[6] = "n/a";
                break;
        }
        lines.push_back(line);
    }

    std::size_t widths[7] = {};
    for (const Line& line : lines) {
        for (int i = 0; i < 7; ++i) {
            widths[i] = std::max(widths[i], line.cells[i].size());
        }
    }
    auto printLine = [&](const Line& line) {
        std::string text = "|";
        for (int i = 0; i < 7; ++i) {
            // Each width is the largest size in its column, so the subtraction cannot wrap below
            // zero.
            text += ' ' + line.cells[i] + std::string(widths[i] - line.cells[i].size(), ' ') + " |";
        }
        std::fprintf(out, "%s\n", text.c_str());
    };
    printLine(lines.front());
    std::string rule = "|";
    for (int i = 0; i < 7; ++i) {
        // Two more dashes for the blanks on either side of a cell.
        rule += std::string(widths[i] + 2, '-') + '|';
    }
    std::fprintf(out, "%s\n", rule.c_str());
    for (std::size_t i = 1; i < lines.size(); ++i) {
        printLine(lines[i]);
    }
    return sound;
}

std::string dataPath(const std::string& relative) {
    // A variable that is set but empty counts as unset, and the directory fixed at build time is
    // used.
    const char* root = std::getenv("OVELIN_TEST_DATA");
    return std::string(root != nullptr && *root != '\0' ? root : OVELIN_BENCH_DATA) + "/" + relative;
}

std::string readFile(const std::string& path) {
    // Binary mode keeps the bytes as they are, since sizes and whole texts are compared.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string grouped(std::uint64_t count) {
    std::string digits = std::to_string(count);
    // Works from the right, so the positions still to come do not shift: 1234567 becomes 1234,567
    // and then 1,234,567. Three digits or fewer stay as they are.
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string bytes(std::uint64_t count) { return grouped(count) + " B"; }

}  // namespace bench
