// The Define Field formula check answers while the user types: one probe over a 100-column
// input, in memory (ACL mode) and in an open project (the own mode), and a probe abandoned by a
// newer keystroke.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/duckdb/duckdb_manager.h"
#include "core/task_editors/define_field_formula_check.h"

namespace {

using fernhollow::AclField;
using fernhollow::DefineFieldFormulaCheck;
using fernhollow::DuckDbManager;

fernhollow::FieldList hundredColumns() {
    fernhollow::FieldList fields;
    for (int i = 0; i < 100; ++i) {
        const char* type = i % 3 == 0 ? "Numeric" : i % 3 == 1 ? "Character" : "Date";
        fields.emplace_back("Col" + std::to_string(i), type, 1, 10, i % 3 == 0 ? 2 : 0);
    }
    return fields;
}

DefineFieldFormulaCheck::Input input(std::optional<std::string> path) {
    return {{{"Col3 > 100", "'high'"}, {"Col6 > 10", "'mid'"}},
            std::move(path),
            "upper(Col1) || ' ' || CAST(Col0 * 1.08 AS VARCHAR) || {{vLabel}}",
            hundredColumns(),
            true,
            {{"vLabel", "vLabel.Task001", "Task001", "Task001", "variable_value", "Text"}}};
}

void BM_FormulaCheckInMemory(benchmark::State& state) {
    DuckDbManager manager;
    const auto in = input(std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(DefineFieldFormulaCheck::check(in, manager));
}
BENCHMARK(BM_FormulaCheckInMemory)->Unit(benchmark::kMillisecond);

void BM_FormulaCheckInProject(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "fernhollow_formula_check_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "bench.qxj").string();
    DuckDbManager manager;
    manager.openProject(path);
    manager.execute("SET VARIABLE vOther = 'x'");
    auto in = input(path);
    in.formula += " || {{vOther}}";  // one session variable looked up per probe
    for (auto _ : state) benchmark::DoNotOptimize(DefineFieldFormulaCheck::check(in, manager));
    manager.closeProject();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FormulaCheckInProject)->Unit(benchmark::kMillisecond);

// A probe whose keystroke was overtaken answers at once.
void BM_FormulaCheckAbandoned(benchmark::State& state) {
    DuckDbManager manager;
    const auto in = input(std::nullopt);
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    for (auto _ : state) benchmark::DoNotOptimize(DefineFieldFormulaCheck::check(in, manager, cancel));
}
BENCHMARK(BM_FormulaCheckAbandoned)->Unit(benchmark::kMicrosecond);

}  // namespace
