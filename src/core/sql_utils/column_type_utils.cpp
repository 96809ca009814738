/*
 * Supports changing column types in a table and proposing types for imported text. For a schema
 * edit it checks the new names, words warnings about values that may be lost, and builds the SQL
 * expression that converts each old column, leaving the reading of text and numbers as dates to
 * the DuckDB expression helpers. For an import it judges sample texts by counting how many look
 * like numbers, dates or date-times. The functions share no changing state and can be called in
 * any order.
 */
#include "core/sql_utils/column_type_utils.h"

#include <algorithm>
#include <set>

#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_type_map.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// The dash is spelled as UTF-8 bytes, so the text does not depend on the source file's encoding.
const char* const emDash = "\xE2\x80\x94";

std::string removeCommas(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != ',') out += c;
    }
    return out;
}

struct WarningRow {
    EditableColumnType from;
    EditableColumnType to;
    const char* text;  // after the quoted name and ": "
};

// Conversions from text or numbers: one wording per target.
const std::vector<WarningRow>& specificWarnings() {
    using T = EditableColumnType;
    // Holds each change from text or numbers to another type except text, which
    // schemaChangeWarnings() skips; a pair left out here would give no warning, as
    // genericWarningEnding() has none for these sources.
    static const std::vector<WarningRow> rows = {
        {T::string, T::numeric, "converting String to Numeric \xE2\x80\x94 values that are not valid numbers will become NULL."},
        {T::string, T::date, "converting String to Date \xE2\x80\x94 values that are not valid dates will become NULL."},
        {T::string, T::dateTime, "converting String to DateTime \xE2\x80\x94 values that are not valid datetimes will become NULL."},
        {T::string, T::boolean, "converting String to Boolean \xE2\x80\x94 values that are not recognized as true/false will become NULL."},
        {T::numeric, T::date, "converting Numeric to Date \xE2\x80\x94 only values that represent valid dates will convert; others may become NULL."},
        {T::numeric, T::dateTime, "converting Numeric to DateTime \xE2\x80\x94 only values that represent valid datetimes will convert; others may become NULL."},
        {T::numeric, T::boolean, "converting Numeric to Boolean \xE2\x80\x94 only 0/1-style values convert predictably; others may become NULL."},
    };
    return rows;
}

// Conversions from the other types: a fixed ending per source type.
std::optional<std::string> genericWarningEnding(EditableColumnType from) {
    switch (from) {
        case EditableColumnType::date: return "some values may become NULL or unexpected.";
        case EditableColumnType::dateTime: return "time precision may be lost or values may become NULL.";
        case EditableColumnType::boolean: return "some values may become NULL or unexpected.";
        default: return std::nullopt;
    }
}

}  // namespace

std::string editableColumnTypeWord(EditableColumnType type) {
    switch (type) {
        case EditableColumnType::string: return "String";
        case EditableColumnType::numeric: return "Numeric";
        case EditableColumnType::date: return "Date";
        case EditableColumnType::dateTime: return "DateTime";
        case EditableColumnType::boolean: return "Boolean";
    }
    return "String";
}

std::string toString(EditableColumnType type) {
    // Indexed by the enumerator's value, so the order must follow the enum's declaration; a new
    // member needs a name here too.
    static const char* names[] = {"string", "numeric", "date", "dateTime", "boolean"};
    return std::string("EditableColumnType.") + names[static_cast<int>(type)];
}

std::string toString(InferredTextColumnKind kind) {
    static const char* names[] = {"string", "numeric", "date", "dateTime"};
    // Bound to the declaration order of its enum in the same way.
    return std::string("InferredTextColumnKind.") + names[static_cast<int>(kind)];
}

// Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b".
std::string sqlQuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

// Picks the expression by target type first and source type second. The formats matter only when
// text is read as a date or date-time; other pairs ignore them.
std::string castExpressionForColumn(const std::string& oldName, EditableColumnType oldType, EditableColumnType newType,
                                    std::optional<TextDateFormat> dateFormat,
                                    std::optional<TextDateTimeFormat> dateTimeFormat) {
    using T = EditableColumnType;
    const std::string q = sqlQuoteIdentifier(oldName);
    // With a format given, an unchanged type still goes through the switch: text to text then
    // yields a cast to VARCHAR instead of the bare name.
    if (oldType == newType && !dateFormat && !dateTimeFormat) return q;
    switch (newType) {
        case T::string: return "CAST(" + q + " AS VARCHAR)";
        case T::numeric:
            // Text loses its commas before the cast, so "1,234" reads as 1234; the other types are
            // cast directly, giving NULL where that fails.
            return oldType == T::string ? duckDbStringColumnToDoubleExpr(q) : "TRY_CAST(" + q + " AS DOUBLE)";
        case T::date:
            switch (oldType) {
                case T::string: return duckDbStringColumnToDateExpr(q, dateFormat);
                // A number DuckDB does not itself cast to a date is read as a serial day when it
                // is at least 1 and below 1000000: 45292 days from 1899-12-30 is 2024-01-01.
                case T::numeric: return duckDbNumericColumnToDateExpr(q);
                case T::dateTime: return "CAST(" + q + " AS DATE)";
                default: return "TRY_CAST(" + q + " AS DATE)";
            }
        case T::dateTime:
            switch (oldType) {
                case T::string: return duckDbStringColumnToTimestampExpr(q, dateTimeFormat);
                case T::numeric: return duckDbNumericColumnToTimestampExpr(q);
                case T::date: return "CAST(" + q + " AS TIMESTAMP)";
                default: return "TRY_CAST(" + q + " AS TIMESTAMP)";
            }
        case T::boolean: return "TRY_CAST(" + q + " AS BOOLEAN)";
    }
    return q;
}

// Gives at most one warning per edit, in the order of the edits. A pair listed in
// specificWarnings() uses that wording; otherwise the source type's ending is used, so Date to
// Boolean ends with "some values may become NULL or unexpected."
std::vector<std::string> schemaChangeWarnings(const std::vector<TableSchemaColumnEdit>& edits) {
    std::vector<std::string> out;
    for (const auto& e : edits) {
        // Changes to text are passed over, as is an edit that sets only a format.
        if (e.oldType == e.newType || e.newType == EditableColumnType::string) continue;
        const std::string opening = "\"" + e.oldName + "\": ";
        bool found = false;
        for (const auto& row : specificWarnings()) {
            if (row.from == e.oldType && row.to == e.newType) {
                out.push_back(opening + row.text);
                found = true;
                break;
            }
        }
        if (found) continue;
        if (const auto ending = genericWarningEnding(e.oldType)) {
            out.push_back(opening + "converting " + editableColumnTypeWord(e.oldType) + " to " +
                          editableColumnTypeWord(e.newType) + " " + emDash + " " + *ending);
        }
    }
    return out;
}

// Names are compared after trimming, so "id" and " id " count as duplicates. Checking stops at the
// first problem, and an empty list passes.
std::optional<std::string> validateColumnNames(const std::vector<TableSchemaColumnEdit>& edits) {
    std::set<std::string> seen;
    for (const auto& e : edits) {
        const std::string name = config_text::trim(e.newName);
        if (!isValidTableColumnName(name)) return std::string("Column name cannot be empty or contain double quotes.");
        // insert() reports false when the name is already in the set, so one call both tests and
        // records it.
        if (!seen.insert(name).second) {
            return "Duplicate column name: \"" + name + "\". Each field must have a unique name.";
        }
    }
    return std::nullopt;
}

bool isValidTableColumnName(const std::string& name) {
    const std::string t = config_text::trim(name);
    return !t.empty() && t.find('"') == std::string::npos;
}

EditableColumnType editableTypeFromDuckDb(const std::string& duckDbType) {
    using T = EditableColumnType;
    const std::string category = DuckDbTypeMap::categoryOf(duckDbType);
    if (category == "Logical") return T::boolean;
    if (category == "Date") return T::date;
    if (category == "Datetime") return T::dateTime;
    if (category == "Numeric") return T::numeric;
    // Any other category falls back to text.
    return T::string;
}

namespace column_type_utils_detail {

bool allDigits(const std::string& text) {
    // The empty test is needed because all_of is true for an empty range.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "007", "01234": a code whose zeros a number would drop.
bool isZeroPaddedCode(const std::string& text) { return text.size() > 1 && text[0] == '0' && allDigits(text); }

// Only a compact yyyymmdd is a date written without separators; a longer run of digits is a
// number or an identifier (a ten-digit document number read as a date gives the year 300034).
bool isDigitsNoDate(const std::string& text) { return allDigits(text) && text.size() != 8; }

}  // namespace column_type_utils_detail

// Each non-blank sample may count as a number and also as a date or date-time, but never as both
// of the latter. A kind is proposed when at least 70 percent of those samples fit it; ties go to
// date-time, then date, then number.
InferredTextColumnKind inferTextColumnKind(const std::vector<std::string>& samples) {
    using namespace column_type_utils_detail;
    // Checks the shape only, so 31/12/24 and 12/31/24 both count as dates whichever order the
    // column uses.
    static const ConfigRegex shortDate(R"(^(\d{1,2})[/-](\d{1,2})[/-](\d{2,4})$)");
    std::size_t numeric = 0;
    std::size_t date = 0;
    std::size_t dateTime = 0;
    std::size_t m = 0;
    for (const auto& s : samples) {
        const std::string t = config_text::trim(s);
        if (t.empty()) continue;
        // Blank samples stay out of the total, so a sparsely filled column is judged by its filled
        // cells.
        ++m;
        if (!isZeroPaddedCode(t) && parseFloatingPointText(removeCommas(t))) ++numeric;
        // Runs after the number count, so a plain "1234567890" has been counted as numeric by now,
        // while "007" adds only to the total and so pulls the column towards text.
        if (isDigitsNoDate(t)) continue;
        const bool isDateTime = sampleLooksLikeDateTime(t);
        if (isDateTime) {
            ++dateTime;
        } else if (readIso8601(t) || shortDate.matches(t) || textSampleMatchesDateFormat(t, TextDateFormat::dMonYy)) {
            ++date;
        }
    }
    // Without this exit the threshold below would be 0 and an empty column would pass as
    // date-time.
    if (m == 0) return InferredTextColumnKind::string;
    // 70 percent rounded up in whole numbers: 10 samples need 7, 5 need 4, and 3 need all 3.
    const std::size_t threshold = (7 * m + 9) / 10;
    if (dateTime >= threshold && dateTime >= date && dateTime >= numeric) return InferredTextColumnKind::dateTime;
    if (date >= threshold && date >= numeric) return InferredTextColumnKind::date;
    if (numeric >= threshold) return InferredTextColumnKind::numeric;
    return InferredTextColumnKind::string;
}

// Finds the most decimal places any numeric sample really uses, limited to `most`, which must not
// be negative because std::clamp needs ordered bounds.
int guessNumericDecimalsFromSamples(const std::vector<std::string>& samples, int most) {
    // Stays unset until a number is seen, which separates "no numbers" (2 places) from "whole
    // numbers only" (0 places).
    std::optional<int> result;
    for (const auto& s : samples) {
        // Commas are taken as thousands separators and go before parsing.
        const std::string t = removeCommas(config_text::trim(s));
        if (t.empty() || !parseFloatingPointText(t)) continue;
        const auto dot = t.rfind('.');
        int candidate = 0;
        if (dot != std::string::npos) {
            for (std::size_t i = dot + 1; i < t.size(); ++i) {
                // The last nonzero digit decides, so trailing zeros do not count: "1,234.50" gives
                // 1, "0.0625" gives 4 and "12.00" gives 0.
                if (t[i] >= '1' && t[i] <= '9') candidate = static_cast<int>(i - dot);
            }
        }
        result = std::max(result.value_or(0), candidate);
    }
    if (!result) return 2;
    return std::clamp(*result, 0, most);
}

}  // namespace fernhollow
