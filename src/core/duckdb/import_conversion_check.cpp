/*
 * Counts the values that an import's type conversion lost and puts the result into words. A
 * ConversionCheck is filled in two ways: runConversionCheck evaluates text and cast expressions
 * over a staged table, while runConversionLossStage reads the temp table made by the statement
 * from conversionLossStageSql, which must have been run first. Both give counts and a few example
 * rows for each column with losses. conversionCheckSummary turns them into text, and the last two
 * functions take such a text apart again.
 */
#include "core/duckdb/import_conversion_check.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/records/db_value.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace import_conversion_check_detail {

// A missing or blank text has nothing to lose, so its NULL after the cast is not counted.
std::string nonBlank(const ConversionCheckColumn& column) {
    return "(" + column.textExpr + ") IS NOT NULL AND trim(" + column.textExpr + ") <> ''";
}

// For a cast to a whole number, "abc" is counted because it becomes NULL, while "  " is not.
std::string nulledCondition(const ConversionCheckColumn& column) {
    return nonBlank(column) + " AND (" + column.castExpr + ") IS NULL";
}

// Finds values that survived the cast but changed. If the text reads exactly as 1.239 and the cast
// gives 1.24, the row counts. The cast must not be NULL here, while nulledCondition needs it NULL,
// so no row is counted in both.
std::string cutCondition(const ConversionCheckColumn& column) {
    // A constant condition keeps two counts for each column, which the reader of the result relies
    // on.
    if (!column.exactExpr) return "false";
    const std::string cast =
        column.exactType ? "TRY_CAST((" + column.castExpr + ") AS " + *column.exactType + ")" : "(" + column.castExpr + ")";
    // An exact reading that is NULL is no evidence of a change, so it is ruled out; IS DISTINCT
    // FROM alone would report it as different.
    const std::string differs = "(" + *column.exactExpr + ") IS DISTINCT FROM " + cast + " AND (" + *column.exactExpr +
                                ") IS NOT NULL";
    return nonBlank(column) + " AND " + cast + " IS NOT NULL AND (" + differs +
           (column.pastExactExpr ? " OR " + *column.pastExactExpr : std::string()) + ")";
}

int64_t countOf(const DbValue& value) { return dbValueInteger(value).value_or(0); }

std::string plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace import_conversion_check_detail

int64_t ConversionCheck::total() const {
    int64_t n = 0;
    // toUtc and absent stay out of the sum: those values are reported but not counted as failed
    // conversions.
    for (const ColumnConversionLoss& column : columns) n += column.becameNull + column.wereCut + column.reshaped;
    return n;
}

ConversionCheck runConversionCheck(DuckDbManager& manager, const std::string& stageTable,
                                   const std::vector<ConversionCheckColumn>& columns,
                                   const std::string& rowNumberExpr) {
    using namespace import_conversion_check_detail;
    ConversionCheck check;
    if (columns.empty()) return check;
    std::string counts;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // All columns are counted in one query, two values each: column i is read back at 2 * i
        // and 2 * i + 1, so the third column is at 4 and 5. Changing the number of counts means
        // changing both loops.
        counts += (i ? ",\n  " : "  ") + std::string("count(*) FILTER (WHERE ") + nulledCondition(columns[i]) +
                  "), count(*) FILTER (WHERE " + cutCondition(columns[i]) + ")";
    }
    const DbRows totals = manager.query("SELECT\n" + counts + "\nFROM " + stageTable);
    if (totals.empty()) return check;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        ColumnConversionLoss loss;
        loss.column = columns[i].name;
        loss.becameNull = countOf(totals[0].value(2 * i));
        loss.wereCut = countOf(totals[0].value(2 * i + 1));
        // Columns without a loss stay out of the result and cost no query for examples.
        if (loss.becameNull + loss.wereCut == 0) continue;
        const DbRows examples =
            manager.query("SELECT " + rowNumberExpr + ", " + columns[i].textExpr + " FROM " + stageTable + " WHERE (" +
                          nulledCondition(columns[i]) + ") OR (" + cutCondition(columns[i]) + ") ORDER BY rowid LIMIT " +
                          std::to_string(kConversionCheckExamples));
        for (const DbRow& row : examples) loss.examples.push_back({countOf(row.value(0)), dbValueText(row.value(1))});
        check.columns.push_back(std::move(loss));
    }
    return check;
}

// One SELECT for each column, joined by UNION ALL. A row enters the stage when the column's `side`
// is not NULL, and the typed value tells the kind of loss: NULL means it became empty, anything
// else that it was changed. rowid starts at 0, so rowid 4 is reported as row 5.
std::string conversionLossStageSql(const std::string& stageTable, const std::string& table,
                                   const std::vector<ConversionSideColumn>& columns) {
    std::string branches;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ConversionSideColumn& column = columns[i];
        branches += std::string(i ? "\nUNION ALL\n" : "") + "SELECT " + std::to_string(i + 1) + " AS fh_order, " +
                    duckDbSqlStringLiteral(column.name) + " AS fh_column, rowid + 1 AS fh_row, " + column.side +
                    " AS fh_text, " + column.typed + " IS NULL AS fh_nulled FROM " + table + " WHERE " + column.side +
                    " IS NOT NULL";
    }
    if (branches.empty()) {
        // Without columns, a SELECT of the same five names and no rows still makes a table that
        // runConversionLossStage can read.
        branches = "SELECT 0 AS fh_order, '' AS fh_column, 0::BIGINT AS fh_row, '' AS fh_text, false AS fh_nulled "
                   "WHERE false";
    }
    return "CREATE OR REPLACE TEMP TABLE " + stageTable + " AS\n" + branches;
}

ConversionCheck runConversionLossStage(DuckDbManager& manager, const std::string& stageTable) {
    using namespace import_conversion_check_detail;
    ConversionCheck check;
    // Grouping by fh_order keeps two columns of the same name apart and in their given order. A
    // column without losses has no rows, hence no group, and needs no test for zero. fh_nulled
    // comes from IS NULL and is never NULL itself, so the two counts cover the whole group.
    const DbRows totals = manager.query("SELECT fh_order, any_value(fh_column), count(*) FILTER (WHERE fh_nulled), "
                                        "count(*) FILTER (WHERE NOT fh_nulled) FROM " +
                                        stageTable + " GROUP BY fh_order ORDER BY fh_order");
    for (const DbRow& total : totals) {
        ColumnConversionLoss loss;
        loss.column = dbValueText(total.value(1));
        loss.becameNull = countOf(total.value(2));
        loss.wereCut = countOf(total.value(3));
        const DbRows examples = manager.query("SELECT fh_row, fh_text FROM " + stageTable + " WHERE fh_order = " +
                                              std::to_string(countOf(total.value(0))) + " ORDER BY fh_row LIMIT " +
                                              std::to_string(kConversionCheckExamples));
        for (const DbRow& row : examples) loss.examples.push_back({countOf(row.value(0)), dbValueText(row.value(1))});
        check.columns.push_back(std::move(loss));
    }
    return check;
}

// Keeps only columns with lost or changed values and clears their notes on UTC and absent members,
// so a summary of the copy speaks of losses alone.
ConversionCheck ConversionCheck::warnings() const {
    ConversionCheck out;
    out.sourceNote = sourceNote;
    for (const ColumnConversionLoss& column : columns) {
        if (column.becameNull + column.wereCut + column.reshaped == 0) continue;
        out.columns.push_back(column);
        out.columns.back().toUtc = 0;
        out.columns.back().firstToUtc.reset();
        out.columns.back().absent = 0;
    }
    return out;
}

std::string conversionCheckSummary(const ConversionCheck& check) {
    using namespace import_conversion_check_detail;
    if (check.empty()) return "";
    std::string out = check.sourceNote;
    if (check.total() > 0) out += std::string(out.empty() ? "" : "\n") + plural(check.total(), "value", "values") + " did not convert:";
    for (const ColumnConversionLoss& column : check.columns) {
        if (column.toUtc > 0) {
            if (!out.empty()) out += "\n";
            // firstToUtc is read without a test, so whoever sets toUtc above 0 must set the first
            // example too.
            out += column.column + ": " + plural(column.toUtc, "date-time", "date-times") +
                   " written with an offset from UTC stored as UTC (row " + std::to_string(column.firstToUtc->row) +
                   " \"" + column.firstToUtc->text + "\")";
        }
        if (column.absent > 0) {
            if (!out.empty()) out += "\n";
            out += column.column + ": " + plural(column.absent, "record has", "records have") + " no such member (left empty)";
        }
        if (column.becameNull + column.wereCut + column.reshaped == 0) continue;
        // The line break needs no test here: a column with a loss makes total() positive, so the
        // heading line is already in place.
        out += "\n" + column.column + ": ";
        std::string parts;
        // Zero counts are left out. With becameNull 2 and wereCut 1 the parts read "2 became
        // empty, 1 was rounded".
        const auto part = [&parts](int64_t n, const char* one, const char* many) {
            if (n) parts += (parts.empty() ? "" : ", ") + plural(n, one, many);
        };
        part(column.becameNull, "became empty", "became empty");
        part(column.wereCut, "was rounded", "were rounded");
        part(column.reshaped, "lost a leading zero or a trailing point", "lost a leading zero or a trailing point");
        out += parts;
        std::string examples;
        for (const ConversionLossExample& example : column.examples) {
            examples += (examples.empty() ? "" : ", ") + std::string("row ") + std::to_string(example.row) + " \"" +
                        example.text + "\"";
        }
        if (!examples.empty()) out += " (" + examples + ")";
    }
    return out;
}

std::string sourceNoteOfSummary(const std::string& summary) {
    for (const std::string_view start : kSourceNoteStarts) {
        // Works because the summary puts the source note first. Without a line break find gives
        // npos, and substr then returns the whole text.
        if (summary.starts_with(start)) return summary.substr(0, summary.find('\n'));
    }
    return "";
}

bool summaryTellsLostValues(const std::string& summary) {
    // A summary that is only a source note is as long as that note and gives false; one more line
    // gives true. With no known note the size is 0, so a summary that is not empty gives true.
    return !summary.empty() && sourceNoteOfSummary(summary).size() < summary.size();
}

}  // namespace fernhollow
