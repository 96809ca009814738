/*
 * Turns a stored Benford result table into typed rows, summary figures and chart scales. The load
 * step holds the project, reads the table in digit order, converts each row, counts the excluded
 * source records with a second query and hands everything to the summary step. A failure of the
 * first query or of a row conversion reaches the caller, while a failure of the second only leaves
 * the excluded count at 0. The chart scales are worked out from the converted rows alone, without
 * the database.
 */
#include "core/table_viewer/benford_results.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/duckdb/duckdb_manager.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

// Other value kinds go through their text, which must be a number from start to end: "12.5" is
// read, while "12.5%" stops after 4 of 5 characters and gives none. Text that std::stod rejects or
// finds out of range also gives none.
std::optional<double> numberOf(const DbValue& value) {
    if (const auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    const std::string text = config_text::trim(dbValueText(value));
    if (text.empty()) return std::nullopt;
    try {
        size_t used = 0;
        const double parsed = std::stod(text, &used);
        if (used == text.size()) return parsed;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Doubles and decimals are rounded with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
// Text must be a plain integer: "7.0" stops at the point and gives none.
std::optional<int64_t> integerOf(const DbValue* value) {
    if (!value || isNull(*value)) return std::nullopt;
    if (const auto* i = std::get_if<int64_t>(value)) return *i;
    if (std::holds_alternative<double>(*value) || std::holds_alternative<DbDecimal>(*value)) {
        if (auto number = numberOf(*value)) return static_cast<int64_t>(std::llround(*number));
    }
    const std::string text = config_text::trim(dbValueText(*value));
    int64_t parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return parsed;
}

// A missing column or a null reads as 0; only a value that is present but not numeric throws, and
// the message names the column.
double doubleOf(const DbRow& row, const char* column) {
    const DbValue* value = row.find(column);
    if (!value || isNull(*value)) return 0;
    if (auto number = numberOf(*value)) return *number;
    throw FernhollowException(std::string("Invalid number in ") + column + ": " + dbValueText(*value));
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// Built front to back: inserting into the digits makes GCC's optimiser warn of an impossible size.
std::string withCommas(int64_t value) {
    // The negation is done on the unsigned type because the smallest int64_t has no positive
    // counterpart and negating it directly would overflow.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // with 6 left and one with 3 left, giving 1,234,567. The check on i keeps 123456 from
        // starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

}  // namespace

// The digit decides whether there is a row at all. After that an unreadable count becomes 0,
// whereas an unreadable double column throws and so ends the whole load.
std::optional<BenfordResultRow> BenfordResultRow::fromMap(const DbRow& row) {
    const auto digit = integerOf(row.find("digit"));
    if (!digit) return std::nullopt;
    BenfordResultRow out;
    out.digit = static_cast<int>(*digit);
    out.actualCount = integerOf(row.find("actual_count")).value_or(0);
    out.actualPercent = doubleOf(row, "actual_percent");
    out.expectedPercent = doubleOf(row, "expected_percent");
    out.differencePercent = doubleOf(row, "difference_percent");
    out.chiSquareComponent = doubleOf(row, "chi_square_component");
    // Read like the kept columns so a broken value fails the load the same way.
    for (const char* unused : {"expected_count", "difference_count", "z_score"}) doubleOf(row, unused);
    // A null or absent flag leaves the default "Low" in place, which then counts in the overall
    // rating.
    if (const DbValue* risk = row.find("risk_flag"); risk && !isNull(*risk)) out.riskFlag = dbValueText(*risk);
    return out;
}

std::vector<std::pair<std::string, std::string>> BenfordAnalysisSummary::displayRows() const {
    return {
        {"Source table", sourceTable},
        {"Selected field", analyzedField},
        {"Leading digits analyzed", std::to_string(leadingDigits)},
        {"Total records analyzed", withCommas(totalRecords)},
        {"Records excluded", withCommas(excludedRecords)},
        {"Highest deviation digit", highestDeviationDigit < 1 ? "\u2014" : std::to_string(highestDeviationDigit)},
        {"Overall chi-square", fixed(overallChiSquare, 4)},
        {"Overall risk rating", overallRisk},
    };
}

// The top byte 0xFF is full opacity. The match is exact, so a differently cased "high" gets the
// last colour.
uint32_t BenfordAnalysisSummary::riskColor(const std::string& risk) {
    if (risk == "High") return 0xFFD32F2F;
    if (risk == "Medium") return 0xFFEF6C00;
    return 0xFF388E3C;
}

BenfordAnalysisSummary BenfordResults::summarize(const std::vector<BenfordResultRow>& rows, int leadingDigits,
                                                 const std::string& analyzedField, const std::string& sourceTable,
                                                 int64_t excludedRecords) {
    BenfordAnalysisSummary summary;
    summary.sourceTable = sourceTable;
    summary.analyzedField = analyzedField;
    summary.leadingDigits = std::clamp(leadingDigits, 1, 3);
    summary.excludedRecords = excludedRecords;
    std::vector<std::string> risks;
    // Starting below zero lets the first row win even when its deviation is 0, so the digit stays
    // 0 only when there are no rows.
    double best = -1;
    for (const auto& row : rows) {
        summary.totalRecords += row.actualCount;
        summary.overallChiSquare += row.chiSquareComponent;
        risks.push_back(row.riskFlag);
        // The strict comparison keeps the earlier row on a tie: differences of 1.5, -2.0 and 2.0
        // pick the second row.
        if (std::fabs(row.differencePercent) > best) {
            best = std::fabs(row.differencePercent);
            summary.highestDeviationDigit = row.digit;
        }
    }
    summary.overallRisk = benfordOverallRiskRating(risks);
    return summary;
}

// TRY_CAST yields null instead of an error, so text that is no number counts as excluded along
// with nulls, zeros and negatives. The values 5, 0, 'abc' and NULL give 4 total and 3 excluded.
std::string BenfordResults::excludedRecordsSql(const std::string& field, const std::string& source) {
    const std::string f = quoteTableName(field);
    return "SELECT\n"
           "  COUNT(*)::BIGINT AS total_rows,\n"
           "  COUNT(*) FILTER (\n"
           "    WHERE TRY_CAST(" + f + " AS DOUBLE) IS NULL\n"
           "       OR TRY_CAST(" + f + " AS DOUBLE) <= 0\n"
           "  )::BIGINT AS excluded_rows\n"
           "FROM " + quoteTableName(source) + "\n";
}

BenfordResults BenfordResults::load(DuckDbManager& manager, const std::string& dbPath, int leadingDigits,
                                    const std::string& resultsTable, const std::string& analyzedField,
                                    const std::string& sourceTable) {
    // Kept in a variable until the return so that both queries run while the project is held.
    const auto held = manager.holdProject(dbPath);
    BenfordResults results;
    for (const DbRow& row : manager.query("SELECT * FROM " + quoteTableName(resultsTable) + " ORDER BY digit"))
        if (auto converted = BenfordResultRow::fromMap(row)) results.rows.push_back(*converted);
    int64_t excluded = 0;
    try {
        const DbRows counted = manager.query(excludedRecordsSql(analyzedField, sourceTable));
        if (!counted.empty()) {
            const auto total = integerOf(counted.front().find("total_rows"));
            const auto left = integerOf(counted.front().find("excluded_rows"));
            if (total && left) excluded = *left;
        }
    } catch (const std::exception&) {
        excluded = 0;  // no source table, or a field that is not in it
    }
    results.summary = summarize(results.rows, leadingDigits, analyzedField, sourceTable, excluded);
    return results;
}

namespace {

// One chart's scale rules: fixed for one digit; for more, the axis follows the largest value.
struct ScaleRule {
    // The two chart functions fill these fields by position, so a change of order here must be
    // made in their value lists too.
    int height;
    double oneDigitMax, oneDigitStep, oneDigitBar;
    double maxLow, maxHigh, stepDivisor, stepLow, stepHigh, bar;
};

BenfordChartScale scaleFor(const ScaleRule& rule, int digits, double largest) {
    BenfordChartScale scale;
    scale.height = rule.height;
    if (digits <= 1) {
        scale.axisMax = rule.oneDigitMax;
        scale.gridStep = rule.oneDigitStep;
        scale.barWidth = rule.oneDigitBar;
        scale.labelStep = 1;
        return scale;
    }
    // The largest value gets 20 percent headroom before the limits apply. For actual versus
    // expected, limited to 2..12, a largest value of 4.1 gives an axis of 4.92 and a grid step of
    // 4.92 / 4 = 1.23, while 0.5 is first raised to 1 and ends at 2.
    scale.axisMax = std::clamp(1.2 * std::max(1.0, largest), rule.maxLow, rule.maxHigh);
    scale.gridStep = std::clamp(scale.axisMax / rule.stepDivisor, rule.stepLow, rule.stepHigh);
    scale.barWidth = rule.bar;
    scale.labelStep = 5;
    return scale;
}

}  // namespace

BenfordChartScale BenfordChartScale::actualVersusExpected(const std::vector<BenfordResultRow>& rows, int digits) {
    double largest = 0;
    for (const auto& row : rows) largest = std::max({largest, row.actualPercent, row.expectedPercent});
    return scaleFor({520, 40, 5, 36, 2, 12, 4, 0.5, 5, 9}, digits, largest);
}

BenfordChartScale BenfordChartScale::deviation(const std::vector<BenfordResultRow>& rows, int digits) {
    double largest = 0;
    // Absolute values let a large shortfall widen the axis as much as an excess: -2.5 gives an
    // axis of 3 and a grid step of 1.
    for (const auto& row : rows) largest = std::max(largest, std::fabs(row.differencePercent));
    return scaleFor({200, 12, 4, 22, 1, 8, 3, 0.5, 4, 8}, digits, largest);
}

std::string BenfordChartScale::percentLabel(double value) {
    const double whole = std::round(value);
    // The tolerance absorbs floating-point drift from summed grid steps, so 3.0000000000000004 is
    // labelled "3%" rather than "3.0%".
    if (std::fabs(value - whole) < 1e-9) return fixed(whole, 0) + "%";
    return fixed(value, 1) + "%";
}

}  // namespace fernhollow
