/*
 * Supplies the formula help for DuckDB expressions: a fixed list of categories, a fixed table of
 * entries, and a search over that table. The two tables are built on first use and shared by
 * reference, while the search returns copies that belong to the caller. Categories and entries are
 * tied together only by equal text, which the filter compares exactly. A search first narrows by
 * category and then looks for the query in the texts of the entries that remain, so with no
 * category and no query it returns the whole table.
 */
#include "core/formula/duckdb_formula_help_catalog.h"
#include "core/utils/config_text.h"

namespace fernhollow {

// Each name here must be spelled exactly as in the first column of the entries. If one side were
// renamed alone, choosing that category would give an empty list without an error. The entries are
// grouped in this same category order, which keeps an unfiltered listing in step with it.
const std::vector<std::string>& duckDbFormulaHelpCategories() {
    static const std::vector<std::string> categories = {
        "String", "Date & time", "Numeric", "Conversion", "Conditional", "Aggregate", "Multi-row"};
    // The reference stays valid until static objects are destroyed at exit, so callers need no
    // copy.
    return categories;
}

// Texts are filled by position, so swapping two of them still compiles. The signature shows the
// general form, while the template carries descriptive placeholder names such as stringToConvert
// in place of expr. The Excel template takes serials from 1 up to but not including 1000000, drops
// the fraction and adds the days to 1899-12-30: 45292.75 becomes 45292 and gives 2024-01-01. Text
// that is not a number gives NULL there, because TRY_CAST returns NULL where CAST would raise an
// error.
const std::vector<DuckDbFormulaHelpEntry>& duckDbFormulaHelpEntries() {
    // category, signature, template, description, types
    static const std::vector<DuckDbFormulaHelpEntry> entries = {
        {"String", "UPPER(expr)", "UPPER(stringToConvert)", "Converts text to uppercase", "STRING → STRING"},
        {"String", "LOWER(expr)", "LOWER(stringToConvert)", "Converts text to lowercase", "STRING → STRING"},
        {"String", "TRIM(expr)", "TRIM(stringToConvert)", "Removes leading and trailing spaces", "STRING → STRING"},
        {"String", "LTRIM(expr)", "LTRIM(stringToConvert)", "Removes leading spaces", "STRING → STRING"},
        {"String", "RTRIM(expr)", "RTRIM(stringToConvert)", "Removes trailing spaces", "STRING → STRING"},
        {"String", "LENGTH(expr)", "LENGTH(stringToMeasure)", "Number of characters in a string", "STRING → NUMERIC"},
        {"String", "SUBSTRING(expr, start, length)", "SUBSTRING(stringToConvert, startPosition, numberOfCharacters)", "Extracts part of a string (start is 1-based)", "STRING → STRING"},
        {"String", "REPLACE(expr, search, replacement)", "REPLACE(stringToConvert, searchText, replacementText)", "Replaces occurrences of search text", "STRING → STRING"},
        {"String", "CONCAT(expr1, expr2, ...)", "CONCAT(firstString, secondString)", "Joins strings together", "STRING → STRING"},
        {"String", "expr1 || expr2", "firstString || secondString", "Concatenate with || operator", "STRING → STRING"},
        {"String", "SPLIT_PART(expr, delimiter, index)", "SPLIT_PART(stringToSplit, delimiter, segmentIndex)", "Returns one segment after splitting by delimiter", "STRING → STRING"},
        {"String", "STRPOS(haystack, needle)", "STRPOS(textToSearchIn, textToFind)", "Position of needle in haystack (0 if not found)", "STRING → NUMERIC"},
        {"String", "LPAD(expr, width, 'pad')", "LPAD(stringToConvert, totalWidth, ' ')", "Left-pads a string to a fixed width", "STRING → STRING"},
        {"String", "RPAD(expr, width, 'pad')", "RPAD(stringToConvert, totalWidth, ' ')", "Right-pads a string to a fixed width", "STRING → STRING"},
        {"String", "REGEXP_REPLACE(expr, pattern, replacement)", "REGEXP_REPLACE(stringToConvert, pattern, replacementText)", "Replace text using a regular expression", "STRING → STRING"},
        {"Date & time", "CURRENT_DATE", "CURRENT_DATE", "Today's date", "— → DATE"},
        {"Date & time", "CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP", "Current date and time", "— → TIMESTAMP"},
        {"Date & time", "YEAR(date_expr)", "YEAR(dateValue)", "Extracts the year from a date", "DATE → NUMERIC"},
        {"Date & time", "MONTH(date_expr)", "MONTH(dateValue)", "Extracts the month (1–12) from a date", "DATE → NUMERIC"},
        {"Date & time", "DAY(date_expr)", "DAY(dateValue)", "Extracts the day of month from a date", "DATE → NUMERIC"},
        {"Date & time", "DAYNAME(date_expr)", "DAYNAME(dateValue)", "Day name (e.g. Monday)", "DATE → STRING"},
        {"Date & time", "MONTHNAME(date_expr)", "MONTHNAME(dateValue)", "Month name (e.g. January)", "DATE → STRING"},
        {"Date & time", "DAYOFWEEK(date_expr)", "DAYOFWEEK(dateValue)", "Day of week (Sunday = 0 … Saturday = 6)", "DATE → NUMERIC"},
        {"Date & time", "ISODOW(date_expr)", "ISODOW(dateValue)", "ISO day of week (Monday = 1 … Sunday = 7)", "DATE → NUMERIC"},
        {"Date & time", "DATE_DIFF('day', start_date, end_date)", "DATE_DIFF('day', startDate, endDate)", "Number of days between two dates", "DATE, DATE → NUMERIC"},
        {"Date & time", "DATE_ADD(date_expr, INTERVAL 1 DAY)", "DATE_ADD(dateValue, INTERVAL amountToAdd DAY)", "Add time to a date (change DAY to MONTH or YEAR as needed)", "DATE → DATE"},
        {"Date & time", "LAST_DAY(date_expr)", "LAST_DAY(dateValue)", "Last day of the month for a date", "DATE → DATE"},
        {"Date & time", "STRFTIME(date_expr, '%Y-%m-%d')", "STRFTIME(dateValue, '%Y-%m-%d')", "Format a date as text", "DATE → STRING"},
        {"Date & time", "DATE_TRUNC('month', date_expr)", "DATE_TRUNC('month', dateValue)", "Truncate date to month/quarter/year boundary", "DATE → DATE"},
        {"Numeric", "ABS(expr)", "ABS(numericValue)", "Absolute value", "NUMERIC → NUMERIC"},
        {"Numeric", "ROUND(expr, decimals)", "ROUND(numericValue, decimalPlaces)", "Round to a number of decimal places", "NUMERIC → NUMERIC"},
        {"Numeric", "FLOOR(expr)", "FLOOR(numericValue)", "Round down to nearest integer", "NUMERIC → NUMERIC"},
        {"Numeric", "CEIL(expr)", "CEIL(numericValue)", "Round up to nearest integer", "NUMERIC → NUMERIC"},
        {"Numeric", "CEILING(expr)", "CEILING(numericValue)", "Same as CEIL — round up", "NUMERIC → NUMERIC"},
        {"Numeric", "SQRT(expr)", "SQRT(numericValue)", "Square root", "NUMERIC → NUMERIC"},
        {"Numeric", "POWER(base, exponent)", "POWER(base, exponent)", "Raise base to exponent", "NUMERIC → NUMERIC"},
        {"Numeric", "MOD(dividend, divisor)", "MOD(dividend, divisor)", "Remainder after division", "NUMERIC → NUMERIC"},
        {"Numeric", "SIGN(expr)", "SIGN(numericValue)", "Sign of a number (-1, 0, or 1)", "NUMERIC → NUMERIC"},
        {"Numeric", "GREATEST(a, b, ...)", "GREATEST(firstValue, secondValue)", "Largest of the values", "NUMERIC → NUMERIC"},
        {"Numeric", "LEAST(a, b, ...)", "LEAST(firstValue, secondValue)", "Smallest of the values", "NUMERIC → NUMERIC"},
        {"Conversion", "CAST(expr AS VARCHAR)", "CAST(valueToConvert AS VARCHAR)", "Convert a value to text", "ANY → STRING"},
        {"Conversion", "CAST(expr AS DOUBLE)", "CAST(valueToConvert AS DOUBLE)", "Convert a value to decimal number", "STRING, NUMERIC → NUMERIC"},
        {"Conversion", "CAST(expr AS BIGINT)", "CAST(valueToConvert AS BIGINT)", "Convert a value to whole number", "STRING, NUMERIC → NUMERIC"},
        {"Conversion", "CAST(expr AS DATE)", "CAST(valueToConvert AS DATE)", "Cast ISO-like text or a timestamp to date. For masks (YYYYMMDD, m/d/Y, etc.) use Parse to date… or try_strptime below.", "STRING, TIMESTAMP → DATE"},
        {"Conversion", "CAST(expr AS TIMESTAMP)", "CAST(valueToConvert AS TIMESTAMP)", "Cast ISO-like text or a date to timestamp. For custom masks use Parse to date… or try_strptime.", "STRING, DATE → TIMESTAMP"},
        {"Conversion", "TRY_CAST(expr AS DOUBLE)", "TRY_CAST(valueToConvert AS DOUBLE)", "Safe cast to decimal — returns NULL on failure", "STRING → NUMERIC"},
        {"Conversion", "TRY_CAST(expr AS BIGINT)", "TRY_CAST(valueToConvert AS BIGINT)", "Safe cast to integer — returns NULL on failure", "STRING → NUMERIC"},
        {"Conversion", "TRY_CAST(expr AS DATE)", "TRY_CAST(valueToConvert AS DATE)", "Safe ISO-like cast to date — NULL on failure. Prefer Parse to date… or try_strptime for non-ISO masks.", "STRING → DATE"},
        {"Conversion", "STRPTIME(text_expr, '%Y-%m-%d')", "STRPTIME(textToParse, '%Y-%m-%d')", "Parse text into a timestamp using a format", "STRING → TIMESTAMP"},
        {"Conversion", "try_strptime(trim(expr), '%Y%m%d')::DATE", "try_strptime(trim(dateText), '%Y%m%d')::DATE", "Parse YYYYMMDD text to date (NULL on failure)", "STRING → DATE"},
        {"Conversion", "try_strptime(trim(expr), '%m/%d/%Y')::DATE", "try_strptime(trim(dateText), '%m/%d/%Y')::DATE", "Parse m/d/Y text to date (NULL on failure)", "STRING → DATE"},
        {"Conversion", "try_strptime(trim(expr), '%d/%m/%Y')::DATE", "try_strptime(trim(dateText), '%d/%m/%Y')::DATE", "Parse d/m/Y text to date (NULL on failure)", "STRING → DATE"},
        {"Conversion", "(CASE WHEN TRY_CAST(trim(expr) AS DOUBLE) IS NOT NULL AND TRY_CAST(trim(expr) AS DOUBLE) >= 1 AND TRY_CAST(trim(expr) AS DOUBLE) < 1000000 THEN (CAST('1899-12-30' AS DATE) + CAST(FLOOR(TRY_CAST(trim(expr) AS DOUBLE)) AS INTEGER)) ELSE NULL END)", "(CASE WHEN TRY_CAST(trim(excelSerial) AS DOUBLE) IS NOT NULL AND TRY_CAST(trim(excelSerial) AS DOUBLE) >= 1 AND TRY_CAST(trim(excelSerial) AS DOUBLE) < 1000000 THEN (CAST('1899-12-30' AS DATE) + CAST(FLOOR(TRY_CAST(trim(excelSerial) AS DOUBLE)) AS INTEGER)) ELSE NULL END)", "Excel serial number to date (same pattern as Parse to date… / Cleanse)", "STRING, NUMERIC → DATE"},
        {"Conversion", "REPLACE(TRIM(expr), ',', '')", "REPLACE(TRIM(currencyText), ',', '')", "Strip commas then cast — common for currency text", "STRING → STRING"},
        {"Conversion", "TRY_CAST(REPLACE(TRIM(expr), ',', '') AS DOUBLE)", "TRY_CAST(REPLACE(TRIM(currencyText), ',', '') AS DOUBLE)", "Parse numeric text with thousands separators", "STRING → NUMERIC"},
        {"Conditional", "CASE WHEN cond THEN value ELSE other END", "CASE WHEN condition THEN trueValue ELSE falseValue END", "Multi-branch conditional expression", "ANY → ANY"},
        {"Conditional", "IF(condition, true_val, false_val)", "IF(condition, trueValue, falseValue)", "Simple if/then/else", "ANY → ANY"},
        {"Conditional", "COALESCE(expr1, expr2, ...)", "COALESCE(firstValue, secondValue)", "First non-null value", "ANY → ANY"},
        {"Conditional", "NULLIF(expr1, expr2)", "NULLIF(firstValue, secondValue)", "NULL when two values are equal", "ANY → ANY"},
        {"Aggregate", "SUM(expr)", "SUM(numericColumn)", "Sum of values (often in subqueries)", "NUMERIC → NUMERIC"},
        {"Aggregate", "AVG(expr)", "AVG(numericColumn)", "Average of values", "NUMERIC → NUMERIC"},
        {"Aggregate", "COUNT(expr)", "COUNT(columnToCount)", "Count of non-null values", "ANY → NUMERIC"},
        {"Aggregate", "MIN(expr)", "MIN(columnName)", "Minimum value", "ANY → ANY"},
        {"Aggregate", "MAX(expr)", "MAX(columnName)", "Maximum value", "ANY → ANY"},
        {"Multi-row", "Fetch(field, offset[, default])", "Fetch(columnName, rowOffset, defaultValue)", "Value from another row by physical rowid order (positive = ahead, negative = behind, 0 = current). Optional default when the offset is out of range; omit for NULL. Runs as LEAD(...) OVER (ORDER BY rowid).", "ANY, INTEGER[, ANY] → ANY"},
    };
    // Row order is what users of the filter see, since it copies matches from top to bottom
    // without sorting. A new entry therefore belongs beside the others of its category.
    return entries;
}

}  // namespace fernhollow

namespace fernhollow {

// Both arguments narrow the result, and an entry must pass both. With the query "round" and no
// category the result is ROUND, FLOOR, CEIL and CEILING, the last three through their
// descriptions; with the category "String" added it is empty. The query is one phrase and is not
// split into words, so "trim upper" finds nothing although both functions are listed.
std::vector<DuckDbFormulaHelpEntry> filterDuckDbFormulaHelpEntries(const std::string& query,
                                                                   const std::string& category) {
    // Done once ahead of the loop, as the query is the same for each entry. Trimming comes before
    // the empty test below, so a query of blanks only counts as no query and does not hide the
    // table.
    const std::string wanted = config_text::toLower(config_text::trim(query));
    std::vector<DuckDbFormulaHelpEntry> entries;
    for (const DuckDbFormulaHelpEntry& entry : duckDbFormulaHelpEntries()) {
        // An empty category means no restriction. Otherwise the comparison is exact and
        // case-sensitive, unlike the query: "string" matches no entry, whereas "String" does.
        // Skipping here also saves lower-casing the texts of entries that cannot be returned.
        if (!category.empty() && entry.category != category) continue;
        // Starting from true for an empty query accepts the entry outright, so the result does not
        // hang on how config_text::contains treats an empty search text.
        bool hit = wanted.empty();
        // The list holds pointers, so the strings are not copied just to be looped over. Since
        // category and types are searched as well, "numeric" finds the Numeric group and also
        // LENGTH, whose types text ends in NUMERIC.
        for (const std::string* text : {&entry.signature, &entry.templateText, &entry.description, &entry.category,
                                        &entry.types}) {
            // The texts are tested one by one, so a phrase cannot match across the end of one and
            // the start of the next. Keeping the earlier hit in the expression matters: a plain
            // assignment would let the last text, types, decide alone. It also skips the
            // lower-casing once a match is known.
            hit = hit || config_text::contains(config_text::toLower(*text), wanted);
        }
        // Added after the inner loop, so an entry that matches in several texts still appears
        // once. The copy leaves the shared table untouched if the caller edits its result.
        if (hit) entries.push_back(entry);
    }
    return entries;
}

}  // namespace fernhollow
