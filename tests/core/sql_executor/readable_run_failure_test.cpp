#include <gtest/gtest.h>

#include "core/sql_executor/failure_text.h"

namespace fernhollow {
namespace {

// The layers a flow's failure passes through on its way to the window, each taken off, and the
// database's own words kept as they are.
TEST(ReadableRunFailure, KeepsTheDatabasesWordsAndDropsTheWrappersAndTheScriptPlace) {
    struct Case {
        const char* raw;
        const char* read;
    };
    const Case cases[] = {
        {"Script \"Visual Flow\" failed at global statement #1 (statement index 0 of 1 in that script).\n"
         "Statement 1: Error executing logged command: Conversion Error: Could not convert string 'abc' to DOUBLE\n\n"
         "LINE 4: WHERE amount > 'abc'\n"
         "Call stack (root \u2192 current / failing frame): Visual Flow",
         "Conversion Error: Could not convert string 'abc' to DOUBLE\n\nLINE 4: WHERE amount > 'abc'"},
        {"Error running SQL code: Exception: DuckDB error: Exception: No runnable tasks \u2014 all tasks are disabled or blocked",
         "Error running SQL code: No runnable tasks \u2014 all tasks are disabled or blocked"},
        {"=== DuckDB Error ===\nDuckDbException: Catalog Error: Table with name nosuch does not exist!",
         "Catalog Error: Table with name nosuch does not exist!"},
        // Words that only look like a wrapper stay.
        {"Binder Error: column \"Exception\" not found", "Binder Error: column \"Exception\" not found"},
        {"Statement one: kept", "Statement one: kept"},
        // A driver that repeats its message in each of its records says it once.
        {"Statement 1: QXJ Import ODBC failed: [08001] FATAL: password authentication failed\n"
         "[08001] FATAL: password authentication failed\nStatement 1: QXJ Import ODBC failed: [08001] FATAL: password "
         "authentication failed",
         "QXJ Import ODBC failed: [08001] FATAL: password authentication failed\n[08001] FATAL: password authentication failed"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(readableRunFailure(c.raw), c.read) << c.raw;
}

// The interpreter names the script it was handed by the run's label; the user's name for it is
// put in its place, and only there.
TEST(ReadableRunFailure, AScriptRunsFailureNamesTheScriptAndItsStatement) {
    const std::string raw = "Script \"SQL Script\" failed at global statement #12 (statement index 11 of 12 in that "
                            "script).\nStatement 12: Catalog Error: x\nCall stack (root \u2192 current / failing frame): SQL Script";
    const auto place = scriptFailurePlace(raw);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->script, "SQL Script");
    EXPECT_EQ(place->statement, 12);
    EXPECT_EQ(withScriptName(raw, "SQL Script", "Month end").substr(0, 52),
              "Script \"Month end\" failed at global statement #12 (s");
    // A called script keeps its own name; other texts are left as they are.
    const std::string called = "Script \"Child\" failed at global statement #3 (statement index 0 of 1 in that script).";
    EXPECT_EQ(withScriptName(called, "SQL Script", "Month end"), called);
    EXPECT_EQ(scriptFailurePlace(called)->script, "Child");
    for (const char* other : {"Catalog Error: x", "Script \"A\" failed at global statement #", "Script failed at statement 3"})
        EXPECT_FALSE(scriptFailurePlace(other)) << other;
}

}  // namespace
}  // namespace fernhollow
