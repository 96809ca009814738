#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"
#include "core/sql_generators/csv_reader_file.h"
#include "core/sql_utils/duckdb_cast_expressions.h"

namespace fernhollow {

// The mark (AclField::aclFieldType) of a task's numeric field read with a decimal comma.
constexpr const char* kCsvDecimalCommaMark = "csv_decimal_comma";
// The marks of a task's date and date-time fields: the prefix, then the storage id of the text
// format the wizard showed, so that the task reads the dates as the wizard did.
constexpr const char* kCsvDateFormatMark = "csv_date_format:";
constexpr const char* kCsvDateTimeFormatMark = "csv_datetime_format:";

// The storage id a mark of that prefix carries; none for another mark or none.
inline std::optional<std::string> csvFormatIdOfMark(const std::optional<std::string>& mark, const std::string& prefix) {
    if (!mark || mark->size() <= prefix.size() || mark->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return mark->substr(prefix.size());
}

// One column of a CSV file to import.
struct CsvColumnImportSpec {
    std::string name{};
    std::string typeKey{};  // "string", "numeric", "date", "datetime", "ignore"
    std::optional<std::string> dateFormatId{};
    std::optional<std::string> dateTimeFormatId{};
    int decimals = 2;
    std::optional<int> position{};  // 1-based column of the file; see the builder
    bool decimalComma = false;      // numeric: "1.234,56" (a comma before the decimals)
    // The file's header of a column the user renamed to `name`: read by its header (no position),
    // the file's column of that name becomes the table's column `name`.
    std::optional<std::string> sourceName{};
    // A date or date-time column saved without its format: the order of day and month its values
    // show. It reads every layout of that order (a date column its `dateFormatId`, decided from
    // the values, first where it is a layout of its own), so that values in other layouts of the
    // same order are kept.
    std::optional<DayMonthOrder> dateOrder{};
};

// The expression that types a column's text (`column`, an SQL expression) as the import does.
std::string csvColumnCastExpr(const std::string& column, const CsvColumnImportSpec& spec);

// The CREATE OR REPLACE TABLE statement that imports a CSV file, without the final ";".
// No columns (none or empty): read_csv_auto lets DuckDB detect the columns. Otherwise one typed
// expression per column not of key "ignore", read with all_varchar. When every column carries its
// file position, the reader is given the whole layout by position (auto_detect=false,
// columns={...}), so the table's names are the ones the user saw, not DuckDB's own renaming of
// empty, padded or repeated headers, and no row of another width is taken for the header;
// positions no column claims get filler names. Throws std::invalid_argument "CSV import has no columns to
// import (all columns are Ignore)." when every column is ignored. An encoding other than UTF-8
// ("latin-1") is passed to the reader. Without a header the first line is data, and the columns
// need their positions to be named.
std::string buildCreateOrReplaceTableFromCsvSql(const std::optional<std::vector<CsvColumnImportSpec>>& columns,
                                                const std::string& delimiter, const std::string& path,
                                                int ignoreRows, const std::string& tableName,
                                                const std::optional<std::string>& encoding = std::nullopt,
                                                bool header = true, std::size_t fileColumns = 0, char quote = '"');

// The explicit statement's table, read faster: a "numeric" column with a decimal point whose
// samples (the preview's trimmed non-empty cells, samples[i] for columns[i]) are all plain numbers
// without separators is typed as its DECIMAL by DuckDB's reader; every other column is read and
// cast as text as there. Unlike that statement it fails on a cell the reader cannot read as a
// number (a blank one, a currency sign, a thousands separator, text): the
// caller then runs buildCreateOrReplaceTableFromCsvSql. None when no column qualifies or the
// columns do not all carry their file positions.
std::optional<std::string> buildCsvImportSqlTypedByReader(const std::vector<CsvColumnImportSpec>& columns,
                                                          const std::vector<std::vector<std::string>>& samples,
                                                          const std::string& delimiter, const std::string& path,
                                                          int ignoreRows, const std::string& tableName,
                                                          const std::optional<std::string>& encoding = std::nullopt);

// The explicit import in one pass over the file: `read` makes the table from the reader (every
// column as text and cast, except the numbers the reader types itself when readerTypesNumbers and
// the samples allow, as in buildCsvImportSqlTypedByReader), with a side column beside each column
// typed from text that holds the cell's text where the cast gave NULL or rounded it; `finish` then
// sets those cells aside in the temporary table `stageTable` (conversionLossStageSql, read by
// runConversionLossStage) and drops the side columns, and is empty when no column is typed from
// text. `fileColumns` is the file's width when columns past the last one imported are ignored.
// Throws as buildCreateOrReplaceTableFromCsvSql.
struct CsvStagedImportSql {
    std::string read;
    std::string finish;
    std::vector<std::string> madeColumns;  // the columns `read` makes, its side columns last
    std::size_t sideColumns = 0;
};
CsvStagedImportSql buildCsvStagedImportSql(const std::vector<CsvColumnImportSpec>& columns,
                                           const std::vector<std::vector<std::string>>& samples,
                                           const std::string& delimiter, const std::string& path, int ignoreRows,
                                           const std::string& tableName, const std::optional<std::string>& encoding,
                                           const std::string& stageTable, bool readerTypesNumbers,
                                           bool header = true, std::size_t fileColumns = 0, char quote = '"');

// The explicit import's reader with every column read as text, as the import reads the file:
// `reader` the read_csv call, `columns` the quoted name of each spec's column in it (none for an
// ignored one). Throws as buildCreateOrReplaceTableFromCsvSql.
struct CsvTextReaderSql {
    std::string reader;
    std::vector<std::optional<std::string>> columns;
};
CsvTextReaderSql buildCsvTextReaderSql(const std::vector<CsvColumnImportSpec>& columns, const std::string& delimiter,
                                       const std::string& path, int ignoreRows,
                                       const std::optional<std::string>& encoding, bool header, std::size_t fileColumns,
                                       char quote);

// What the check raises, in the statement of buildCsvStrictImportSql, for a value it would lose.
constexpr const char* kCsvValueLostMark = "Conversion check: ";

// The staged import's table in one statement, for the common file whose every value converts: each
// column's value is passed on as it is, except one that would be lost (a non-blank cell that typed
// as NULL, a number rounded to the column's decimals): there the statement raises kCsvValueLostMark.
// The numbers the samples show plain (those buildCsvImportSqlTypedByReader leaves to the reader)
// are cast from their text as the reader would type them, so that a rounded one is seen. When it
// succeeds nothing was lost; when not, buildCsvStagedImportSql counts the losses. Throws as
// buildCreateOrReplaceTableFromCsvSql.
std::string buildCsvStrictImportSql(const std::vector<CsvColumnImportSpec>& columns,
                                    const std::vector<std::vector<std::string>>& samples, const std::string& delimiter,
                                    const std::string& path, int ignoreRows, const std::string& tableName,
                                    const std::optional<std::string>& encoding = std::nullopt, bool header = true,
                                    std::size_t fileColumns = 0, char quote = '"');

// The strict statement for a file known to lose values in the columns `losing` (indices into
// `columns`): those are read and cast as buildCsvStagedImportSql casts them, with the text each
// cast lost kept beside them, and `finish` sets that text aside in `stageTable`; every other column
// raises kCsvValueLostMark where it would lose a value, as in buildCsvStrictImportSql. Only the
// columns that lose pay for the text kept. With no `losing` column it is the strict statement.
CsvStagedImportSql buildCsvStrictImportSqlKeepingLosses(const std::vector<CsvColumnImportSpec>& columns,
                                                        const std::vector<std::vector<std::string>>& samples,
                                                        const std::string& delimiter, const std::string& path,
                                                        int ignoreRows, const std::string& tableName,
                                                        const std::set<std::size_t>& losing,
                                                        const std::string& stageTable, bool header = true,
                                                        std::size_t fileColumns = 0, char quote = '"');

// The column a failure of such a statement names (as the table names it); none for another failure.
std::optional<std::string> csvColumnOfValueLost(const std::string& message);

// The failure of a statement of buildCsvStrictImportSql on a value it would lose.
bool isCsvValueLostError(const std::string& message);

// The table whose lost cells a `finish` statement of buildCsvStagedImportSql sets aside in
// `stageTable`, read back from its text (a replayed import has only its statements). None for any
// other statement.
std::optional<std::string> readCsvLossStageSql(const std::string& statement, const std::string& stageTable);

// The side columns a `read` statement of buildCsvStagedImportSql made beside its typed columns,
// read back from its text, and its table ("main.<quoted>"); none for any other statement. A replay
// of a flow's logged import has no finishing statements of its own (they leave no row).
struct CsvStagedReadSides {
    std::string tableName;
    std::string table;
    std::vector<ConversionSideColumn> sides;
};
std::optional<CsvStagedReadSides> readCsvStagedReadSides(const std::string& statement);

// A statement that finishes a CSV import after the one that made its table: the cells the casts
// lost set aside in a stage table (a task's or the wizard's), or a side column dropped. It is part
// of that import, whose one command-log row is the table's.
bool isCsvImportFinishingStatement(const std::string& statement);
// The table ("main.<quoted>") whose side columns such a statement reads or drops; none for another.
std::optional<std::string> csvFinishingStatementTable(const std::string& statement);

// The temporary table a wizard's CSV import stages the file's text in (one at a time: the check
// reads it right after the table is made).
constexpr const char* kCsvWizardStageTable = "temp.fh_csv_import_stage";

// What the second statement of an import logged by an earlier version makes from the text it
// staged in `stageTable` ("CREATE OR REPLACE TABLE main.<t> AS SELECT <casts> FROM <stage> ORDER BY
// rowid"), read back from its text: the table and the columns the conversion check reads over
// that text. Such logs stay replayable. None for any other statement.
struct CsvStagedCreate {
    std::string table;
    std::vector<ConversionCheckColumn> checked;
};
std::optional<CsvStagedCreate> readCsvStagedCreateSql(const std::string& statement, const std::string& stageTable);

// Names made unique the way the table will have them: DuckDB compares names without regard to
// case, so a repeat gets the first free "_2", "_3", ... suffix, never the name of a later column
// (a, a, a_2 gives a, a_3, a_2). An empty name becomes "Column <n>" (n its 1-based position).
std::vector<std::string> uniqueCsvColumnNames(const std::vector<std::string>& names);

// "\t" (backslash, t) becomes one tab character; anything else is unchanged.
std::string normalizeCsvDelimiterForSql(const std::string& delimiter);

// "Numeric" numeric, "Date" date, "Datetime"/"DateTime" datetime, "Ignore" ignore, else string.
std::string csvTypeKeyFromAclType(const std::string& type);

// 1 to 8 characters, no line feed or carriage return.
bool isValidCsvDelimiter(const std::string& delimiter);

// The fields of one physical line for a preview: quotes (double by default; 0 for none) open and
// close quoted stretches (two in a row inside one are a quote), the delimiter splits outside
// them; nothing is trimmed. An empty delimiter gives the whole line; the result always has at
// least one field.
std::vector<std::string> parseDelimitedCsvLine(const std::string& line, const std::string& delimiter,
                                               char quote = '"');

// The Import Data task's inputData of a CSV source:
// "CSV|<path>|<delimiter>[|ignoreRows=<n>][|header=false][|encoding=<name>][|quote=<' or none>]"
// (header=false when the first line is data; the encoding when one was chosen, else it is
// detected; the quote when it is not the double quote).
std::string encodeCsvImportTaskInputData(const std::string& path, const std::string& delimiter, int ignoreRows,
                                         bool header = true, const CsvTextShape& shape = {});
std::string encodeCsvDelimiterForStorage(const std::string& delimiter);
std::string decodeCsvDelimiterFromStorage(const std::string& text);

struct CsvImportTaskSettings {
    std::string path;
    std::string delimiter;  // value form
    int ignoreRows = 0;
    bool header = true;  // false: the first line is data
    CsvTextShape shape{};
};
// None when the text is not a CSV task setting.
std::optional<CsvImportTaskSettings> decodeCsvImportTaskInputData(const std::string& text);

}  // namespace fernhollow
