#include "core/importers/csv/csv_whole_file_check.h"

#include "core/importers/csv/csv_table_import.h"

#include <stdexcept>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/records/db_value.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {

namespace {

// One column the check reads, and where its answers sit in the result row.
struct CheckedCsvColumn {
    const CsvColumnImportSpec* spec = nullptr;
    std::string key;
    std::size_t firstAnswer = 0;
};

std::string csvCheckName(const char* what, std::size_t k) { return std::string("fh_") + what + std::to_string(k); }

// The decimals a canonical number ("-12.50") holds, trailing zeros not counted.
std::string canonicalDecimalsExpr(const std::string& canonical) {
    return "length(rtrim(split_part(" + canonical + ", '.', 2), '0'))";
}
std::string canonicalIntegerDigitsExpr(const std::string& canonical) {
    return "length(ltrim(split_part(ltrim(" + canonical + ", '-'), '.', 1), '0'))";
}

int64_t answerCount(const DbRow& row, std::size_t at) { return dbValueInteger(row.value(at)).value_or(0); }


// One pass over the file for `columns` (indices into the import's): per column the lost cells'
// count; with `propose` also the first one's record and its text, and what the fix is read from.
DbRow runCsvCheckPass(DuckDbManager& manager, const CsvTableImport& import, const CsvTextReaderSql& reader,
                      const std::string& readerPath, const std::vector<std::size_t>& columns, bool propose,
                      std::vector<CheckedCsvColumn>& checked) {
    // The text, then a number's canonical reading, then the typed value, each made once.
    std::string texts;
    std::string canonicals = "*";
    std::string values = "*";
    std::string outer;
    std::size_t answers = 0;
    const auto answer = [&outer, &answers](const std::string& expr) {
        outer += (outer.empty() ? "" : ",\n  ") + expr;
        return answers++;
    };
    for (const std::size_t i : columns) {
        const CsvColumnImportSpec& spec = import.columns[i];
        const std::string key = gentext::toLower(spec.typeKey);
        const std::size_t k = checked.size();
        const std::string text = csvCheckName("t", k);
        const std::string value = csvCheckName("v", k);
        const std::string canonical = csvCheckName("c", k);
        texts += (texts.empty() ? "" : ",\n  ") + *reader.columns[i] + " AS " + text;
        const std::string filled = "trim(" + text + ") <> ''";
        std::string lost = filled + " AND (" + value + " IS NULL";
        if (key == "numeric") {
            canonicals += ",\n  " + duckDbWrittenNumberTextExpr(text, spec.decimalComma) + " AS " + canonical;
            // As the import casts it: the canonical reading to the column's decimal.
            values += ",\n  TRY_CAST(" + canonical + " AS " + duckDbCsvDecimalType(spec.decimals) + ") AS " + value;
            lost += " OR " + canonicalDecimalsExpr(canonical) + " > " + std::to_string(spec.decimals);
        } else {
            values += ",\n  " + csvColumnCastExpr(text, spec) + " AS " + value;
        }
        lost += ")";
        CheckedCsvColumn column{&spec, key, 0};
        column.firstAnswer = answer("count(*) FILTER (WHERE " + lost + ")");
        checked.push_back(column);
        if (!propose) continue;
        answer("min(fh_line) FILTER (WHERE " + lost + ")");
        answer("arg_min(" + text + ", fh_line) FILTER (WHERE " + lost + ")");
        if (key == "numeric") {
            answer("count(*) FILTER (WHERE " + filled + " AND " + canonical + " IS NULL)");
            answer("max(" + canonicalDecimalsExpr(canonical) + ")");
            answer("max(" + canonicalIntegerDigitsExpr(canonical) + ")");
        } else if (key == "date") {
            for (const TextDateFormat& format : TextDateFormat::values()) {
                CsvColumnImportSpec other = spec;
                other.dateFormatId = format.storageId();
                answer("count(*) FILTER (WHERE " + filled + " AND " + csvColumnCastExpr(text, other) + " IS NULL)");
            }
        } else {
            for (const TextDateTimeFormat& format : TextDateTimeFormat::values()) {
                CsvColumnImportSpec other = spec;
                other.dateTimeFormatId = format.storageId();
                answer("count(*) FILTER (WHERE " + filled + " AND " + csvColumnCastExpr(text, other) + " IS NULL)");
            }
        }
    }
    // Counting needs no record numbers, so the reader's threads do the work. Numbering the
    // records makes the reader's whole pipeline run on one thread, so the numbered texts are
    // held first and the costly readings run on every thread over them; only the columns that
    // lose are read so.
    const std::string typedRows = "(SELECT " + values + "\nFROM (SELECT " + canonicals + "\nFROM ";
    const std::string sql =
        propose ? "WITH fh_numbered AS MATERIALIZED (SELECT\n  ordinality AS fh_line,\n  " + texts + "\nFROM " +
                      reader.reader + " WITH ORDINALITY)\nSELECT\n  " + outer + "\nFROM " + typedRows +
                      "fh_numbered))"
                : "SELECT\n  " + outer + "\nFROM " + typedRows + "(SELECT\n  " + texts + "\nFROM " + reader.reader +
                      ")))";
    DbRows rows;
    try {
        rows = manager.query(sql);
    } catch (const std::exception& error) {
        if (isQueryCancelledError(error)) throw;
        throw std::runtime_error(csvReaderFailureSentence(error.what(), import.delimiter, readerPath, import.ignoreRows));
    }
    if (rows.empty()) throw std::runtime_error("The check of the file against the column types gave no answer.");
    return rows.front();
}

}  // namespace

std::vector<CsvColumnContradiction> checkCsvFileAgainstColumns(DuckDbManager& manager, const CsvTableImport& import) {
    const CsvReaderFile file = csvFileForReader(import.path, import.shape);
    const CsvTextReaderSql reader =
        buildCsvTextReaderSql(import.columns, import.delimiter, file.path, import.ignoreRows, std::nullopt,
                              import.header, import.fileColumns, import.shape.quote);
    std::vector<std::size_t> typed;
    for (std::size_t i = 0; i < import.columns.size(); ++i) {
        const std::string key = gentext::toLower(import.columns[i].typeKey);
        if (reader.columns[i] && (key == "numeric" || key == "date" || key == "datetime")) typed.push_back(i);
    }
    if (typed.empty()) return {};
    // The pass that finds the columns that lose, then one over those alone for the choice that keeps
    // every value (a date column tries every format): most columns of a file lose nothing.
    std::vector<CheckedCsvColumn> first;
    const DbRow found = runCsvCheckPass(manager, import, reader, file.path, typed, false, first);
    std::vector<std::size_t> losing;
    for (std::size_t k = 0; k < first.size(); ++k)
        if (answerCount(found, first[k].firstAnswer) > 0) losing.push_back(typed[k]);
    if (losing.empty()) return {};
    std::vector<CheckedCsvColumn> checked;
    const DbRow row = runCsvCheckPass(manager, import, reader, file.path, losing, true, checked);
    std::vector<CsvColumnContradiction> out;
    for (const CheckedCsvColumn& column : checked) {
        const std::size_t at = column.firstAnswer;
        const int64_t lost = answerCount(row, at);
        if (lost == 0) continue;
        CsvColumnContradiction found;
        found.column = column.spec->name;
        found.position = column.spec->position.value_or(0);
        found.lost = lost;
        // The reader counts the records after the lines it skipped and the header, as the report
        // of what did not convert numbers its rows.
        found.row = answerCount(row, at + 1);
        found.text = dbValueText(row.value(at + 2));
        if (column.key == "numeric") {
            const int64_t unreadable = answerCount(row, at + 3);
            const int64_t decimals = answerCount(row, at + 4);
            const int64_t integerDigits = answerCount(row, at + 5);
            found.rounded = unreadable == 0;
            if (unreadable == 0 && decimals <= kMostCsvDecimals && integerDigits + decimals <= csvDecimalDigits(decimals))
                found.fix = {CsvColumnFix::Kind::decimals, static_cast<int>(decimals), {}};
        } else if (column.key == "date") {
            const auto& formats = TextDateFormat::values();
            for (std::size_t f = 0; f < formats.size(); ++f) {
                if (answerCount(row, at + 3 + f) != 0) continue;
                found.fix = {CsvColumnFix::Kind::dateFormat, 0, formats[f].storageId()};
                break;
            }
        } else {
            const auto& formats = TextDateTimeFormat::values();
            for (std::size_t f = 0; f < formats.size(); ++f) {
                if (answerCount(row, at + 3 + f) != 0) continue;
                found.fix = {CsvColumnFix::Kind::dateTimeFormat, 0, formats[f].storageId()};
                break;
            }
        }
        out.push_back(std::move(found));
    }
    return out;
}

std::string csvContradictionSentence(const CsvColumnContradiction& c) {
    const bool rounded = c.rounded || c.fix.kind == CsvColumnFix::Kind::decimals;
    std::string sentence = c.column + ", row " + std::to_string(c.row) + ": \"" + c.text + "\" would be " +
                           (rounded ? "rounded" : "lost");
    if (c.lost > 1) sentence += " (" + std::to_string(c.lost) + " values)";
    sentence += ". Keeps every value: ";
    switch (c.fix.kind) {
        case CsvColumnFix::Kind::decimals:
            sentence += std::to_string(c.fix.decimals) + (c.fix.decimals == 1 ? " decimal" : " decimals");
            break;
        case CsvColumnFix::Kind::dateFormat:
            sentence += "the date format " + TextDateFormat::fromStorageId(c.fix.formatId)->label();
            break;
        case CsvColumnFix::Kind::dateTimeFormat:
            sentence += "the date-time format " + TextDateTimeFormat::fromStorageId(c.fix.formatId)->label();
            break;
        case CsvColumnFix::Kind::text:
            sentence += "String";
            break;
    }
    return sentence + ".";
}

}  // namespace fernhollow
