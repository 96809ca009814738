#include "core/importers/csv/csv_table_import.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/importers/direct_import.h"
#include "core/duckdb/console_print.h"
#include "core/records/db_value.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/sql_generators/csv_datetimes_in_utc.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_generators/csv_source_shape.h"

namespace fernhollow {

namespace {

constexpr const char* kLogSource = "csv_import";
// The cells the casts lost, set aside until the conversion check has read them.
constexpr const char* kCsvImportStageTable = kCsvWizardStageTable;

// Only for a file whose line feeds lie too far apart: names the line that is too long.
void refuseCsvLinesTheReaderDrops(const CsvReaderFile& file) {
    if (file.linesFit) return;
    std::ifstream in(file.path, std::ios::binary);
    if (!in) return;  // the reader says the file is missing
    std::string chunk(std::size_t{1} << 16, '\0');
    std::size_t length = 0;
    long long line = 1;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n' || chunk[i] == '\r') {
                if (chunk[i] == '\n') ++line;
                length = 0;
            } else if (++length > kCsvReaderLongestLine) {
                throw std::runtime_error("Line " + std::to_string(line) + " of the file is longer than " +
                                         std::to_string(kCsvReaderLongestLine) +
                                         " bytes, more than the CSV reader can read: nothing was imported. Check that "
                                         "the file is a delimited text file with line breaks.");
            }
        }
    }
}

// DuckDB's reader could not type a cell: the one failure the text-cast statement does not share.
bool isReaderConversionError(const std::exception& error) {
    return std::string_view(error.what()).find("Conversion Error") != std::string_view::npos;
}

std::string lineAfter(const std::string& text, const std::string& mark) {
    const std::size_t at = text.find(mark);
    if (at == std::string::npos) return "";
    const std::size_t from = at + mark.size();
    return text.substr(from, text.find('\n', from) - from);
}

// Always quoted: the names come from the file.
std::string quotedCsvTableName(const std::string& name) { return "\"" + gentext::replaceAll(name, "\"", "\"\"") + "\""; }

// A failure after the table was made (a Stop between the statements) leaves a table whose lost
// values were never counted: it goes, so a stopped or failed import never looks like a clean one.
// Only the table this import made goes: its own columns, then side columns not yet dropped.
void dropTableLeftBehind(DuckDbManager& manager, const std::string& table, const CsvStagedImportSql& staged) {
    if (staged.sideColumns == 0) return;
    try {
        const DbRows rows = manager.query(
            "SELECT column_name FROM duckdb_columns() WHERE database_name = current_database() AND schema_name = "
            "'main' AND table_name = " + duckDbSqlStringLiteral(table) + " ORDER BY column_index");
        std::vector<std::string> found;
        for (const DbRow& row : rows) found.push_back(dbValueText(row.value(0)));
        const auto own = static_cast<std::ptrdiff_t>(staged.madeColumns.size() - staged.sideColumns);
        if (found.size() <= static_cast<std::size_t>(own) ||
            !std::equal(staged.madeColumns.begin(), staged.madeColumns.begin() + own, found.begin())) {
            return;
        }
        // What is left of the side columns, in their order.
        auto side = staged.madeColumns.begin() + own;
        for (auto column = found.begin() + own; column != found.end(); ++column, ++side) {
            side = std::find(side, staged.madeColumns.end(), *column);
            if (side == staged.madeColumns.end()) return;
        }
        manager.execute("DROP TABLE main." + quotedCsvTableName(table));
    } catch (const std::exception&) {
        // The first failure is the one reported.
    }
}

// The file's own number of the line the reader names by its text: the first line after those
// ignored that reads so. The reader counts its lines from the ones it skipped.
std::optional<long long> fileLineReading(const std::string& path, const std::string& text, int ignoreRows) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (long long number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number > ignoreRows && line == text) return number;
    }
    return std::nullopt;
}

// The import's column a failure of the strict statement names; none when it names none of them.
std::optional<std::size_t> losingColumnNamed(const CsvTableImport& import, const std::string& message) {
    const auto name = csvColumnOfValueLost(message);
    if (!name) return std::nullopt;
    std::vector<std::string> given;
    for (const CsvColumnImportSpec& spec : import.columns) given.push_back(spec.name);
    const std::vector<std::string> names = uniqueCsvColumnNames(given);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == *name && gentext::toLower(import.columns[i].typeKey) != "ignore") return i;
    }
    return std::nullopt;
}

std::string shownDelimiter(const std::string& delimiter) { return delimiter == "\t" ? "Tab" : "\"" + delimiter + "\""; }

}  // namespace

std::optional<std::string> csvHeaderEncodingProblem(const CsvTableImport& import) {
    if (!import.header || import.shape.encoding != TextEncoding::utf8) return std::nullopt;
    const std::size_t line = static_cast<std::size_t>(std::max(import.ignoreRows, 0));
    CsvFileHead head;
    try {
        head = readCsvFileHead(import.path, line + 1, import.shape);
    } catch (const std::exception&) {
        return std::nullopt;  // the reader says what is wrong with the file
    }
    const auto names = csvHeaderNamesNotInItsEncoding(head, line, import.delimiter, import.shape.quote);
    if (names.empty()) return std::nullopt;
    return csvHeaderEncodingRefusal(names);
}

std::string csvReaderFailureSentence(const std::string& message, const std::string& delimiter, const std::string& path,
                                     int ignoreRows) {
    static const std::regex counts(R"(Expected Number of Columns: (\d+) Found: (\d+))");
    std::string line = lineAfter(message, "CSV Error on Line: ");
    if (!line.empty() && !path.empty()) {
        const std::string original = lineAfter(message, "Original Line: ");
        if (const auto number = original.empty() ? std::nullopt : fileLineReading(path, original, ignoreRows))
            line = std::to_string(*number);
    }
    std::smatch found;
    if (!line.empty() && std::regex_search(message, found, counts)) {
        std::string original = lineAfter(message, "Original Line: ");
        if (original.size() > 80) original = original.substr(0, 80) + "\u2026";
        return "Line " + line + " of the file has " + found[2].str() + " fields where the header has " + found[1].str() +
               " (\"" + original + "\"): check the separator (" + shownDelimiter(delimiter) +
               ") and the lines to ignore, or correct that line of the file.";
    }
    if (!line.empty()) {
        const std::size_t explained = message.find('\n', message.find("Original Line: "));
        const std::string why = explained == std::string::npos ? "" : lineAfter(message.substr(explained), "\n");
        return "Line " + line + " of the file could not be read" + (why.empty() ? "" : ": " + why) + ".";
    }
    if (message.find("Error when sniffing file") != std::string::npos) {
        return "The file could not be read with the separator " + shownDelimiter(delimiter) +
               ": its lines do not all have the same number of fields (a quote that never closes, or lines of "
               "another shape). Check the separator and the lines to ignore.";
    }
    return message;
}

namespace {

// One row in the command log per import: the statements run unlogged, and the row records the
// import's text (what a replay runs), the rows of its table and what did not convert.
// Returns the check with the date-times kept in UTC noted beside the losses.
ConversionCheck logCsvTableImport(DuckDbManager& manager, const CsvTableImport& import, const CsvReaderFile& file,
                                  const std::string& sql, ConversionCheck losses) {
    try {
        addCsvDateTimesInUtc(losses, countCsvDateTimesInUtc(manager, import.columns,
                                                            {import.delimiter, file.path, import.ignoreRows, import.header,
                                                             import.fileColumns, import.shape.quote, import.padShortRecords}));
    } catch (const std::exception& error) {
        // The table is made and holds the instants: only the note is missing.
        consolePrint(std::string("Warning: Failed to count the date-times stored as UTC: ") + error.what());
    }
    if (import.padShortRecords) {
        std::size_t width = import.fileColumns;
        for (const CsvColumnImportSpec& column : import.columns)
            width = std::max(width, static_cast<std::size_t>(std::max(column.position.value_or(0), 0)));
        const CsvShortRecords found = countCsvShortRecords(file.path, normalizeCsvDelimiterForSql(import.delimiter),
                                                           import.shape.quote, import.ignoreRows, import.header, width);
        if (found.count > 0) losses.sourceNote = csvShortRecordsNote(found, import.path);
    }
    try {
        TableMetadataRegistry::syncAfterLoggedSql(manager, std::nullopt, std::nullopt, kLogSource, sql);
    } catch (const std::exception& error) {
        consolePrint(std::string("Warning: Failed to sync table metadata: ") + error.what());
    }
    if (SqlLogger* logger = manager.logger())
        logger->logCsvImport(import.table, sql, countTableRows(manager, import.table), kLogSource,
                             conversionCheckSummary(losses));
    return losses;
}

// Records shorter than the header, not yet agreed to: nothing was made, and the user hears how
// many before anything is. The attempt leaves no row: the file was not imported, only looked at.
void refuseCsvShortRecordsUnasked(const CsvTableImport& import, const CsvReaderFile& file, const std::string& message,
                                  const std::string& sentence) {
    if (import.padShortRecords) return;
    const auto width = csvShortRecordWidth(message);
    if (!width) return;
    const CsvShortRecords found =
        countCsvShortRecords(file.path, normalizeCsvDelimiterForSql(import.delimiter), import.shape.quote,
                             import.ignoreRows, import.header, *width);
    if (found.count > 0) throw CsvShortRecordsError(sentence, found);
}

// A failed import's error row, then the failure as it was.
[[noreturn]] void logCsvImportFailureAndThrow(DuckDbManager& manager, const std::string& sql, const std::string& error) {
    if (SqlLogger* logger = manager.logger()) logger->logCsvImportFailure(sql, kLogSource, error);
    throw;
}

// One attempt at the table: true when `sql` made it. With `lost`, a value the statement would lose
// (or the reader could not type) is no failure: the attempt made nothing, `lost` holds why, and it
// returns false. A table half made (`made`, a Stop between its statements) goes; any other failure
// leaves its error row and is thrown in the application's words.
bool attemptCsvImport(DuckDbManager& manager, const CsvTableImport& import, const CsvReaderFile& file,
                      const std::string& sql, const CsvStagedImportSql* made, std::string* lost) {
    try {
        if (manager.isUserCancelRequested()) throw DuckDbCancelledException();
        manager.execute(sql);
        return true;
    } catch (const std::exception& error) {
        if (made) dropTableLeftBehind(manager, import.table, *made);
        if (isQueryCancelledError(error)) logCsvImportFailureAndThrow(manager, sql, error.what());
        if (!lost || (!isReaderConversionError(error) && !isCsvValueLostError(error.what()))) {
            const std::string sentence = csvReaderFailureSentence(error.what(), import.delimiter, file.path, import.ignoreRows);
            refuseCsvShortRecordsUnasked(import, file, error.what(), sentence);
            if (SqlLogger* logger = manager.logger()) logger->logCsvImportFailure(sql, kLogSource, sentence);
            throw std::runtime_error(sentence);
        }
        *lost = error.what();
    }
    if (manager.isUserCancelRequested()) throw DuckDbCancelledException();
    return false;
}

}  // namespace

ConversionCheck runCsvTableImport(DuckDbManager& manager, const CsvTableImport& import,
                                  std::vector<CsvColumnContradiction>* contradictions) {
    const CsvReaderFile file = csvFileForReader(import.path, import.shape);
    refuseCsvLinesTheReaderDrops(file);
    if (const auto problem = csvHeaderEncodingProblem(import)) throw std::runtime_error(*problem);
    // The logged statements name the user's file: a replay converts it as it is then.
    const auto namingTheFile = [&](const std::string& sql) {
        const std::string named = csvStatementNamingTheUsersFile(sql, import.path, file, import.shape);
        return import.padShortRecords ? csvReaderPaddingShortRecords(named) : named;
    };
    struct StageDropper {
        DuckDbManager& manager;
        ~StageDropper() {
            try {
                manager.execute(std::string("DROP TABLE IF EXISTS ") + kCsvImportStageTable);
            } catch (const std::exception&) {
                // The temporary table goes with the connection anyway.
            }
        }
    } dropStage{manager};
    manager.writeDeferredLogRows();  // this import's row follows those held back
    // The columns known to lose values: only they keep the text their casts lose.
    std::set<std::size_t> losing(import.losing.begin(), import.losing.end());
    // Most files lose nothing: one statement makes the table and raises where a value would be
    // lost. It makes no column beside the table's own, and a failure leaves the stored table as it was.
    if (losing.empty()) {
        const std::string strict = namingTheFile(buildCsvStrictImportSql(
            import.columns, import.samples, import.delimiter, file.path, import.ignoreRows, import.table, std::nullopt,
            import.header, import.fileColumns, import.shape.quote));
        std::string lost;
        if (attemptCsvImport(manager, import, file, strict, nullptr, &lost)) {
            return logCsvTableImport(manager, import, file, strict, {});
        }
        if (const auto column = losingColumnNamed(import, lost)) losing.insert(*column);
    }
    // Nothing was made: the caller may hear which columns the file contradicts and choose again.
    if (contradictions) {
        try {
            *contradictions = checkCsvFileAgainstColumns(manager, import);
        } catch (const std::exception& error) {
            refuseCsvShortRecordsUnasked(import, file, error.what(), error.what());
            throw;
        }
        if (!contradictions->empty()) return {};
    }
    const auto counted = [&manager, &import, &file](const CsvStagedImportSql& made, const std::string& text) {
        const ConversionCheck losses =
            made.finish.empty() ? ConversionCheck{} : runConversionLossStage(manager, kCsvImportStageTable);
        return logCsvTableImport(manager, import, file, text, losses);
    };
    // The columns seen to lose keep their lost text beside them, and the others still raise at a
    // loss: a file that loses in one column pays for one column's text.
    if (!losing.empty()) {
        const CsvStagedImportSql kept = buildCsvStrictImportSqlKeepingLosses(
            import.columns, import.samples, import.delimiter, file.path, import.ignoreRows, import.table, losing,
            kCsvImportStageTable, import.header, import.fileColumns, import.shape.quote);
        const std::string text = namingTheFile(kept.read + (kept.finish.empty() ? "" : ";\n" + kept.finish));
        std::string lostElsewhere;
        if (attemptCsvImport(manager, import, file, text, &kept, &lostElsewhere)) return counted(kept, text);
    }
    // Something would be lost in other columns too: every column read as text and cast, with the
    // text each cast lost kept beside it and counted.
    const CsvStagedImportSql staged =
        buildCsvStagedImportSql(import.columns, import.samples, import.delimiter, file.path, import.ignoreRows,
                                import.table, std::nullopt, kCsvImportStageTable, false, import.header,
                                import.fileColumns, import.shape.quote);
    const std::string text = namingTheFile(staged.read + (staged.finish.empty() ? "" : ";\n" + staged.finish));
    attemptCsvImport(manager, import, file, text, &staged, nullptr);
    return counted(staged, text);
}

}  // namespace fernhollow
