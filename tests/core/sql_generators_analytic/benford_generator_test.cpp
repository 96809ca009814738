/*
 * Runs the generated Benford SQL in DuckDB and compares its table with figures worked out
 * separately in C++. Fixtures fill a table `vals`, `benfordSql` builds the script that turns it
 * into `benford_out`, and the tests read that table back as text. The C++ side takes leading
 * digits from the shortest decimal form of a double, so it shares no logic with the SQL. Single
 * values, generated amounts and a mix of awkward values check the counting; the remaining tests
 * pin the statistics, the column layout and the script's text.
 */
#include "core/sql_generators/benford_sql.h"

#include "analytic_test_db.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow {
namespace {

using testing::AnalyticTestDb;
using testing::TextRows;

// The field is passed unquoted, as the builder adds the quotes itself. Some tests run the script
// for one, two and three digits on the same database, so it must cope with `benford_out` already
// being there.
std::string benfordSql(const std::string& field, int digits, const std::string& input = "vals") {
    BenfordSqlRequest request;
    request.taskName = "Task001";
    request.outputTable = "benford_out";
    request.inputTable = input;
    request.field = field;
    request.leadingDigitCount = digits;
    request.highDetail = true;
    return buildBenfordAnalysisSql(request);
}

// The leading digits of a value written in scientific form ("d.ddd...e<exp>").
std::optional<int> leadingDigitsOfScientific(const std::string& text, int n) {
    // Drops the point and trailing zeros, then decides how many digits the value really has. 70
    // arrives as "7e+01": one digit is left, the exponent raises the count to two, and padding
    // gives 70 for n = 2 but nothing for n = 3. 0.0045 arrives as "4.5e-03" and has two digits,
    // since its leading zeros don't count.
    std::string mantissa;
    size_t ePos = text.find('e');
    for (size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.') mantissa += text[i];
    }
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    int exponent = std::stoi(text.substr(ePos + 1));
    int significant = static_cast<int>(mantissa.size());
    if (exponent + 1 > significant) significant = exponent + 1;  // zeros of the integer part count
    // A value with too few digits belongs to no group; it is not padded into one.
    if (significant < n) return std::nullopt;
    while (static_cast<int>(mantissa.size()) < n) mantissa += '0';
    // Cuts off instead of rounding, so 2.9999999999999 counts under 299 and not 300.
    return std::stoi(mantissa.substr(0, n));
}

// Independent reference: the leading digits of the shortest decimal form of the double.
std::optional<int> referenceLeadingDigits(double value, int n) {
    // Written as a negation so that NaN, for which every comparison is false, is rejected along
    // with zero and negative numbers.
    if (!(value > 0) || !std::isfinite(value)) return std::nullopt;
    char buffer[64];
    // Without a precision, `to_chars` writes the shortest text that reads back as the same double.
    // 0.29 thus gives the digits 29, where its exact binary value lies slightly off and could give
    // 28. The buffer gets no terminating zero, hence the explicit end pointer.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return leadingDigitsOfScientific(std::string(buffer, result.ptr), n);
}

double round4(double value) { return std::round(value * 10000.0) / 10000.0; }

// The tolerance absorbs noise from parsing the text, yet is far smaller than one step in the
// fourth decimal, so a wrongly rounded figure still fails.
void expectNear4(const std::string& actual, double expected, const std::string& what) {
    EXPECT_NEAR(std::stod(actual), expected, 1e-9) << what;
}

// One value per case: which digit group it counts under, for one, two and three digits.
struct LeadingDigitCase {
    std::string value;
    // An empty optional means the value is counted under no group, either because it has too few
    // digits or because it isn't a usable positive number.
    std::optional<int> one, two, three;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LeadingDigitCase& c, std::ostream* os) { *os << c.value; }

class BenfordLeadingDigits : public ::testing::TestWithParam<LeadingDigitCase> {};

// Each digit count gets a new database holding a single row. The column is VARCHAR, so the script
// has to convert the text itself, including "abc" and "inf", which must be left out without an
// error.
TEST_P(BenfordLeadingDigits, CountsTheValueUnderItsArithmeticLeadingDigits) {
    const LeadingDigitCase& c = GetParam();
    const std::optional<int> expected[] = {c.one, c.two, c.three};
    for (int n = 1; n <= 3; ++n) {
        AnalyticTestDb db;
        // NULL can't be written as a quoted literal, and the cast gives the column the same type
        // as in the other cases.
        db.run("CREATE TABLE vals AS SELECT " + (c.value == "NULL" ? std::string("NULL::VARCHAR")
                                                                    : "'" + c.value + "'::VARCHAR") +
               " AS Amount;");
        db.run(benfordSql("Amount", n));
        TextRows hits = db.rows("SELECT digit FROM benford_out WHERE actual_count > 0");
        if (expected[n - 1]) {
            // ASSERT stops here on a wrong row count, because the next line reads the first row.
            ASSERT_EQ(hits.size(), 1u) << c.value << " n=" << n;
            EXPECT_EQ(hits[0][0], std::to_string(*expected[n - 1])) << c.value << " n=" << n;
        } else {
            // The message is only evaluated when the check fails, which is when a first row
            // exists.
            EXPECT_TRUE(hits.empty()) << c.value << " n=" << n << " counted under " << hits[0][0];
        }
    }
}

// The text form of a DOUBLE ("7.0", "1e+20") used to add digits; these pin the arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Values, BenfordLeadingDigits,
    ::testing::Values(LeadingDigitCase{"7", 7, std::nullopt, std::nullopt},
                      LeadingDigitCase{"70", 7, 70, std::nullopt},
                      LeadingDigitCase{"700", 7, 70, 700},
                      LeadingDigitCase{"1e20", 1, 10, 100},
                      LeadingDigitCase{"1.5e-7", 1, 15, std::nullopt},
                      LeadingDigitCase{"0.0045", 4, 45, std::nullopt},
                      LeadingDigitCase{"0.29", 2, 29, std::nullopt},
                      LeadingDigitCase{"1000", 1, 10, 100},
                      LeadingDigitCase{"0.001", 1, std::nullopt, std::nullopt},
                      LeadingDigitCase{"7.05", 7, 70, 705},
                      LeadingDigitCase{"999.99", 9, 99, 999},
                      LeadingDigitCase{"123456789012", 1, 12, 123},
                      LeadingDigitCase{"2.9999999999999", 2, 29, 299},
                      LeadingDigitCase{"999999.999999999", 9, 99, 999},
                      LeadingDigitCase{"0.999999999999999", 9, 99, 999},
                      LeadingDigitCase{"1e-310", 1, std::nullopt, std::nullopt},
                      LeadingDigitCase{"5e-308", 5, std::nullopt, std::nullopt},
                      LeadingDigitCase{"1e308", 1, 10, 100},
                      LeadingDigitCase{"1.7976931348623157e308", 1, 17, 179},
                      LeadingDigitCase{"-5", std::nullopt, std::nullopt, std::nullopt},
                      LeadingDigitCase{"-45.5", std::nullopt, std::nullopt, std::nullopt},
                      LeadingDigitCase{"0", std::nullopt, std::nullopt, std::nullopt},
                      LeadingDigitCase{"abc", std::nullopt, std::nullopt, std::nullopt},
                      LeadingDigitCase{"inf", std::nullopt, std::nullopt, std::nullopt},
                      LeadingDigitCase{"nan", std::nullopt, std::nullopt, std::nullopt},
                      LeadingDigitCase{"NULL", std::nullopt, std::nullopt, std::nullopt}));

TEST(BenfordAnalysis, MatchesAnIndependentComputationForOneTwoAndThreeDigits) {
    // Deterministic amounts spread over many magnitudes, with cents and whole values.
    std::vector<double> values;
    // A fixed seed and unsigned arithmetic, which wraps around at 64 bits, give the same amounts
    // on every run. The shifts below skip the lowest bits, which repeat quickly in this kind of
    // generator.
    std::uint64_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Yields 1.0 up to 9.99999, and the exponent runs from -2 to 4. A mantissa of 1.23456 with
        // exponent 2 becomes 123.456, stored as 123.46.
        double mantissa = 1.0 + static_cast<double>((state >> 11) % 900000) / 100000.0;
        int exponent = static_cast<int>((state >> 40) % 7) - 2;
        double value = std::round(mantissa * std::pow(10.0, exponent) * 100.0) / 100.0;
        // Every tenth amount becomes whole. Small ones turn into 0, which neither side may count.
        if (i % 10 == 0) value = std::round(value);
        values.push_back(value);
    }
    AnalyticTestDb db;
    db.run("CREATE TABLE vals (Amount DOUBLE);");
    std::string insert = "INSERT INTO vals VALUES ";
    for (size_t i = 0; i < values.size(); ++i) {
        char buffer[64];
        // The shortest form keeps all digits needed to restore the double, where `std::to_string`
        // would stop at six decimals.
        auto end = std::to_chars(buffer, buffer + sizeof buffer, values[i]).ptr;
        insert += (i ? ",(" : "(") + std::string(buffer, end) + ")";
    }
    // These three rows are missing from `values`, so counting any of them in the SQL would break
    // the totals.
    db.run(insert + ", (NULL), (-12.5), (0);");

    for (int n = 1; n <= 3; ++n) {
        std::map<int, long> counts;
        long total = 0;
        for (double v : values) {
            // The total depends on n as well: 7 takes part for one digit but drops out for two and
            // three.
            if (auto d = referenceLeadingDigits(v, n)) {
                ++counts[*d];
                ++total;
            }
        }
        db.run(benfordSql("Amount", n));
        TextRows rows = db.rows("SELECT * FROM benford_out");
        int lo = n == 1 ? 1 : n == 2 ? 10 : 100;
        int hi = n == 1 ? 9 : n == 2 ? 99 : 999;
        // One row is expected per possible digit group, 9, 90 or 900, including groups with no
        // values. The loop then finds each digit by its position, so the order of the rows matters
        // too.
        ASSERT_EQ(rows.size(), static_cast<size_t>(hi - lo + 1));
        for (int d = lo; d <= hi; ++d) {
            const auto& row = rows[d - lo];
            const std::string what = "n=" + std::to_string(n) + " digit=" + std::to_string(d);
            long actual = counts.count(d) ? counts[d] : 0;
            // Benford's law gives digit d a share of log10(1 + 1/d). It is rounded to four
            // decimals first, and the expected count is derived from the rounded figure.
            double expectedPercent = round4(std::log10(1.0 + 1.0 / d) * 100.0);
            double e = total * expectedPercent / 100.0;
            double share = total > 0 ? actual * 100.0 / total : 0.0;
            double difference = total > 0 ? share - expectedPercent : -expectedPercent;
            EXPECT_EQ(row[0], std::to_string(d)) << what;
            EXPECT_EQ(row[1], std::to_string(actual)) << what;
            expectNear4(row[2], round4(e), what + " expected_count");
            expectNear4(row[3], round4(share), what + " actual_percent");
            expectNear4(row[4], expectedPercent, what + " expected_percent");
            expectNear4(row[5], round4(difference), what + " difference_percent");
            expectNear4(row[6], round4(actual - e), what + " difference_count");
            expectNear4(row[7], e > 0 ? round4((actual - e) / std::sqrt(e)) : 0.0, what + " z_score");
            expectNear4(row[8], e > 0 ? round4((actual - e) * (actual - e) / e) : 0.0, what + " chi_square");
            // The flag follows the size of the deviation in percentage points, whatever its sign,
            // and uses the value before rounding.
            std::string risk = std::fabs(difference) >= 5 ? "High" : std::fabs(difference) >= 2 ? "Medium" : "Low";
            EXPECT_EQ(row[9], risk) << what;
        }
    }
}

// Values counted per digit group: every awkward kind in one table, repeated so that groups mix
// ordinary values with the ones that need the exponent (round values, exact powers, tiny values).
TEST(BenfordAnalysis, AwkwardValuesInOneTableCountAsEachAlone) {
    const std::vector<std::string> awkward = {
        "1",      "10",     "100",    "1000",   "1e15",    "1e22",   "1e100", "1e300", "0.1",    "0.01",
        "0.001",  "1e-5",   "1e-290", "3e-291", "1e-300",  "4.5e-300", "0.3", "0.7",   "0.29",   "7",
        "70",     "700",    "7.1",    "7.01",   "70.5",    "0.07",   "12",    "120",   "1.2",    "123",
        "12.3",   "1.23",   "0.123",  "100.5",  "99.95",   "999.5",  "0.995", "1.05",  "10.5",   "19.99",
        "-5",     "-12.3",  "0",      "2.5",    "25.75",   "4503.25", "0.0045"};
    struct Column {
        const char* type;
        bool tiny;  // the type holds values below 1e-4 and above 1e14
    };
    for (const Column column : {Column{"DOUBLE", true}, Column{"DECIMAL(18,4)", false}}) {
        SCOPED_TRACE(column.type);
        std::vector<double> values;
        std::string list;
        for (size_t i = 0; i < awkward.size(); ++i) {
            const double value = std::strtod(awkward[i].c_str(), nullptr);  // stod rejects subnormals
            // DECIMAL(18,4) keeps 14 digits before the point and 4 after it. Values outside that
            // range would fail the cast or lose their digits, so the DECIMAL pass skips them,
            // while 0 and 0.0045 stay in.
            const bool fits = column.tiny || (std::fabs(value) < 1e14 && (value == 0 || std::fabs(value) >= 1e-4));
            if (!fits) continue;
            // Gives one, two or three copies depending on the position, so that values landing in
            // each other's groups are more likely to show up as wrong counts.
            for (size_t copy = 0; copy <= i % 3; ++copy) {
                values.push_back(value);
                // Each further value closes the parenthesis of the one before; the last is closed
                // where the statement is put together.
                list += (list.empty() ? "('" : "), ('") + awkward[i] + "'";
            }
        }
        AnalyticTestDb db;
        db.run("CREATE TABLE vals AS SELECT CAST(x AS " + std::string(column.type) + ") AS Amount FROM (VALUES " +
               list + "), (NULL)) v(x);");
        for (int n = 1; n <= 3; ++n) {
            std::map<int, long> counts;
            for (double v : values) {
                if (auto d = referenceLeadingDigits(v, n)) ++counts[*d];
            }
            db.run(benfordSql("Amount", n));
            std::map<int, long> actual;
            for (const auto& row : db.rows("SELECT digit, actual_count FROM benford_out WHERE actual_count > 0"))
                actual[std::stoi(row[0])] = std::stol(row[1]);
            // Both maps hold only groups with at least one value, so comparing them also catches a
            // group that should be empty.
            EXPECT_EQ(actual, counts) << "n=" << n;
        }
    }
}

TEST(BenfordAnalysis, ThreeHundredValuesWithAHundredOnesGiveTheDocumentedFigures) {
    AnalyticTestDb db;
    // The first 100 rows become 100 to 199 and the others 300 to 499, so exactly 100 of 300 values
    // start with 1. The expected count is 300 * 30.103 / 100 = 90.309 and the surplus 9.691.
    // Dividing by the square root of 90.309 gives the z-score 1.0198, and its square is the 1.0399
    // of the chi-square column. The share is 3.2303 points too high, which lies between 2 and 5
    // and is therefore "Medium".
    db.run("CREATE TABLE vals AS SELECT CASE WHEN i < 100 THEN 100 + i ELSE 200 + i END AS Amount "
           "FROM range(300) r(i);");
    db.run(benfordSql("Amount", 1));
    TextRows rows = db.rows("SELECT * FROM benford_out WHERE digit = 1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (testing::TextRow{"1", "100", "90.309", "33.3333", "30.103", "3.2303", "9.691",
                                          "1.0198", "1.0399", "Medium"}));
}

// None of the three rows can be counted, so the total is zero. Shares and scores must then come
// out as 0.0 and not as NULL or NaN from a division by zero, while the difference becomes the
// negative expected share: -30.103 is "High", -4.5757 "Medium".
TEST(BenfordAnalysis, ResultHasTheTenColumnsAndAllDigitsEvenWithoutUsableValues) {
    AnalyticTestDb db;
    db.run("CREATE TABLE vals AS SELECT * FROM (VALUES ('x'), (NULL), ('0')) v(Amount);");
    db.run(benfordSql("Amount", 1));
    EXPECT_EQ(db.columns("SELECT * FROM benford_out"),
              (std::vector<std::string>{"digit", "actual_count", "expected_count", "actual_percent",
                                        "expected_percent", "difference_percent", "difference_count",
                                        "z_score", "chi_square_component", "risk_flag"}));
    TextRows rows = db.rows("SELECT digit, actual_count, actual_percent, difference_percent, z_score, "
                            "chi_square_component, risk_flag FROM benford_out");
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], (testing::TextRow{"1", "0", "0.0", "-30.103", "0.0", "0.0", "High"}));
    EXPECT_EQ(rows[8], (testing::TextRow{"9", "0", "0.0", "-4.5757", "0.0", "0.0", "Medium"}));
    // The nine shares add up to log10(10), or 100 percent. Rounding the sum removes floating-point
    // residue before the text comparison.
    TextRows sum = db.rows("SELECT ROUND(SUM(expected_percent), 4) FROM benford_out");
    EXPECT_EQ(sum[0][0], "100.0");
}

// Looks at the script's text only and runs nothing. The markers are searched in a lower-case copy,
// so their case may change but their wording may not.
TEST(BenfordAnalysis, KeepsTheMarkersTheTableRegistryReadsBack) {
    std::string sql = benfordSql("Net Amount", 2, "Sales");
    std::string lower = sql;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const char* marker : {"significant as", "expected_percent", "risk_flag", "sig_digits"}) {
        EXPECT_NE(lower.find(marker), std::string::npos) << marker;
    }
    EXPECT_NE(sql.find("src AS (\n  SELECT * FROM \"Sales\""), std::string::npos);
    // The first TRY_CAST names the analysed field.
    EXPECT_EQ(sql.find("TRY_CAST("), sql.find("TRY_CAST(\"Net Amount\" AS DOUBLE)"));
    EXPECT_NE(sql.find("substr(sig_digits, 1, 2)"), std::string::npos);
    // Searching backwards from position 0 can only match at the very start, so the task comment
    // has to open the script.
    EXPECT_EQ(sql.rfind("-- Task: Task001 - Benford analysis (2 leading digit(s))\n", 0), 0u);
    // The first semicolon must be the second-to-last character, which means the script is a single
    // statement followed by one more character.
    EXPECT_EQ(sql.find(';'), sql.size() - 2);
}

TEST(BenfordAnalysis, UnconfiguredFieldMirrorsTheInput) {
    AnalyticTestDb db;
    db.run("CREATE TABLE vals AS SELECT 1 AS a, 'x' AS b;");
    // A field of blanks counts as not configured. The script must still create the output table,
    // as a copy of the input, so that later tasks have something to read.
    std::string sql = benfordSql("  ", 1);
    EXPECT_NE(sql.find("-- No numeric field configured; mirror source schema\n"), std::string::npos);
    db.run(sql);
    EXPECT_EQ(db.rows("SELECT * FROM benford_out"), (TextRows{{"1", "x"}}));
}

}  // namespace
}  // namespace fernhollow
