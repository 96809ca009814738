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
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(readableRunFailure(c.raw), c.read) << c.raw;
}

}  // namespace
}  // namespace fernhollow
