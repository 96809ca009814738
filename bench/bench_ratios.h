// A main for benchmarks that compare themselves with a baseline: after the run it prints the ratio of the
// median wall time of each named benchmark to its baseline, next to the aim.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench_ratios {

struct Ratio {
    std::string measured;  // benchmark name with its arguments, e.g. "BatchRunScript/1000"
    std::string baseline;
    double aim;  // highest ratio allowed; with `items`, the highest overhead per item instead
    int items = 0;  // > 0: the aim is on (measured - baseline) / items, in the benchmarks' time unit
};

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name + argsOf(run.run_name.args)].push_back(run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Median of the repetitions, or a negative value when the benchmark did not run.
    double median(const std::string& name) const {
        const auto found = times_.find(name);
        if (found == times_.end() || found->second.empty()) return -1;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

private:
    static std::string argsOf(const std::string& args) { return args.empty() ? "" : "/" + args; }
    std::map<std::string, std::vector<double>> times_;
};

inline int run(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (const Ratio& ratio : ratios) {
        const double measured = recorder.median(ratio.measured);
        const double baseline = recorder.median(ratio.baseline);
        if (measured < 0 || baseline <= 0) continue;
        if (ratio.items > 0) {
            const double overhead = (measured - baseline) / ratio.items;
            std::printf("ratio %s / %s = %.2f; overhead per item %.3f (aim <= %.3f: %s)\n", ratio.measured.c_str(),
                        ratio.baseline.c_str(), measured / baseline, overhead, ratio.aim,
                        overhead <= ratio.aim ? "met" : "NOT met");
            continue;
        }
        std::printf("ratio %s / %s = %.2f (aim <= %.2f: %s)\n", ratio.measured.c_str(), ratio.baseline.c_str(),
                    measured / baseline, ratio.aim, measured / baseline <= ratio.aim ? "met" : "NOT met");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_ratios
