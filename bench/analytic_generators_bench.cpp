// Generated analytic SQL against hand-written DuckDB queries for the same result, side by side,
// on 10,000,000 synthetic ledger rows; fuzzy duplicates on 100,000 and 1,000,000 vendor names.
// Run: build/<type>/bench/analytic_generators_bench
#include <benchmark/benchmark.h>
#include <duckdb.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/sql_generator_registry.h"
#include "bench_files.h"
#include "bench_ratios.h"

namespace {

using namespace fernhollow;

class BenchDb {
public:
    BenchDb() {
        duckdb_open(nullptr, &db_);
        duckdb_connect(db_, &con_);
    }
    void ensureLedger() {
        if (ledgerReady_) return;
        ledgerReady_ = true;
        run("CREATE TABLE ledger AS SELECT i AS Id, "
            "((hash(i) % 10000000) / 100.0)::DOUBLE * pow(10, (hash(i * 7) % 5)::INT - 2) AS Amount, "
            "'R' || (i % 50) AS Region, 'K' || (hash(i * 3) % 4000000) AS DocNo FROM range(10000000) t(i);");
    }
    void run(const std::string& sql) {
        duckdb_result result;
        query(sql, result);
        duckdb_destroy_result(&result);
    }
    // The first value of a query giving one BOOLEAN.
    bool holds(const std::string& sql) {
        duckdb_result result;
        query(sql, result);
        const bool value = duckdb_row_count(&result) == 1 && duckdb_value_boolean(&result, 0, 0);
        duckdb_destroy_result(&result);
        return value;
    }
    static BenchDb& instance() {
        static BenchDb db;
        return db;
    }

private:
    void query(const std::string& sql, duckdb_result& result) {
        if (duckdb_query(con_, sql.c_str(), &result) == DuckDBError) {
            std::string error = duckdb_result_error(&result);
            duckdb_destroy_result(&result);
            throw std::runtime_error(error);
        }
    }
    duckdb_database db_ = nullptr;
    duckdb_connection con_ = nullptr;
    bool ledgerReady_ = false;
};

std::string generated(TaskType type, const std::string& inputData, const std::string& table = "ledger") {
    TaskModelList tasks;
    tasks.emplace_back("src", "Task001", TaskType::openTable, std::vector<TaskConnectionModel>{TaskConnectionModel("t")},
                       table, Point{}, "");
    tasks.emplace_back("t", "Task002", type, std::vector<TaskConnectionModel>{}, inputData, Point{}, "");
    GenerationContext context{tasks[1], &tasks[0], tasks, "medium"};
    return sqlGeneratorFor(type).generate(context);
}

void runLoop(benchmark::State& state, const std::string& sql) {
    BenchDb& db = BenchDb::instance();
    db.ensureLedger();
    for (auto _ : state) db.run(sql);
}

void BM_BenfordGenerated(benchmark::State& s) {
    runLoop(s, generated(TaskType::benfordAnalysis, "Amount|" + std::to_string(s.range(0))));
}
// The first n digits by log10 alone, with the exact-power correction on the digit groups (no
// rounding to the shortest decimal form, no trailing-zero rule): a lower bound rather than the same
// figures, since on the ledger it puts a few hundred values in other groups (values such as 0.07,
// whose double lies just below the decimal, or 7 with its one significant digit at two digits).
std::string benfordHandWritten(int digits) {
    const std::string low = std::to_string(static_cast<int>(std::pow(10, digits - 1)));
    const std::string high = std::to_string(static_cast<int>(std::pow(10, digits)));
    return "CREATE OR REPLACE TABLE h AS WITH c0 AS (SELECT CAST(FLOOR(v / POW(10.0, FLOOR(LOG10(v)) - " +
           std::to_string(digits - 1) + ")) AS INTEGER) AS d0, COUNT(*) AS n FROM (SELECT TRY_CAST(Amount AS "
           "DOUBLE) v FROM ledger) WHERE v > 0 AND isfinite(v) GROUP BY 1), c AS (SELECT CASE WHEN d0 >= " +
           high + " THEN d0 // 10 WHEN d0 < " + low + " THEN d0 * 10 ELSE d0 END AS digit, SUM(n) AS n FROM c0 "
           "GROUP BY 1), t AS (SELECT SUM(n)::DOUBLE AS total FROM c) SELECT d.digit, COALESCE(c.n, 0) AS "
           "actual_count, ROUND(LOG10(1.0 + 1.0 / d.digit) * 100.0, 4) AS ep, t.total FROM (SELECT "
           "range::INTEGER AS digit FROM range(" + low + ", " + high + ")) d LEFT JOIN c USING (digit) "
           "CROSS JOIN t ORDER BY 1;";
}
void BM_BenfordHandWritten(benchmark::State& s) { runLoop(s, benfordHandWritten(static_cast<int>(s.range(0)))); }
void BM_StatisticsGenerated(benchmark::State& s) { runLoop(s, generated(TaskType::statistics, "Amount")); }
// The moments in one read; the median from one histogram with a running count. The figures are the
// generated query's: the middle values halved before they are added, and the mode the first value
// read whose frequency is the top one (any value when every value is seen once), taken in the
// moments' read.
const char* const statisticsHandWritten =
    "CREATE OR REPLACE TABLE h AS WITH g AS (SELECT Amount AS v, COUNT(*) AS n FROM ledger WHERE Amount IS NOT NULL "
    "GROUP BY 1), r AS (SELECT v, n, SUM(n) OVER (ORDER BY v ROWS UNBOUNDED PRECEDING) AS c FROM g), t AS (SELECT "
    "MAX(c) AS total, MAX(n) AS top FROM r) SELECT * FROM (SELECT COUNT(*) AS record_count, MIN(Amount) AS min_value, "
    "MAX(Amount) AS max_value, AVG(Amount) AS avg_value, SUM(Amount) AS sum_value, STDDEV(Amount) AS stddev_value, "
    "VARIANCE(Amount) AS variance_value, first(Amount) FILTER (WHERE Amount IN (SELECT v FROM r, t WHERE n = top AND "
    "top > 1) OR (Amount IS NOT NULL AND (SELECT top FROM t) = 1)) AS mode_value FROM ledger), (SELECT MIN(v) FILTER "
    "(WHERE c > (total - 1) // 2) * 0.5 + MIN(v) FILTER (WHERE c > total // 2) * 0.5 AS median_value FROM r, t);";
// Whether the generated table Task002 and the reference's h hold the same figures for `column`: the
// sums of DOUBLEs to their last digits (the order threads add them in varies), the modes by their
// frequency (threads may give any of the tied values).
std::string sameStatisticsQuery(const std::string& column) {
    std::string sql = "SELECT bool_and(a = b OR abs(a - b) <= 1e-9 * abs(b)) FROM (";
    const char* const columns[] = {"record_count", "min_value", "max_value", "avg_value", "sum_value",
                                   "median_value", "stddev_value", "variance_value"};
    for (const char* name : columns) {
        sql += std::string(name == columns[0] ? "" : " UNION ALL ") + "SELECT (SELECT " + name +
               "::DOUBLE FROM Task002) AS a, (SELECT " + name + "::DOUBLE FROM h) AS b";
    }
    for (const char* table : {"Task002", "h"}) {
        sql += std::string(" UNION ALL SELECT (SELECT COUNT(*) FROM ledger WHERE ") + column +
               " = (SELECT mode_value FROM " + table + "))::DOUBLE, (SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM "
               "ledger GROUP BY " + column + "))::DOUBLE";
    }
    return sql + ")";
}
// Both queries in pairs, taking turns at going first, after one untimed run of each (the caller's):
// the first query of a process to build a large hash table also pays for fresh memory, and the
// machine's load changes.
void timeInPairs(benchmark::State& state, BenchDb& db, const std::string& ours, const std::string& theirs) {
    bench_files::Spent oursTotal;
    bench_files::Spent handTotal;
    double worstPair = 0;
    long turn = 0;
    for (auto _ : state) {
        const double oursBefore = oursTotal.wallSeconds;
        const double handBefore = handTotal.wallSeconds;
        bench_files::spendInTurn(
            turn++, [&] { db.run(ours); }, oursTotal, [&] { db.run(theirs); }, handTotal);
        worstPair = std::max(worstPair, (oursTotal.wallSeconds - oursBefore) / (handTotal.wallSeconds - handBefore));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["generated_s"] = oursTotal.wallSeconds / n;
    state.counters["hand_written_s"] = handTotal.wallSeconds / n;
    state.counters["ratio"] = oursTotal.wallSeconds / handTotal.wallSeconds;
    // The processor time of every thread follows the machine's other load less than the clock does.
    state.counters["cpu_ratio"] = oursTotal.cpuSeconds / handTotal.cpuSeconds;
    // The aim holds for every run, not only on the whole.
    state.counters["worst_pair"] = worstPair;
}
void BM_StatisticsHandWritten(benchmark::State& s) { runLoop(s, statisticsHandWritten); }
// Statistics in pairs over Amount (a few values repeated) and Id (every value once, all tied for the mode).
void BM_StatisticsInPairs(benchmark::State& state) {
    BenchDb& db = BenchDb::instance();
    db.ensureLedger();
    const std::string column = state.range(0) == 0 ? "Amount" : "Id";
    const std::string ours = generated(TaskType::statistics, column);
    std::string theirs = statisticsHandWritten;
    for (size_t at = theirs.find("Amount"); at != std::string::npos; at = theirs.find("Amount", at + column.size()))
        theirs.replace(at, 6, column);
    db.run(ours);
    db.run(theirs);
    if (!db.holds(sameStatisticsQuery(column))) {
        state.SkipWithError("the generated and hand-written figures differ");
        return;
    }
    timeInPairs(state, db, ours, theirs);
}
// Benford's generated query and the hand-written lower bound in pairs, as the Statistics pairs are.
void BM_BenfordInPairs(benchmark::State& state) {
    BenchDb& db = BenchDb::instance();
    db.ensureLedger();
    const int digits = static_cast<int>(state.range(0));
    const std::string ours = generated(TaskType::benfordAnalysis, "Amount|" + std::to_string(digits));
    const std::string theirs = benfordHandWritten(digits);
    db.run(ours);
    db.run(theirs);
    timeInPairs(state, db, ours, theirs);
}
// What the generator did before: DuckDB's MEDIAN and MODE over every row.
void BM_StatisticsMedianModeOverAllRows(benchmark::State& s) {
    runLoop(s, "CREATE OR REPLACE TABLE h AS SELECT COUNT(*), MIN(Amount), MAX(Amount), AVG(Amount), SUM(Amount), "
               "MEDIAN(Amount), MODE(Amount), STDDEV(Amount), VARIANCE(Amount) FROM ledger;");
}
void BM_SummarizeGenerated(benchmark::State& s) { runLoop(s, generated(TaskType::summarize, "Region|Amount||1")); }
void BM_SummarizeHandWritten(benchmark::State& s) {
    runLoop(s, "CREATE OR REPLACE TABLE h AS SELECT Region, SUM(Amount) AS Amount, COUNT(*) AS \"COUNT\" FROM ledger "
               "GROUP BY Region ORDER BY Region;");
}
void BM_DuplicatesExactGenerated(benchmark::State& s) {
    runLoop(s, generated(TaskType::duplicates,
                         "DocNo|Id|DR|{\"rules\":[{\"field\":\"DocNo\",\"compareType\":\"exact\"}],"
                         "\"includeFieldMatchScores\":false}"));
}
void BM_DuplicatesExactHandWritten(benchmark::State& s) {
    runLoop(s, "CREATE OR REPLACE TABLE h AS SELECT DENSE_RANK() OVER (ORDER BY DocNo) AS DuplicateGroup, 100.0 AS "
               "MatchScore, DocNo, Id FROM ledger QUALIFY COUNT(*) OVER (PARTITION BY DocNo) > 1 ORDER BY "
               "DuplicateGroup, DocNo;");
}

// Vendor names in families of spelling variants, led by a four-letter family code, so that each
// four-character block holds about one family (fixed block size) whatever the row count.
void BM_FuzzyDuplicates(benchmark::State& state) {
    BenchDb& db = BenchDb::instance();
    const std::string table = "vendors_" + std::to_string(state.range(0));
    const std::string family =
        "(chr((65 + (i // 4) % 26)::INTEGER) || chr((65 + (i // 104) % 26)::INTEGER) || "
        "chr((65 + (i // 2704) % 26)::INTEGER) || chr((65 + (i // 70304) % 26)::INTEGER) || 'x')";
    db.run("CREATE TABLE IF NOT EXISTS " + table + " AS SELECT i AS Id, CASE i % 4 WHEN 0 THEN " + family +
           " || ' Trading' WHEN 1 THEN " + family + " || '  Trading Ltd' WHEN 2 THEN " + family +
           " || ' Tradng' ELSE md5(CAST(i AS VARCHAR))[1:6] || ' Supplies' END AS Name FROM range(" +
           std::to_string(state.range(0)) + ") t(i);");
    const std::string sql = generated(
        TaskType::duplicates,
        "Name|Id|DR|{\"rules\":[{\"field\":\"Name\",\"compareType\":\"fuzzy\",\"fuzzy\":{\"minMatchPercent\":90,"
        "\"ignoreCompanySuffixes\":true}}],\"includeFieldMatchScores\":false}",
        table);
    for (auto _ : state) db.run(sql);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_BenfordGenerated)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BenfordHandWritten)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BenfordInPairs)->DenseRange(1, 3)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_StatisticsGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatisticsInPairs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_StatisticsMedianModeOverAllRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SummarizeGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummarizeHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicatesExactGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuplicatesExactHandWritten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FuzzyDuplicates)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return bench_ratios::run(argc, argv,
                             {{"BM_StatisticsInPairs/0", "", 1.1},
                              {"BM_StatisticsInPairs/1", "", 1.1},
                              {"BM_BenfordInPairs/1", "", 1.2},
                              {"BM_BenfordInPairs/2", "", 1.2},
                              {"BM_BenfordInPairs/3", "", 1.2},
                              {"BM_BenfordGenerated/1", "BM_BenfordHandWritten/1", 1.2},
                              {"BM_BenfordGenerated/2", "BM_BenfordHandWritten/2", 1.2},
                              {"BM_BenfordGenerated/3", "BM_BenfordHandWritten/3", 1.2}});
}
