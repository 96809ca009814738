#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_sql_functions.h"
#include "core/records/db_value.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

struct TextAndDecimalsCase {
    const char* text;  // nullptr: NULL
    int decimals;
    const char* answer;
};

// `function` over the cases, over more rows than one vector holds, so every row of a chunk is answered.
void expectAnswers(const std::string& function, const std::vector<TextAndDecimalsCase>& cases) {
    testing::TempDir dir;
    DuckDbManager manager;
    manager.openProject((dir / "p.qxj").string());
    std::string values;
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const TextAndDecimalsCase& c = cases[k];
        values.append(k ? ", (" : "(").append(std::to_string(k)).append(", ");
        if (c.text) {
            values.append("'").append(c.text).append("'");
        } else {
            values.append("NULL::VARCHAR");
        }
        values.append(", ").append(std::to_string(c.decimals)).append(")");
    }
    const DbRows rows = manager.query("SELECT " + function + "(t, d)::VARCHAR FROM (VALUES " + values +
                                      ") v(k, t, d), range(3000) r ORDER BY r.range, k");
    ASSERT_EQ(rows.size(), cases.size() * 3000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TextAndDecimalsCase& c = cases[i % cases.size()];
        const DbValue value = rows[i].value(0);
        ASSERT_EQ(isNull(value) ? std::string("NULL") : dbValueText(value), c.answer)
            << (c.text ? c.text : "NULL") << " with " << c.decimals << " decimals, row " << i;
    }
    // What is said kept is: the cast to the column's decimals is the text's exact value.
    for (const TextAndDecimalsCase& c : cases) {
        if (std::string(c.answer) != "true" || function != kNumberKeptSqlFunction) continue;
        const std::string text = std::string("'") + c.text + "'";
        const DbRows same = manager.query("SELECT TRY_CAST(" + text + " AS DECIMAL(18, " + std::to_string(c.decimals) +
                                          ")) = TRY_CAST(" + text + " AS DECIMAL(38, 18)) IS TRUE");
        EXPECT_EQ(dbValueText(same[0].value(0)), "true") << c.text;
    }
    manager.closeProject();
}

// The test a CSV import asks of every number it casts: could the cast to this many decimals round it?
TEST(FernhollowSqlFunctions, MayRoundSaysWhenACastCouldRoundTheText) {
    expectAnswers(kMayRoundSqlFunction,
                  {
                      {"7.50", 2, "false"},  {"7.505", 2, "true"},  {"12", 0, "false"},   {"12.", 0, "false"},
                      {"12.0", 0, "true"},   {"-0.125", 2, "true"}, {"1e3", 2, "true"},   {"1E-3", 8, "true"},
                      {".5", 1, "false"},    {"", 2, "false"},      {"1.2.3", 2, "true"}, {"caf\u00e9.12", 2, "false"},
                      {"123456789012.123456789", 8, "true"},        {nullptr, 2, "NULL"},
                  });
}

// The import's first look at a number the reader would type: plainly kept as written, or to be
// tested (a blank, a sign, a leading zero, too many digits, a point without decimals...).
TEST(FernhollowSqlFunctions, NumberKeptSaysWhenTheCastKeepsThePlainText) {
    expectAnswers(kNumberKeptSqlFunction,
                  {
                      {"7.50", 2, "true"},   {"7.505", 2, "false"}, {"-12", 0, "true"},    {"12.", 0, "false"},
                      {"12.5", 0, "false"},  {"0", 0, "true"},      {"-0.5", 2, "true"},   {"0.25", 2, "true"},
                      {"007", 0, "false"},   {"01.5", 2, "false"},  {"1e3", 2, "false"},   {"+5", 0, "false"},
                      {" 5", 0, "false"},    {"", 2, "false"},      {"-", 0, "false"},     {".5", 2, "false"},
                      {"1,234", 0, "false"}, {"n/a", 2, "false"},   {"12.3.4", 2, "false"},
                      {"123456789012345678", 0, "true"},            {"1234567890123456789", 0, "false"},
                      {"1234567890123456.78", 2, "true"},           {"12345678901234567.8", 2, "false"},
                      {nullptr, 2, "NULL"},
                  });
}

}  // namespace
}  // namespace fernhollow
