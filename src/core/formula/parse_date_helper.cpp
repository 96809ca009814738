/*
 * Builds the SQL and the messages behind choosing a date format for a text field. The values read
 * with sampleSql are meant for suggest, whose preset id then goes to messageAfterChoice to be
 * compared with what the user picked; buildExpression turns the chosen spec into SQL. The
 * functions keep no state between calls.
 */
#include "core/formula/parse_date_helper.h"

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow::parse_date_helper {

std::string buildExpression(bool asTimestamp, const std::string& fieldName, const FlexibleDateParseSpec& spec) {
    const std::string quoted = quoteFieldName(fieldName);
    return asTimestamp ? FlexibleDateParse::toTimestampSql(quoted, spec) : FlexibleDateParse::toDateSql(quoted, spec);
}

std::string sampleSql(const std::string& tableName, const std::string& fieldName) {
    const std::string value = "trim(CAST(" + sqlQuoteIdentifier(fieldName) + " AS VARCHAR))";
    // The same trimmed text is selected and tested, so values of blanks alone are dropped, and
    // NULL fails the comparison as well. Without an ORDER BY, which 80 values come back is not
    // fixed.
    return "SELECT " + value + " AS v FROM " + sqlQuoteIdentifier(tableName) + " WHERE " + value + " <> '' LIMIT 80";
}

std::string presetLabel(const std::string& id) {
    if (auto date = TextDateFormat::fromStorageId(id)) return date->label();
    if (auto dateTime = TextDateTimeFormat::fromStorageId(id)) return dateTime->label();
    return id;
}

Suggestion suggest(bool asTimestamp, const std::vector<std::string>& samples) {
    const FlexibleDateParseSpec spec =
        asTimestamp ? FlexibleDateParse::suggestTimestampSpec(samples) : FlexibleDateParse::suggestDateSpec(samples);
    // Only a preset that carries an id counts as a suggestion. Otherwise the message tells an
    // absence of samples apart from samples that gave no clear format.
    if (spec.mode != FlexibleDateParseMode::preset || !spec.presetId) {
        return {std::nullopt, samples.empty() ? "No sample values available to suggest a format."
                                              : "Could not confidently suggest a format \u2014 pick one below."};
    }
    return {spec.presetId, "Suggested: " + presetLabel(*spec.presetId) + " (\u2192). Select it or choose another format."};
}

std::optional<std::string> messageAfterChoice(const FlexibleDateParseSpec& chosen,
                                              const std::optional<std::string>& suggestedId) {
    if (chosen.mode == FlexibleDateParseMode::custom) return std::string("Custom strptime pattern");
    // Both ids are needed for a comparison; if either is missing, the result is none.
    if (chosen.mode == FlexibleDateParseMode::preset && suggestedId && chosen.presetId) {
        if (*chosen.presetId == *suggestedId) return std::string("Using suggested format.");
        return "Using your selection (suggested was " + presetLabel(*suggestedId) + ").";
    }
    return std::nullopt;
}

}  // namespace fernhollow::parse_date_helper
