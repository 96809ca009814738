/*
 * Checks the column-editing helpers by plain comparison of text and values, without running a
 * database. The tests follow what happens when a user changes a table's columns: a DuckDB type
 * name or sampled text is mapped to an editable type, the new names are checked, warnings are
 * collected, and a SQL expression is written for the conversion. The SQL and the warnings are
 * compared in full, so a change in wording or spacing fails here too. The tests share no state and
 * can run in any order.
 */
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_cast_expressions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fernhollow {
namespace {

using T = EditableColumnType;

TEST(ColumnTypeUtils, CastExpressionForColumn) {
    struct Case {
        std::string name;
        T from;
        T to;
        std::optional<TextDateFormat> dateFormat;
        std::string expected;
    };
    // With the same type on both sides and no date format, the result is just the quoted column,
    // with inner quotes doubled. CAST appears where the source is numeric to text or moves between
    // date and timestamp; the text and boolean sources use TRY_CAST or try_strptime, which turn an
    // unreadable value into NULL instead of stopping the query.
    const std::vector<Case> cases = {
        {"Amt \"x\"", T::string, T::string, std::nullopt, "\"Amt \"\"x\"\"\""},
        {"c", T::string, T::date, TextDateFormat::dmyCompact,
         "(CASE WHEN year(try_strptime(trim(\"c\"), '%d%m%Y')::DATE) < 1000 AND NOT regexp_full_match(trim(\"c\"), "
         "'[0-9]{2}[0-9]{2}[0-9]{4}') THEN NULL ELSE try_strptime(trim(\"c\"), '%d%m%Y')::DATE END)"},
        {"c", T::numeric, T::string, std::nullopt, "CAST(\"c\" AS VARCHAR)"},
        {"c", T::string, T::numeric, std::nullopt, "TRY_CAST(replace(trim(\"c\"), ',', '') AS DOUBLE)"},
        {"c", T::boolean, T::numeric, std::nullopt, "TRY_CAST(\"c\" AS DOUBLE)"},
        {"c", T::dateTime, T::date, std::nullopt, "CAST(\"c\" AS DATE)"},
        {"c", T::boolean, T::date, std::nullopt, "TRY_CAST(\"c\" AS DATE)"},
        {"c", T::date, T::dateTime, std::nullopt, "CAST(\"c\" AS TIMESTAMP)"},
        {"c", T::boolean, T::dateTime, std::nullopt, "TRY_CAST(\"c\" AS TIMESTAMP)"},
        {"c", T::string, T::boolean, std::nullopt, "TRY_CAST(\"c\" AS BOOLEAN)"},
        // Same type but a format chosen: the conversion is still written.
        {"c", T::date, T::date, TextDateFormat::isoYmd, "TRY_CAST(\"c\" AS DATE)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(castExpressionForColumn(c.name, c.from, c.to, c.dateFormat), c.expected) << c.name;
    }
    // Without a format: the multi-layout reading with the Excel serial fallback.
    EXPECT_EQ(castExpressionForColumn("c", T::string, T::date), duckDbStringColumnToDateExpr("\"c\""));
    // castExpressionForColumn takes the bare name and quotes it, while the helpers on the expected
    // side take a ready SQL expression, so the quotes are written out here.
    EXPECT_EQ(castExpressionForColumn("c", T::string, T::dateTime), duckDbStringColumnToTimestampExpr("\"c\""));
    EXPECT_EQ(castExpressionForColumn("c", T::numeric, T::date), duckDbNumericColumnToDateExpr("\"c\""));
}

TEST(ColumnTypeUtils, SchemaChangeWarnings) {
    auto edit = [](std::string oldName, std::string newName, T from, T to) {
        TableSchemaColumnEdit e;
        e.oldName = std::move(oldName);
        e.newName = std::move(newName);
        e.oldType = from;
        e.newType = to;
        return e;
    };
    // Six edits give four warnings in the order of the edits. A pure rename is silent because its
    // type stays the same, and numeric to string is silent although the type changes.
    const auto warnings = schemaChangeWarnings({
        edit("Renamed", "New", T::numeric, T::numeric),
        edit("Flag", "Flag", T::boolean, T::date),
        edit("N", "N", T::numeric, T::string),
        edit("S", "S", T::string, T::numeric),
        edit("D", "D", T::dateTime, T::date),
        edit("X", "X", T::numeric, T::boolean),
    });
    // The escaped bytes are the UTF-8 form of a long dash. The last two literals have no comma
    // between them, so they join into one warning.
    const std::vector<std::string> expected = {
        "\"Flag\": converting Boolean to Date \xE2\x80\x94 some values may become NULL or unexpected.",
        "\"S\": converting String to Numeric \xE2\x80\x94 values that are not valid numbers will become NULL.",
        "\"D\": converting DateTime to Date \xE2\x80\x94 time precision may be lost or values may become NULL.",
        "\"X\": converting Numeric to Boolean \xE2\x80\x94 only 0/1-style values convert predictably; others may "
        "become NULL.",
    };
    EXPECT_EQ(warnings, expected);
}

TEST(ColumnTypeUtils, ValidateColumnNames) {
    // Sets the new name alone, so the old name and the types keep their defaults and have no part
    // in the expected results.
    auto named = [](std::vector<std::string> names) {
        std::vector<TableSchemaColumnEdit> edits;
        for (auto& n : names) {
            TableSchemaColumnEdit e;
            e.newName = n;
            edits.push_back(e);
        }
        return edits;
    };
    // Names are compared after trimming, so \"a\" and \" a \" clash, and the message shows the
    // trimmed name.
    EXPECT_EQ(validateColumnNames(named({"a", " a "})),
              std::optional<std::string>("Duplicate column name: \"a\". Each field must have a unique name."));
    // Names that differ in case are accepted as two columns here.
    EXPECT_EQ(validateColumnNames(named({"A", "a"})), std::nullopt);
    EXPECT_EQ(validateColumnNames(named({"ok", "  "})),
              std::optional<std::string>("Column name cannot be empty or contain double quotes."));
    EXPECT_EQ(validateColumnNames(named({"x\"y"})),
              std::optional<std::string>("Column name cannot be empty or contain double quotes."));
}

TEST(ColumnTypeUtils, EditableTypeFromDuckDb) {
    // Case, outer blanks and a precision such as (18,2) must not matter. INTERVAL begins with the
    // same letters as INTEGER but has to stay a string, so a bare prefix test on INT would break
    // it.
    const std::vector<std::pair<std::string, T>> cases = {
        {"decimal(18,2)", T::numeric}, {"TIMESTAMP WITH TIME ZONE", T::dateTime}, {"UBIGINT", T::numeric},
        {" bool ", T::boolean},        {"DATE", T::date},                         {"TIME", T::dateTime},
        {"INTEGER", T::numeric},       {"VARCHAR", T::string},                    {"INTERVAL", T::string},
    };
    for (const auto& [type, expected] : cases) EXPECT_EQ(editableTypeFromDuckDb(type), expected) << type;
}

TEST(ColumnTypeUtils, InferTextColumnKind) {
    using K = InferredTextColumnKind;
    // Seven date-times in ten samples are enough to choose dateTime despite three stray texts. In
    // the table below, two numbers out of three are not enough for numeric.
    std::vector<std::string> sevenDateTimes(7, "2024-01-05 10:00");
    sevenDateTimes.insert(sevenDateTimes.end(), {"a", "b", "c"});
    // Blank samples carry no evidence and leave the kind at string. Eight digits that form a real
    // date win over a number, as with 20240131, while nine or ten digits stay numeric. A zero
    // before a decimal point is not a code's leading zero, so 0.5 remains a number.
    const std::vector<std::pair<std::vector<std::string>, K>> cases = {
        {{}, K::string},
        {{" ", ""}, K::string},
        {sevenDateTimes, K::dateTime},
        {{"1,234.5", "2", "x"}, K::string},
        {{"20240131"}, K::date},
        {{"1,234.5", "2", "-3e2"}, K::numeric},
        {{"1/5/2024", "12-31-99"}, K::date},
        // Document numbers of ten digits are numbers, never dates of a far year.
        {{"3000340416", "3000340417", "3000340418"}, K::numeric},
        {{"300034041"}, K::numeric},
        // Codes with leading zeros keep them: text.
        {{"00123", "04711", "01000"}, K::string},
        {{"0", "0.5", "10"}, K::numeric},
    };
    for (const auto& [samples, expected] : cases) EXPECT_EQ(inferTextColumnKind(samples), expected) << toString(expected);
}

TEST(ColumnTypeUtils, GuessNumericDecimalsFromSamples) {
    // The longest fraction decides: 1.50, 2.125 and 3 give 3. A fraction of zeros counts as none,
    // thousands commas are ignored, and ten decimals are capped at 8. Without a readable number
    // the guess is 2.
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"1.50", "2.125", "3"}, 3}, {{"1.000"}, 0}, {{"abc"}, 2}, {{"0.1234567891"}, 8}, {{}, 2}, {{"1,234.5"}, 1},
    };
    for (const auto& [samples, expected] : cases) EXPECT_EQ(guessNumericDecimalsFromSamples(samples), expected);
}

}  // namespace
}  // namespace fernhollow
