#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_sql_functions.h"
#include "core/records/db_value.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

// The test a CSV import asks of every number it casts: could the cast to this many decimals round it?
TEST(FernhollowSqlFunctions, MayRoundSaysWhenACastCouldRoundTheText) {
    struct Case {
        const char* text;  // nullptr: NULL
        int decimals;
        const char* answer;
    };
    const std::vector<Case> cases = {
        {"7.50", 2, "false"},  {"7.505", 2, "true"},  {"12", 0, "false"},   {"12.", 0, "false"},
        {"12.0", 0, "true"},   {"-0.125", 2, "true"}, {"1e3", 2, "true"},   {"1E-3", 8, "true"},
        {".5", 1, "false"},    {"", 2, "false"},      {"1.2.3", 2, "true"}, {"caf\u00e9.12", 2, "false"},
        {"123456789012.123456789", 8, "true"},        {nullptr, 2, "NULL"},
    };
    testing::TempDir dir;
    DuckDbManager manager;
    manager.openProject((dir / "p.qxj").string());
    std::string values;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        values.append(k ? ", (" : "(").append(std::to_string(k)).append(", ");
        if (c.text) {
            values.append("'").append(c.text).append("'");
        } else {
            values.append("NULL::VARCHAR");
        }
        values.append(", ").append(std::to_string(c.decimals)).append(")");
    }
    // Over more rows than one vector holds, so every row of a chunk is answered.
    const DbRows rows = manager.query("SELECT " + std::string(kMayRoundSqlFunction) +
                                      "(t, d)::VARCHAR FROM (VALUES " + values + ") v(k, t, d), range(3000) r ORDER BY r.range, k");
    ASSERT_EQ(rows.size(), cases.size() * 3000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i % cases.size()];
        const DbValue value = rows[i].value(0);
        ASSERT_EQ(isNull(value) ? std::string("NULL") : dbValueText(value), c.answer)
            << (c.text ? c.text : "NULL") << " with " << c.decimals << " decimals, row " << i;
    }
    manager.closeProject();
}

}  // namespace
}  // namespace fernhollow
