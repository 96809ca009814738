#include "core/importers/csv/csv_whole_file_check.h"

#include "core/importers/csv/csv_table_import.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_handles.h"
#include "core/duckdb/project_connection.h"
#include "core/duckdb/sql_gateway.h"
#include "core/importers/import_cell_values.h"
#include "core/records/db_value.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/sql_utils/generator_text.h"
#include "core/utils/config_text.h"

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
    return "length(ltrim(split_part(ltrim(" + canonical + ", '+-'), '.', 1), '0'))";
}

int64_t answerCount(const DbRow& row, std::size_t at) { return dbValueInteger(row.value(at)).value_or(0); }


// What a pass over the file answers for each of its columns.
enum class CsvCheckPass {
    counts,          // the lost cells' count; for a number also what keeps every value
    dateAlternatives,  // for a date or date-time column, each format's lost cells
    firstLoss,       // the first lost cell's record and text
};

// The text, the number's canonical reading, the typed value and whether the cell is lost, each
// made once. The cheap tests go first: a cell the cast kept, and a number written with no more
// decimals than the column's, needs no further look at its text.
struct CsvCheckReadings {
    std::string texts;
    std::string canonicals = "*";
    std::string values = "*";
    std::string losses = "*";
};

// CASE, not AND and OR: DuckDB reads a CASE's branches only for the rows that reach them.
std::string csvCheckLostCellExpr(const CsvColumnImportSpec& spec, const std::string& text, const std::string& canonical,
                            const std::string& value) {
    const std::string emptied = "WHEN " + value + " IS NULL THEN trim(" + text + ") <> ''";
    if (gentext::toLower(spec.typeKey) != "numeric") return "(CASE " + emptied + " ELSE false END)";
    const std::string point = "instr(" + canonical + ", '.')";
    const std::string d = std::to_string(spec.decimals);
    return "(CASE " + emptied + " WHEN " + duckDbZeroPaddedCodeExpr(text) + " THEN true WHEN " + point + " > 0 AND length(" +
           canonical + ") - " + point + " > " + d + " THEN " + canonicalDecimalsExpr(canonical) + " > " + d +
           " ELSE false END)";
}

CsvCheckReadings csvCheckReadings(const CsvTableImport& import, const CsvTextReaderSql& reader,
                                  const std::vector<std::size_t>& columns) {
    CsvCheckReadings r;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const CsvColumnImportSpec& spec = import.columns[columns[k]];
        const std::string text = csvCheckName("t", k);
        const std::string value = csvCheckName("v", k);
        const std::string canonical = csvCheckName("c", k);
        r.texts += (r.texts.empty() ? "" : ",\n  ") + *reader.columns[columns[k]] + " AS " + text;
        if (gentext::toLower(spec.typeKey) == "numeric") {
            r.canonicals += ",\n  " + duckDbWrittenNumberTextExpr(text, spec.decimalComma) + " AS " + canonical;
            // As the import casts it: the canonical reading to the column's decimal.
            r.values += ",\n  TRY_CAST(" + canonical + " AS " + duckDbCsvDecimalType(spec.decimals) + ") AS " + value;
        } else {
            r.values += ",\n  " + csvColumnCastExpr(text, spec) + " AS " + value;
        }
        r.losses += ",\n  " + csvCheckLostCellExpr(spec, text, canonical, value) + " AS " + csvCheckName("l", k);
    }
    return r;
}

// The whole digits of a number's text ("-0012.50" has 2).
int64_t wholeDigitsOfNumberText(const std::string& number) {
    const std::size_t from = number.find_first_not_of("+-0");
    if (from == std::string::npos) return 0;
    const std::size_t point = number.find('.', from);
    return static_cast<int64_t>((point == std::string::npos ? number.size() : point) - from);
}

// One pass over the file for `columns` (indices into the import's). The counting passes need no
// record numbers, so the reader's threads do all the work; numbering the records runs the reader on
// one thread, so that pass looks for one column's first loss alone and stops there.
DbRow runCsvCheckPass(SqlGateway& gateway, const CsvTableImport& import, const CsvTextReaderSql& reader,
                      const std::string& readerPath, const std::vector<std::size_t>& columns, CsvCheckPass pass,
                      std::vector<CheckedCsvColumn>& checked) {
    const CsvCheckReadings readings = csvCheckReadings(import, reader, columns);
    std::string outer;
    std::size_t answers = 0;
    const auto answer = [&outer, &answers](const std::string& expr) {
        outer += (outer.empty() ? "" : ",\n  ") + expr;
        return answers++;
    };
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const CsvColumnImportSpec& spec = import.columns[columns[k]];
        const std::string key = gentext::toLower(spec.typeKey);
        const std::string text = csvCheckName("t", k);
        const std::string canonical = csvCheckName("c", k);
        const std::string filled = "trim(" + text + ") <> ''";
        CheckedCsvColumn column{&spec, key, answers};
        checked.push_back(column);
        if (pass == CsvCheckPass::firstLoss) {
            answer("fh_line");
            answer(text);
            continue;
        }
        if (pass == CsvCheckPass::counts) {
            const std::string lost = csvCheckName("l", k);
            answer("count(*) FILTER (WHERE " + lost + ")");
            if (key != "numeric") continue;
            // What keeps every value is read from the lost cells' texts; a kept cell holds no more
            // decimals than the column, and its whole digits are those of the largest kept value.
            answer("count(*) FILTER (WHERE " + lost + " AND " + canonical + " IS NULL)");
            answer("max(CASE WHEN " + lost + " THEN " + canonicalDecimalsExpr(canonical) + " END)");
            answer("max(CASE WHEN " + lost + " THEN " + canonicalIntegerDigitsExpr(canonical) + " END)");
            answer("CAST(max(CASE WHEN NOT " + lost + " THEN abs(" + csvCheckName("v", k) + ") END) AS VARCHAR)");
            answer("count(*) FILTER (WHERE " + lost + " AND " + duckDbZeroPaddedCodeExpr(text) + ")");
        } else if (key == "date") {
            for (const TextDateFormat& format : TextDateFormat::values()) {
                CsvColumnImportSpec other = spec;
                other.dateFormatId = format.storageId();
                answer("count(*) FILTER (WHERE " + filled + " AND " + csvColumnCastExpr(text, other) + " IS NULL)");
            }
        } else if (key == "datetime") {
            for (const TextDateTimeFormat& format : TextDateTimeFormat::values()) {
                CsvColumnImportSpec other = spec;
                other.dateTimeFormatId = format.storageId();
                answer("count(*) FILTER (WHERE " + filled + " AND " + csvColumnCastExpr(text, other) + " IS NULL)");
            }
        }
    }
    const std::string typedRows = "(SELECT " + readings.losses + "\nFROM (SELECT " + readings.values +
                                  "\nFROM (SELECT " + readings.canonicals + "\nFROM ";
    std::string sql;
    if (pass == CsvCheckPass::firstLoss) {
        sql = "SELECT\n  " + outer + "\nFROM " + typedRows + "(SELECT\n  ordinality AS fh_line,\n  " + readings.texts +
              "\nFROM " + reader.reader + " WITH ORDINALITY))))\nWHERE " + csvCheckName("l", 0) + "\nLIMIT 1";
    } else {
        sql = "SELECT\n  " + outer + "\nFROM " + typedRows + "(SELECT\n  " + readings.texts + "\nFROM " + reader.reader +
              "))))";
    }
    DbRows rows;
    try {
        rows = gateway.query(sql);
    } catch (const std::exception& error) {
        if (isQueryCancelledError(error)) throw;
        throw std::runtime_error(csvReaderFailureSentence(error.what(), import.delimiter, readerPath, import.ignoreRows));
    }
    if (rows.empty()) throw std::runtime_error("The check of the file against the column types gave no answer.");
    return rows.front();
}

}  // namespace

std::vector<CsvColumnContradiction> checkCsvFileAgainstColumns(SqlGateway& gateway, const CsvTableImport& import) {
    const CsvReaderFile file = csvFileForReader(import.path, import.shape);
    CsvTextReaderSql reader =
        buildCsvTextReaderSql(import.columns, import.delimiter, file.path, import.ignoreRows, std::nullopt,
                              import.header, import.fileColumns, import.shape.quote);
    if (import.padShortRecords) reader.reader = csvReaderPaddingShortRecords(reader.reader);
    std::vector<std::size_t> typed;
    for (std::size_t i = 0; i < import.columns.size(); ++i) {
        const std::string key = gentext::toLower(import.columns[i].typeKey);
        if (reader.columns[i] && (key == "numeric" || key == "date" || key == "datetime")) typed.push_back(i);
    }
    if (typed.empty()) return {};
    // One pass counts every column's losses and reads what keeps a number's values; only the date
    // columns that lose are read again under every format, and each losing column once more up to
    // its first loss: most columns of a file lose nothing.
    std::vector<CheckedCsvColumn> counted;
    const DbRow counts = runCsvCheckPass(gateway, import, reader, file.path, typed, CsvCheckPass::counts, counted);
    std::vector<CsvColumnContradiction> out;
    std::vector<std::size_t> losingDates;
    std::vector<std::size_t> losingDateAt;  // into out
    for (std::size_t k = 0; k < counted.size(); ++k) {
        const CheckedCsvColumn& column = counted[k];
        const std::size_t at = column.firstAnswer;
        const int64_t lost = answerCount(counts, at);
        if (lost == 0) continue;
        CsvColumnContradiction found;
        found.column = column.spec->name;
        found.position = column.spec->position.value_or(0);
        found.index = typed[k];
        found.lost = lost;
        std::vector<CheckedCsvColumn> first;
        const DbRow loss = runCsvCheckPass(gateway, import, reader, file.path, {typed[k]}, CsvCheckPass::firstLoss, first);
        // The reader counts the records after the lines it skipped and the header, as the report
        // of what did not convert numbers its rows.
        found.row = answerCount(loss, 0);
        found.text = dbValueText(loss.value(1));
        if (column.key == "numeric") {
            const int64_t unreadable = answerCount(counts, at + 1);
            const int64_t decimals = answerCount(counts, at + 2);
            const int64_t integerDigits =
                std::max(answerCount(counts, at + 3), wholeDigitsOfNumberText(dbValueText(counts.value(at + 4))));
            found.leadingZero = answerCount(counts, at + 5) > 0;
            found.rounded = unreadable == 0 && !found.leadingZero;
            if (unreadable == 0 && !found.leadingZero && decimals <= kMostCsvDecimals && integerDigits + decimals <= csvDecimalDigits(decimals))
                found.fix = {CsvColumnFix::Kind::decimals, static_cast<int>(decimals), {}};
        } else {
            losingDates.push_back(typed[k]);
            losingDateAt.push_back(out.size());
        }
        out.push_back(std::move(found));
    }
    if (losingDates.empty()) return out;
    std::vector<CheckedCsvColumn> dates;
    const DbRow row = runCsvCheckPass(gateway, import, reader, file.path, losingDates, CsvCheckPass::dateAlternatives, dates);
    for (std::size_t d = 0; d < dates.size(); ++d) {
        CsvColumnContradiction& found = out[losingDateAt[d]];
        const std::size_t at = dates[d].firstAnswer;
        // A format is proposed only where it reads the first lost value as written: DuckDB's own
        // cast takes "20/02/19" for the year 20, which empties nothing but keeps no date of the file.
        const std::string written = gentext::trim(found.text);
        if (dates[d].key == "date") {
            const auto& formats = TextDateFormat::values();
            for (std::size_t f = 0; f < formats.size(); ++f) {
                if (answerCount(row, at + f) != 0 || !textSampleMatchesDateFormat(written, formats[f])) continue;
                found.fix = {CsvColumnFix::Kind::dateFormat, 0, formats[f].storageId()};
                break;
            }
        } else {
            const auto& formats = TextDateTimeFormat::values();
            for (std::size_t f = 0; f < formats.size(); ++f) {
                if (answerCount(row, at + f) != 0 || !parseTextToIsoDateTime(written, formats[f])) continue;
                found.fix = {CsvColumnFix::Kind::dateTimeFormat, 0, formats[f].storageId()};
                break;
            }
        }
    }
    return out;
}

std::vector<CsvColumnContradiction> checkCsvFileAgainstColumnsInMemory(const CsvTableImport& import) {
    auto database = std::make_unique<DuckDbDatabaseHandle>(":memory:", std::vector<std::pair<std::string, std::string>>{});
    auto connection = std::make_unique<DuckDbConnectionHandle>(*database);
    ProjectConnection scratch(std::move(database), std::move(connection), ":memory:");
    return checkCsvFileAgainstColumns(scratch, import);
}

namespace {

// What a number cuts from a text written otherwise ("007", "1.", a JSON string's "1.0"); empty
// for a text that shows none, rounded or lost beside them.
std::string reshapedNumberCut(const std::string& text) {
    const std::string t = config_text::trim(text);
    if (t.size() >= 2 && t.back() == '.') return "cut of its trailing point";
    if (numberTextIsReshaped(t)) return "cut of its leading zero";
    if (writtenNumberDecimals(t) > 0 && t.back() == '0') return "cut of its trailing zero";
    return {};
}

}  // namespace

std::string csvContradictionSentence(const CsvColumnContradiction& c) {
    const bool rounded = c.rounded || c.fix.kind == CsvColumnFix::Kind::decimals;
    const std::string cut = c.leadingZero ? reshapedNumberCut(c.text) : std::string();
    std::string sentence = c.column + ", row " + std::to_string(c.row) + ": \"" + c.text + "\" would be " +
                           (!cut.empty() ? cut : rounded ? "rounded" : "lost");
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
