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
    std::string baseline;  // "": `measured` times itself against its baseline and reports a "ratio" counter
    double aim;  // highest ratio allowed; with `items`, the highest overhead per item instead
    int items = 0;  // > 0: the aim is on (measured - baseline) / items, in the benchmarks' time unit
};

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.run_name.function_name + argsOf(run.run_name.args);
                times_[name].push_back(run.GetAdjustedRealTime());
                const auto ratio = run.counters.find("ratio");
                if (ratio != run.counters.end()) ratios_[name].push_back(ratio->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Median of the repetitions, or a negative value when the benchmark did not run.
    double median(const std::string& name) const { return medianOf(times_, name); }
    // Median of the "ratio" counter a benchmark reports, or a negative value.
    double medianRatio(const std::string& name) const { return medianOf(ratios_, name); }

private:
    static std::string argsOf(const std::string& args) { return args.empty() ? "" : "/" + args; }
    static double medianOf(const std::map<std::string, std::vector<double>>& all, const std::string& name) {
        const auto found = all.find(name);
        if (found == all.end() || found->second.empty()) return -1;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::vector<double>> ratios_;
};

inline int run(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    for (const Ratio& ratio : ratios) {
        if (ratio.baseline.empty()) {
            const double paired = recorder.medianRatio(ratio.measured);
            if (paired < 0) continue;
            std::printf("ratio %s (in pairs) = %.2f (aim <= %.2f: %s)\n", ratio.measured.c_str(), paired, ratio.aim,
                        paired <= ratio.aim ? "met" : "NOT met");
            continue;
        }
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
