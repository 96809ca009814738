// Field propagation over a 300-task flow with 40 fields per task. Target: a whole-flow refresh
// (refreshAllTaskFields, the flow-load path) under 50 ms.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/field_propagation/field_propagation_engine.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/models/analytics_task.h"

namespace {

using namespace fernhollow;

// Builds synthetic task flows and times field propagation over them. BenchFlow holds the tasks and
// the links between them; makeFlow fills one with a wide flow of shared descendants, while
// BM_RefreshDeepChain lays out a single line. Tasks have to be added before they are connected,
// because connect addresses them by their index in the vector. Links are recorded as task ids, so
// a copied BenchFlow refers to its own tasks, and the two refresh benchmarks start each iteration
// from such a copy. BM_PropagateFromOneSource reuses one refreshed flow throughout.
struct BenchFlow {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connections;

    // The returned reference points into the vector and holds only until an add makes it grow,
    // which is why both builders reserve 300 tasks first. Each task sits 40 below the one before:
    // the first at y 0, the third at y 80.
    AnalyticsTask& add(const std::string& id, const std::string& type, const std::string& inputData = "") {
        tasks.emplace_back(id, type, "icon", 0xFF000000u, id, Point{0.0, 40.0 * static_cast<double>(tasks.size())});
        tasks.back().inputData = inputData;
        return tasks.back();
    }
    // A link is written in three places that have to agree: the id lists of both tasks and the
    // flow's own connection list. A task's inputs keep the order of the connect calls.
    void connect(std::size_t from, std::size_t to) {
        tasks[from].outputConnections.push_back(tasks[to].id);
        tasks[to].inputConnections.push_back(tasks[from].id);
        connections.emplace_back(tasks[from].id, tasks[to].id, 0xFF000000u);
    }
};

// Types repeat every four fields, so F1, F5 and F9 are Numeric and only such fields carry the 2.
// The first 35 names are shared by all chains and the last five end in the chain number: chain 3
// has F0 to F34, then F35_3 to F39_3.
FieldList sourceFields(int chain) {
    static const char* types[] = {"Character", "Numeric", "Date", "Datetime"};
    FieldList fields;
    for (int f = 0; f < 40; ++f) {
        std::string name = std::string("F").append(std::to_string(f));
        if (f >= 35) name.append("_").append(std::to_string(chain));
        fields.emplace_back(name, types[f % 4], 1, 12,
                            f % 4 == 1 ? std::optional<int>(2) : std::nullopt);
    }
    return fields;
}

// 30 chains of eight tasks from their own source table, then 30 joins of neighbouring chains
// and 30 appends of neighbouring joins: every chain end feeds two joins and every join two
// appends, so the flow is full of diamonds.
BenchFlow makeFlow() {
    BenchFlow flow;
    // 30 chains of 8, 30 joins and 30 appends make exactly 300, so no add moves the tasks and
    // references into the vector stay good.
    flow.tasks.reserve(300);
    constexpr int chains = 30;
    const char* chainKinds[][2] = {{"Sort Data", "F1 DESC"},
                                   {"Extract Data", ""},
                                   {"Running Totals", "fields:F1,F5;break:F0"},
                                   {"Sample", "Random Rows|25|42"},
                                   {"Unique", "F0|all"},
                                   {"Comments", "checked"},
                                   {"Sort Data", "F0"}};
    std::string extractSelection;
    for (int f = 0; f < 40; f += 2) extractSelection.append(f ? ",F" : "F").append(std::to_string(f));
    for (int f = 35; f < 40; ++f) extractSelection += ",F" + std::to_string(f);
    std::vector<std::size_t> chainEnds;
    for (int c = 0; c < chains; ++c) {
        const std::string number = std::to_string(c);
        auto& source = flow.add("S" + number, "Open Table", "table" + number);
        source.outputFieldList = sourceFields(c);
        std::size_t previous = flow.tasks.size() - 1;
        for (std::size_t k = 0; k < std::size(chainKinds); ++k) {
            std::string config = chainKinds[k][1];
            if (std::string(chainKinds[k][0]) == "Extract Data") config = extractSelection;
            flow.add("C" + number + "_" + std::to_string(k), chainKinds[k][0], config);
            flow.connect(previous, flow.tasks.size() - 1);
            previous = flow.tasks.size() - 1;
        }
        // Chain c fills indexes 8c to 8c + 7, so its end is 8c + 7: chain 0 ends at task 7, chain
        // 1 at task 15.
        chainEnds.push_back(previous);
    }
    std::vector<std::size_t> joins;
    for (int c = 0; c < chains; ++c) {
        const auto& left = flow.tasks[chainEnds[c]];
        // The modulo closes the ring: the last join, 29, pairs chain 29 with chain 0.
        const auto& right = flow.tasks[chainEnds[(c + 1) % chains]];
        flow.add(std::string("J").append(std::to_string(c)), "Join Table",
                 "F0|F0|LEFT|" + left.id + "|" + right.id + "||F2,F4,F6,F8");
        // The left chain is connected first, matching the order of the two ids in the join's
        // configuration, such as C0_6 before C1_6 for J0.
        flow.connect(chainEnds[c], flow.tasks.size() - 1);
        flow.connect(chainEnds[(c + 1) % chains], flow.tasks.size() - 1);
        joins.push_back(flow.tasks.size() - 1);
    }
    for (int c = 0; c < chains; ++c) {
        flow.add(std::string("A").append(std::to_string(c)), "Append", "|SOURCETABLE");
        flow.connect(joins[c], flow.tasks.size() - 1);
        flow.connect(joins[(c + 1) % chains], flow.tasks.size() - 1);
    }
    return flow;
}

void BM_RefreshAllTaskFields(benchmark::State& state) {
    const BenchFlow original = makeFlow();
    for (auto _ : state) {
        state.PauseTiming();
        // The refresh gets the tasks as mutable data, so each iteration works on a new copy, made
        // while the clock is paused.
        BenchFlow flow = original;
        state.ResumeTiming();
        FieldPropagationManager::refreshAllTaskFields(flow.tasks, flow.connections);
        benchmark::DoNotOptimize(flow.tasks.back().outputFieldList.size());
    }
    state.counters["tasks"] = static_cast<double>(original.tasks.size());
}
BENCHMARK(BM_RefreshAllTaskFields)->Unit(benchmark::kMillisecond);

// A change at one source: its chain, two joins and three appends below it.
void BM_PropagateFromOneSource(benchmark::State& state) {
    BenchFlow flow = makeFlow();
    FieldPropagationManager::refreshAllTaskFields(flow.tasks, flow.connections);
    for (auto _ : state) {
        // Task 0 is S0. Its chain feeds J0 and J29, which lead to A0, A29 and A28; A29 is reached
        // through both joins.
        FieldPropagationEngine::propagateFieldsToConnectedTasksRespectingModifiers(flow.tasks[0], flow.tasks,
                                                                                   flow.connections);
    }
}
BENCHMARK(BM_PropagateFromOneSource)->Unit(benchmark::kMillisecond);

// One chain of 300 tasks: a walk that reaches every task.
void BM_RefreshDeepChain(benchmark::State& state) {
    BenchFlow original;
    original.tasks.reserve(300);
    original.add("S", "Open Table", "t").outputFieldList = sourceFields(0);
    for (int i = 1; i < 300; ++i) {
        original.add(std::string("T").append(std::to_string(i)), i % 2 ? "Sort Data" : "Sample",
                     i % 2 ? "F0" : "Random Rows|10|1");
        original.connect(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        BenchFlow flow = original;
        state.ResumeTiming();
        FieldPropagationManager::refreshAllTaskFields(flow.tasks, flow.connections);
        benchmark::DoNotOptimize(flow.tasks.back().outputFieldList.size());
    }
}
BENCHMARK(BM_RefreshDeepChain)->Unit(benchmark::kMillisecond);

}  // namespace
