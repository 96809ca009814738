/*
 * Finds the date-time cells of a CSV file that carry a UTC offset, by querying the file through
 * the gateway, and merges the counts into a conversion report. One inner select, with a text and a
 * flag per date-time column, serves two queries: an unordered count that ends the work when it
 * finds nothing, then a numbered read for the first row and its text. Reader and casts come from
 * the import's own SQL builder. The merge then matches the resulting list to the report by column
 * name.
 */
#include "core/sql_generators/csv_datetimes_in_utc.h"

#include <algorithm>

#include "core/duckdb/sql_gateway.h"
#include "core/records/db_value.h"
#include "core/sql_generators/csv_statement_shape.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

std::vector<ColumnConversionLoss> countCsvDateTimesInUtc(SqlGateway& gateway,
                                                         const std::vector<CsvColumnImportSpec>& columns,
                                                         const CsvUtcReading& reading) {
    std::vector<std::size_t> dateTimes;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (gentext::toLower(columns[i].typeKey) == "datetime") dateTimes.push_back(i);
    if (dateTimes.empty()) return {};
    CsvTextReaderSql reader = buildCsvTextReaderSql(columns, reading.delimiter, reading.readerPath, reading.ignoreRows,
                                                    std::nullopt, reading.header, reading.fileColumns, reading.quote);
    if (reading.padShortRecords) reader.reader = csvReaderPaddingShortRecords(reader.reader);
    std::string inner;
    std::string outer;
    // Position k in this list numbers the aliases fh_t<k> and fh_u<k>, while the value stored
    // there is the index in `columns`. With columns string, datetime, numeric, datetime it holds 1
    // and 3, so fh_u1 belongs to columns[3].
    std::vector<std::size_t> asked;
    for (std::size_t i : dateTimes) {
        if (!reader.columns[i]) continue;
        const std::string k = std::to_string(asked.size());
        const std::string text = *reader.columns[i];
        // Only a value that reads: one that does not is counted as lost.
        inner += ",\n  " + text + " AS fh_t" + k + ",\n  " + duckDbIsoDateTimeHasOffsetExpr(text) + " AND " +
                 csvColumnCastExpr(text, columns[i]) + " IS NOT NULL AS fh_u" + k;
        // Each column adds three aggregates in a fixed order (count, first line, text on that
        // line), and the loop over the result relies on it: column k starts at 3 * k, so the
        // second column's values are 3, 4 and 5.
        outer += std::string(outer.empty() ? "" : ",\n  ") + "count(*) FILTER (WHERE fh_u" + k +
                 "), min(fh_line) FILTER (WHERE fh_u" + k + "), arg_min(fh_t" + k + ", fh_line) FILTER (WHERE fh_u" + k +
                 ")";
        asked.push_back(i);
    }
    if (asked.empty()) return {};
    // Most files hold none: a count on the reader's threads says so before the ordered read that
    // finds the first.
    std::string any;
    for (std::size_t k = 0; k < asked.size(); ++k)
        any += std::string(k ? " OR " : "") + "fh_u" + std::to_string(k);
    // The constant takes the place of the line number: `inner` opens with a comma and needs an
    // item before it, and this query asks the reader for no ordinality.
    const std::string unordered = "SELECT count(*) FILTER (WHERE " + any + ")\nFROM (SELECT\n  0 AS fh_line" + inner +
                                  "\nFROM " + reader.reader + ")";
    const DbRows seen = gateway.query(unordered);
    if (seen.empty() || dbValueInteger(seen[0].value(0)).value_or(0) == 0) return {};
    const DbRows rows = gateway.query("SELECT\n  " + outer + "\nFROM (SELECT\n  ordinality AS fh_line" + inner +
                                      "\nFROM " + reader.reader + " WITH ORDINALITY)");
    std::vector<ColumnConversionLoss> out;
    if (rows.empty()) return out;
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const int64_t count = dbValueInteger(rows[0].value(3 * k)).value_or(0);
        if (count == 0) continue;
        ColumnConversionLoss loss;
        loss.column = columns[asked[k]].name;
        loss.toUtc = count;
        loss.firstToUtc = ConversionLossExample{dbValueInteger(rows[0].value(3 * k + 1)).value_or(0),
                                                dbValueText(rows[0].value(3 * k + 2))};
        out.push_back(std::move(loss));
    }
    return out;
}

void addCsvDateTimesInUtc(ConversionCheck& check, const std::vector<ColumnConversionLoss>& inUtc) {
    for (const ColumnConversionLoss& column : inUtc) {
        auto same = std::find_if(check.columns.begin(), check.columns.end(),
                                 [&column](const ColumnConversionLoss& c) { return c.column == column.column; });
        if (same == check.columns.end()) {
            check.columns.push_back(column);
        } else {
            // Only the UTC fields are written, so the losses already noted for this column stay.
            same->toUtc = column.toUtc;
            same->firstToUtc = column.firstToUtc;
        }
    }
}

}  // namespace fernhollow
