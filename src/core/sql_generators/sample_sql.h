#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// The Sample configuration split at "|" in its current form: "Fixed Interval", "Random" and
// "Cell" of older versions become systematic, random-rows and "Random Percent" parts.
std::vector<std::string> normalizeSampleConfigParts(const std::vector<std::string>& parts);

// Exactly one placeholder, "{{name}}", and nothing around it (the text already trimmed).
bool isSamplePlaceholderOnly(const std::string& text);

// A count, start, interval, size or seed text as an SQL term: empty "0", a whole number plainly,
// one {{placeholder}} unchanged, anything else in parentheses.
std::string sampleIntSqlExpr(const std::string& text);

struct SampleSqlRequest {
    std::string taskName;
    std::string outputTable;  // unquoted
    std::string inputTable;   // unquoted
    std::string inputData;
    bool highDetail = false;
};

// The Sample section: comment lines and one CREATE OR REPLACE TABLE, or only comment lines when
// the configuration is not usable.
std::string buildSampleSql(const SampleSqlRequest& request);

}  // namespace fernhollow
