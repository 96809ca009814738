#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// One leading value of a Benford result table.
struct BenfordResultRow {
    int digit = 0;
    int64_t actualCount = 0;
    double actualPercent = 0;
    double expectedPercent = 0;
    double differencePercent = 0;  // actual minus expected
    double chiSquareComponent = 0;
    std::string riskFlag = "Low";

    // None when the row has no digit. Throws BenfordResultsError for a double column whose text is no number.
    static std::optional<BenfordResultRow> fromMap(const DbRow& row);
};

struct BenfordAnalysisSummary {
    std::string sourceTable;
    std::string analyzedField;
    int leadingDigits = 1;  // 1..3
    int64_t totalRecords = 0;
    int64_t excludedRecords = 0;
    int highestDeviationDigit = 0;  // 0: none
    double overallChiSquare = 0;
    std::string overallRisk = "Low";

    // The summary panel's rows: label and value text, in order.
    std::vector<std::pair<std::string, std::string>> displayRows() const;
    // #D32F2F for "High", #EF6C00 for "Medium", #388E3C otherwise.
    static uint32_t riskColor(const std::string& risk);
};

struct BenfordResults {
    std::vector<BenfordResultRow> rows;
    BenfordAnalysisSummary summary;
    // False for an ad-hoc run of View Tables: no task holds the detailed numbers.
    bool fromTask = true;

    static BenfordAnalysisSummary summarize(const std::vector<BenfordResultRow>& rows, int leadingDigits,
                                            const std::string& analyzedField, const std::string& sourceTable,
                                            int64_t excludedRecords);
    // The records-excluded query over the source table.
    static std::string excludedRecordsSql(const std::string& field, const std::string& source);
    // Reads the result table and the excluded count (0 when that query fails); opens and closes the
    // project when it was closed. A missing or unreadable result table throws.
    static BenfordResults load(DuckDbManager& manager, const std::string& dbPath, int leadingDigits,
                               const std::string& resultsTable, const std::string& analyzedField,
                               const std::string& sourceTable);
};

// The two charts' scales for a digit count and rows.
struct BenfordChartScale {
    double axisMax = 0;
    double gridStep = 0;
    double barWidth = 0;
    int labelStep = 1;
    int height = 0;

    static BenfordChartScale actualVersusExpected(const std::vector<BenfordResultRow>& rows, int digits);
    static BenfordChartScale deviation(const std::vector<BenfordResultRow>& rows, int digits);
    // The width of a scrolled chart: 14 per leading value plus 68.
    static int scrolledWidth(size_t rowCount) { return static_cast<int>(14 * rowCount + 68); }
    // "0%", "1.5%" (one decimal unless whole).
    static std::string percentLabel(double value);
};

}  // namespace fernhollow
