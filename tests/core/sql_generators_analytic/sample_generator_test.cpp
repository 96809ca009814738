/*
 * Checks the SQL text that buildSampleSql writes for random, systematic and monetary unit
 * sampling, and runs part of it on an in-test DuckDB database. Each config string goes through
 * sampleSql, which fixes the table names, so a test that runs the SQL must first create ledger and
 * then reads sample_out. Seeded monetary unit picks are compared with referencePicks, a separate
 * C++ calculation that must use the same start fraction and the same row order as the SQL.
 */
#include "core/sql_generators/sample_sql.h"

#include "analytic_test_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::TextRows;

// The table names set here are repeated as literals in the tests' fixtures and queries, so a
// change to either must be made there too.
std::string sampleSql(const std::string& config, bool high = false) {
    SampleSqlRequest request;
    request.taskName = "Task002";
    request.outputTable = "sample_out";
    request.inputTable = "ledger";
    request.inputData = config;
    request.highDetail = high;
    return buildSampleSql(request);
}

// The size check must come first: with a tail longer than the text the unsigned subtraction would
// wrap and compare would throw std::out_of_range. An empty tail matches every text.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(SampleSql, InvalidConfigurationsWriteOnlyTheirMessage) {
    struct Case {
        std::string config;
        std::string only;
    };
    // Config fields are separated by '|', and an empty field is reported differently from a bad
    // one: "Random Rows|0|" asks for a positive integer, while "Random Rows||" says the count
    // cannot be empty.
    const Case cases[] = {
        {"Random Rows|0|", "-- Invalid row_count: use a positive integer\n"},
        {"Random Rows||", "-- Invalid row_count: cannot be empty\n"},
        {"Systematic Sample|0|10|", "-- Invalid systematic sample: start_row must be a positive integer\n"},
        {"Systematic Sample|1||", "-- Invalid systematic sample: start_row and interval are required\n"},
        {"Systematic Sample|1|-2|", "-- Invalid systematic sample: interval must be a positive integer\n"},
        {"Monetary Unit Sample||5|", "-- Monetary Unit Sample: missing amount column name\n"},
        {"Monetary Unit Sample|Amount||", "-- Monetary Unit Sample: sample_n is required\n"},
        {"Monetary Unit Sample|Amount|0|", "-- Monetary Unit Sample: sample_n must be a positive integer\n"},
        {"Monetary Unit Sample|Amount|5|abc",
         "-- Monetary Unit Sample: seed must be empty, a valid integer, or a {{variable}}\n"},
        {"Cell", "-- Random Percent sampling has been removed.\n"
                 "-- Re-open this task and pick Random Rows, Systematic, or Monetary Unit.\n"},
        {"Stratified|1", "-- Unknown or unsupported sampling mode: Stratified\n"},
    };
    // Full equality, not a search, shows that a rejected config yields its message and no
    // statement at all.
    for (const auto& c : cases) EXPECT_EQ(sampleSql(c.config), c.only) << c.config;
}

TEST(SampleSql, RandomRowsTermsAndSeeds) {
    struct Case {
        std::string config;
        std::string tail;
    };
    // An empty config falls back to 100 rows. A lone {{vN}} stays bare while the expression 10+5
    // gains parentheses. The long "Random" form carries its count and seed in the seventh and
    // eighth fields, so a to e must be ignored.
    const Case cases[] = {
        {"", "USING SAMPLE reservoir(100 ROWS);\n"},
        {"Random Rows|25|42", "USING SAMPLE reservoir(25 ROWS) REPEATABLE (42);\n"},
        {"Random Rows|{{vN}}|", "USING SAMPLE reservoir({{vN}} ROWS);\n"},
        {"Random Rows|10+5|", "USING SAMPLE reservoir((10+5) ROWS);\n"},
        {"Random|a|b|c|d|e|7|3", "USING SAMPLE reservoir(7 ROWS) REPEATABLE (3);\n"},
    };
    for (const auto& c : cases) EXPECT_TRUE(endsWith(sampleSql(c.config), c.tail)) << c.config << "\n" << sampleSql(c.config);

    AnalyticTestDb db;
    db.run("CREATE TABLE ledger AS SELECT i AS id FROM range(1000) r(i);");
    db.run(sampleSql("Random Rows|25|42"));
    // The ids in ledger are unique, so 25 rows with 25 distinct ids means an exact count drawn
    // without replacement.
    EXPECT_EQ(db.rows("SELECT COUNT(*), COUNT(DISTINCT id) FROM sample_out"), (TextRows{{"25", "25"}}));
}

TEST(SampleSql, SystematicSampleTakesEveryKthRowFromTheStart) {
    AnalyticTestDb db;
    // Stored order differs from id order so that the ordering field visibly matters.
    db.run("CREATE TABLE ledger AS SELECT (i * 7) % 30 + 1 AS id FROM range(30) r(i);");
    // Ordered by id, start 3 and interval 10 take positions 3, 13 and 23, which are also the id
    // values because the ids are a permutation of 1 to 30.
    db.run(sampleSql("Systematic Sample|3|10|id", true));
    EXPECT_EQ(db.rows("SELECT id FROM sample_out ORDER BY id"), (TextRows{{"3"}, {"13"}, {"23"}}));
    // Without ordering fields the stored row order numbers the rows: rows 3, 13 and 23 as stored.
    db.run(sampleSql("Fixed Interval||10|3"));
    // The "Fixed Interval" config gives the interval before the start. Stored row 3 has i = 2 and
    // id 2 * 7 % 30 + 1 = 15, row 13 has id 25 and row 23 has id 5. The result also depends on
    // this run replacing the sample_out left by the first one.
    EXPECT_EQ(db.rows("SELECT id FROM sample_out ORDER BY id"), (TextRows{{"5"}, {"15"}, {"25"}}));
}

// Reference monetary unit selection over the eligible amounts in stored order.
std::vector<long> referencePicks(const std::vector<double>& amounts, long n, double fraction) {
    // Only positive amounts count towards the total, so the interval is the eligible sum divided
    // by n, which must be positive. If nothing is eligible the interval is 0, but the loop below
    // then never reaches a division.
    double total = 0;
    for (double a : amounts) if (a > 0) total += a;
    std::vector<long> picks;
    double interval = total / n;
    double start = fraction * interval;
    double cumulative = 0;
    for (double a : amounts) {
        if (!(a > 0)) {
            // A zero entry keeps the result aligned with the input, since the caller uses the
            // index as the row id.
            picks.push_back(0);
            continue;
        }
        double lo = cumulative;
        cumulative += a;
        // Counts the selection points start + k * interval that fall after lo and up to
        // cumulative. With amounts 10, 500, 90, n = 6 and start 50, the interval is 100 and the
        // picks are 0, 5 and 1. Neighbouring rows share a floor term, so the picks add up to n for
        // any fraction from 0 up to but not including 1.
        picks.push_back(static_cast<long>(std::floor((cumulative - start) / interval)) -
                        static_cast<long>(std::floor((lo - start) / interval)));
    }
    return picks;
}

TEST(SampleSql, SeededMonetaryUnitSampleIsRepeatableAndFollowsStoredOrder) {
    AnalyticTestDb db;
    // Large enough for a parallel scan; amounts in cents so that running sums are exact.
    db.run("CREATE TABLE ledger AS SELECT i AS id, "
           "CASE WHEN i % 17 = 0 THEN NULL WHEN i % 13 = 0 THEN -5.0 WHEN i % 11 = 0 THEN 0.0 "
           "ELSE ((i * 7919) % 100000) / 100.0 END AS Amount FROM range(300000) r(i);");
    const std::string sql = sampleSql("Monetary Unit Sample|Amount|40|7", true);
    EXPECT_NE(sql.find("-- Random interval start S is derived from seed (repeatable).\n"), std::string::npos);
    db.run(sql);
    const std::string query = "SELECT id, _mus_picks FROM sample_out ORDER BY id";
    TextRows first = db.rows(query);
    // A running sum taken in scan order could change between parallel runs, so the same SQL is
    // repeated and must give identical picks.
    for (int run = 0; run < 3; ++run) {
        db.run(sql);
        EXPECT_EQ(db.rows(query), first) << "run " << run;
    }

    // This must stay the same expression as the one in the generated SQL, including the hash of
    // the seed as text. The modulus keeps the fraction below 1.
    double fraction = std::stod(
        db.rows("SELECT ((abs(hash(CAST('7' AS VARCHAR))) % 999983)::DOUBLE / 999983.0)")[0][0]);
    std::vector<double> amounts;
    // COALESCE is needed because std::stod cannot parse a NULL shown as text, and 0 is ineligible
    // in the reference just as NULL is. Ordering by rowid gives the stored order that the running
    // sum follows.
    for (const auto& row : db.rows("SELECT COALESCE(Amount, 0) FROM ledger ORDER BY rowid")) {
        amounts.push_back(std::stod(row[0]));
    }
    std::vector<long> picks = referencePicks(amounts, 40, fraction);
    TextRows expected;
    long totalPicks = 0;
    for (size_t i = 0; i < picks.size(); ++i) {
        // The ids start at 0 in stored order, so the index i is also the id of the row.
        if (picks[i] > 0) expected.push_back({std::to_string(i), std::to_string(picks[i])});
        totalPicks += picks[i];
    }
    EXPECT_EQ(totalPicks, 40);
    EXPECT_EQ(first, expected);
    // Every input column stays, with _mus_picks last and no helper column.
    EXPECT_EQ(db.columns("SELECT * FROM sample_out"), (std::vector<std::string>{"id", "Amount", "_mus_picks"}));
}

TEST(SampleSql, MonetaryUnitPicksALargeRowMoreThanOnceAndSkipsNonPositiveAmounts) {
    AnalyticTestDb db;
    db.run("CREATE TABLE ledger AS SELECT * FROM (VALUES (1, 10.0), (2, NULL), (3, 500.0), (4, -20.0), "
           "(5, 0.0), (6, 90.0)) v(id, Amount);");
    // The negative amount must stay out of the total: 10 + 500 + 90 = 600, and 600 / 6 gives the
    // interval of 100.
    db.run(sampleSql("Monetary Unit Sample|Amount|6|7"));
    // Interval 100: the 500 row spans five selection points whatever the start.
    EXPECT_EQ(db.rows("SELECT id, _mus_picks FROM sample_out WHERE id = 3"), (TextRows{{"3", "5"}}));
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM sample_out WHERE id IN (2, 4, 5)"), (TextRows{{"0"}}));
    EXPECT_EQ(db.rows("SELECT SUM(_mus_picks) FROM sample_out"), (TextRows{{"6"}}));
}

// A literal seed is hashed as text, a placeholder is cast to BIGINT before hashing, and an empty
// seed uses random(), so only that last form is not repeatable.
TEST(SampleSql, PlaceholderSeedIsHashedAsANumber) {
    std::string sql = sampleSql("Monetary Unit Sample|Amount|5|{{vSeed}}");
    EXPECT_NE(sql.find("hash(CAST({{vSeed}} AS BIGINT))"), std::string::npos);
    EXPECT_NE(sampleSql("Monetary Unit Sample|Amount|5|7").find("hash(CAST('7' AS VARCHAR))"), std::string::npos);
    EXPECT_NE(sampleSql("Monetary Unit Sample|Amount|5|").find("random() * "), std::string::npos);
}

}  // namespace
}  // namespace fernhollow
