// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A figure of a benchmark is a pair: the program's operation ("store") beside a baseline doing
// the same work ("raw"), each repetition of every pair interleaved at random so a busy machine
// slows both sides alike, and the summary prints the ratio of medians beside its bound.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_pairs {

struct Figure {
    std::string name;
    double bound;
};

// Collects the median times of every benchmark to print the ratios once all have run. Both
// clocks are shown: wall time is what the user waits (and the only fair clock for figure 1,
// which waits on fsync), the thread's CPU time is what stays steady when other work shares the
// machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[run.run_name.function_name] = {run.GetAdjustedRealTime(),
                                                       run.GetAdjustedCPUTime()};
            }
        }
    }
    void printRatios(const std::vector<Figure>& figures) const {
        std::printf("\n%-40s %6s | %9s %9s %6s | %9s %9s %6s\n", "figure (medians, ms)", "bound",
                    "wall", "raw", "ratio", "cpu", "raw", "ratio");
        for (const auto& [name, bound] : figures) {
            const auto store = medians.find(name + "/store");
            const auto raw = medians.find(name + "/raw");
            if (store == medians.end() || raw == medians.end()) {
                continue;
            }
            const auto [storeWall, storeCpu] = store->second;
            const auto [rawWall, rawCpu] = raw->second;
            std::printf("%-40s %6.2f | %9.1f %9.1f %6.3f | %9.1f %9.1f %6.3f\n", name.c_str(),
                        bound, storeWall, rawWall, storeWall / rawWall, storeCpu, rawCpu,
                        storeCpu / rawCpu);
        }
    }

private:
    std::map<std::string, std::pair<double, double>> medians;
};

// Google Benchmark's start, with the repetitions of all pairs interleaved at random.
inline void initialize(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave.data());
    int argumentCount = static_cast<int>(arguments.size());
    benchmark::Initialize(&argumentCount, arguments.data());
}

// The small blocks freed by the last iteration (a million record ids after a search) wait in
// malloc's fast lists until the next large request merges them all, which costs 30 ms or more
// in whichever figure comes next. A large request made and freed between iterations merges them
// there, untimed; unlike malloc_trim it hands no memory back, which the next figure would have to
// fault in again.
inline void settleFreedBlocks() {
    std::free(std::malloc(64 * 1024));
}

// One side of a figure: `setup` runs untimed before every iteration, `work` is timed.
struct Side {
    std::function<void()> setup;
    std::function<void()> work;
};

// Registers "<name>/store" and "<name>/raw", each run `iterations` times per repetition.
inline void registerPair(const std::string& name, int iterations, Side store, Side raw,
                         int repetitions = 9) {
    for (auto& [suffix, side] : {std::pair{"/store", store}, std::pair{"/raw", raw}}) {
        benchmark::RegisterBenchmark((name + suffix).c_str(),
                                     [side = side](benchmark::State& state) {
                                         for (auto _ : state) {
                                             state.PauseTiming();
                                             side.setup();
                                             settleFreedBlocks();
                                             state.ResumeTiming();
                                             side.work();
                                         }
                                     })
            ->Iterations(iterations)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace bench_pairs
