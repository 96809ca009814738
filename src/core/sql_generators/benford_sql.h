#pragma once

#include <string>

namespace fernhollow {

// What the Benford statement needs, already resolved from the task and the flow.
struct BenfordSqlRequest {
    std::string taskName;
    std::string outputTable;  // unquoted
    std::string inputTable;   // unquoted
    std::string field;        // trimmed; empty: not configured
    int leadingDigitCount = 1;
    bool highDetail = false;
};

// The Benford Analysis section: one CREATE OR REPLACE TABLE with a row per possible leading
// digit group. Leading digits are taken arithmetically from the value (never from its text form).
std::string buildBenfordAnalysisSql(const BenfordSqlRequest& request);

}  // namespace fernhollow
