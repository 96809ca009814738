// Writing decoded ACL records into a project table (FH_ACL_BENCH_RECORDS, default 200,000, five
// fields: text, real, integer, date-time, logical): our writer over DuckDB's appender against
// statements of 250-row INSERT ... VALUES with literals, side by side in one process. The ratio is
// ours / the statements'.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "bench_files.h"
#include "bench_ratios.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/interchange/acl_import_columns.h"
#include "core/interchange/acl_record_appender.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_utils/sql_utils.h"

namespace {

using namespace fernhollow;
namespace fs = std::filesystem;

// Column layout shared by the CREATE TABLE, the appender and the INSERT text. Each start is the
// previous start plus its length (1 + 20 = 21, 21 + 12 = 33, and so on), and the names must match
// the entries made in records().
const std::vector<AclField>& fields() {
    static const std::vector<AclField> list{AclField("Vendor", "Character", 1, 20), AclField("Amount", "Numeric", 21, 12, 2),
                                            AclField("Count", "Numeric", 33, 6), AclField("Posted", "Datetime", 39, 10),
                                            AclField("Active", "Logical", 49, 1)};
    return list;
}

// Built once, on the first call, and kept for later repetitions. Both benchmarks call it before
// their timed loop, so making the records is not timed.
const std::vector<AclDataRecord>& records() {
    static const std::vector<AclDataRecord> list = [] {
        const long n = bench_files::sizeFromEnvironment("FH_ACL_BENCH_RECORDS", 200000);
        std::vector<AclDataRecord> out;
        out.reserve(static_cast<size_t>(n));
        for (long i = 0; i < n; ++i) {
            // Record 7 is "Vendor 7's", 0.07, 7, 8 August 2024 and "T". The apostrophe in every
            // seventh name makes the INSERT side escape quotes, and days stop at 28 so that the
            // date exists in every month.
            out.emplace_back(std::vector<AclDataRecord::Entry>{
                {"Vendor", std::string("Vendor ") + std::to_string(i % 5003) + (i % 7 == 0 ? "'s" : "")},
                {"Amount", static_cast<double>(i % 100000) / 100.0},
                {"Count", static_cast<int64_t>(i % 1000)},
                {"Posted", AclDateTime{2024, static_cast<unsigned>(i % 12) + 1, static_cast<unsigned>(i % 28) + 1}},
                {"Active", std::string(i % 2 ? "T" : "F")}});
        }
        return out;
    }();
    return list;
}

// The literal of one value as a 250-row INSERT writes it.
std::string literal(const AclDataValue* value) {
    // A field absent from the record (null pointer) and one present without a value both become
    // NULL, so the row keeps its column count.
    if (value == nullptr || std::holds_alternative<std::monostate>(*value)) return "NULL";
    if (const auto* i = std::get_if<int64_t>(value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(value)) return sqlDecimalLiteral(*d);
    if (const auto* t = std::get_if<AclDateTime>(value)) {
        char buffer[40];
        // Integer division cuts microseconds down to milliseconds: 1999 gives .001.
        std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02u.%03u", static_cast<long long>(t->year),
                      t->month, t->day, t->hour, t->minute, t->second, t->microsecond / 1000);
        return std::string("TIMESTAMP ") + duckDbSqlStringLiteral(buffer);
    }
    return duckDbSqlStringLiteral(std::get<std::string>(*value));
}

// One project file for the life of a benchmark. The constructor removes what an earlier run left,
// so that openProject starts without old tables.
struct Project {
    Project() : path(fs::temp_directory_path() / "fernhollow_acl_bench.qxj") {
        fs::remove(path);
        manager.openProject(path.string());
    }
    // The project is closed before its file is removed.
    ~Project() {
        manager.closeProject(true);
        fs::remove(path);
    }
    // Called at the start of each pass so that it fills an empty table. It lies inside the timed
    // loop on both sides, which therefore bear the same cost.
    void create() {
        manager.execute("DROP TABLE IF EXISTS main.t");
        manager.execute("CREATE TABLE main.t (" + aclImportColumnDefinitions(fields()) + ")");
    }
    fs::path path;
    DuckDbManager manager;
};

void BM_AclAppender(benchmark::State& state) {
    Project project;
    const auto& rows = records();
    for (auto _ : state) {
        project.create();
        // One transaction around the whole load, as on the INSERT side, so that both pay for a
        // single commit.
        project.manager.execute("BEGIN TRANSACTION");
        ImportFromQxjHelper::bulkInsertAclRecords(nullptr, project.manager, fields(), rows, "t");
        project.manager.execute("COMMIT");
    }
    state.counters["records"] = static_cast<double>(rows.size());
}

// Building the SQL text is timed along with running it, since turning values into literals is part
// of what this way of writing costs.
void BM_AclInsertStatements(benchmark::State& state) {
    Project project;
    const auto& rows = records();
    for (auto _ : state) {
        project.create();
        project.manager.execute("BEGIN TRANSACTION");
        // 200,000 records make 800 statements; the std::min below lets the last one be shorter
        // when the count is no multiple of 250.
        for (size_t start = 0; start < rows.size(); start += 250) {
            std::string sql = "INSERT INTO main.t VALUES ";
            for (size_t r = start; r < std::min(rows.size(), start + 250); ++r) {
                sql += r == start ? "(" : ", (";
                // VALUES are matched to columns by position, so the values are looked up by name
                // in the order of fields(), the list the table was created from.
                for (size_t f = 0; f < fields().size(); ++f)
                    sql += (f ? ", " : "") + literal(rows[r].find(fields()[f].name));
                sql += ")";
            }
            project.manager.execute(sql);
        }
        project.manager.execute("COMMIT");
    }
}

BENCHMARK(BM_AclAppender)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_AclInsertStatements)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    return bench_ratios::run(argc, argv, {{"BM_AclAppender", "BM_AclInsertStatements", 0.5}});
}
