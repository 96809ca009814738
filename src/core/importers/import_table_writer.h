#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/duckdb/import_conversion_check.h"

namespace fernhollow {

class DuckDbManager;

// One imported column: its table name and how its cell texts are typed.
struct ImportColumn {
    std::string name;
    std::string typeKey;  // "numeric", "date", "datetime", "boolean"; anything else is text
    std::string dateFormatId;
    std::string dateTimeFormatId;
    int decimals = 2;
    // A text cell of no characters is the empty text (JSON's ""), and only a cell without data
    // (a default string_view) is NULL; otherwise a blank cell is NULL, as an empty sheet cell is.
    bool keepsEmptyText = false;
    // Number texts stand as the source holds them (a workbook, which writes its numbers shortest:
    // "007" or "1.0" is a text cell): one a Numeric column changes though it reads
    // (numberTextIsReshaped with the column's decimals) counts as rounded.
    bool numbersAsWritten = false;
};

// "DECIMAL(18, <d>)" (d clamped to 0..8), "DATE", "TIMESTAMP", "BOOLEAN", else "VARCHAR".
std::string importColumnDuckDbType(const std::string& typeKey, int decimals);

// How the writer types a non-blank cell's text: kept, lost (NULL) or rounded to the decimals.
enum class ImportCellFate { kept, lost, rounded };
ImportCellFate importCellFate(const ImportColumn& column, std::string_view cell);

// The value the writer stores for a cell, written as the table viewer shows it (27.00 in
// DECIMAL(18, 2), 2024-03-05, 2024-03-05 14:07:09.500000, true); none for NULL.
std::optional<std::string> importCellTableText(const ImportColumn& column, std::string_view cell);

// The non-blank cells that did not read as their column's type, and the numbers that lost digits
// to the column's decimals, per column, with the first rows (1-based) and their text: what the
// writer reports, and what a check without a table finds.
class ImportConversionTally {
public:
    explicit ImportConversionTally(const std::vector<ImportColumn>& columns);
    void count(std::size_t column, int64_t row, std::string_view cell, ImportCellFate fate);
    // A date-time written with an offset from UTC, kept as its instant in UTC.
    void countToUtc(std::size_t column, int64_t row, std::string_view cell);
    // A number kept without the leading zero or the trailing point its text was written with.
    void countReshaped(std::size_t column, int64_t row, std::string_view cell);
    ConversionCheck check() const;

private:
    std::vector<ColumnConversionLoss> losses_;  // one per column, named after it
};

// A cell's text typed as its column stores it, apart from the storing, so that the typing can be
// done on other threads: NULL unless valid, and whether digits were rounded off.
struct ImportTypedCell {
    std::string_view text;  // the cell, for the conversion report
    bool valid = false;
    bool rounded = false;
    bool toUtc = false;  // a date-time with an offset, stored as its instant in UTC
    __int128 value = 0;  // a scaled decimal, days, microseconds or 0/1; text is stored as `text`
};

// Types rows of cell texts for the columns of an ImportTableWriter. Thread-safe.
class ImportCellTyper {
public:
    explicit ImportCellTyper(const std::vector<ImportColumn>& columns);
    // One typed cell per column into `out`; a missing or blank (after trimming) cell is NULL.
    // `writtenAsText`, when given, says per cell whether its text stands as the source wrote it
    // (a JSON string), as numbersAsWritten says for a whole column.
    void type(const std::string_view* cells, std::size_t count, ImportTypedCell* out,
              const char* writtenAsText = nullptr) const;

private:
    std::vector<ImportColumn> columns_;
    std::vector<int> kinds_;
};

// Writes rows of cell texts into a new table through DuckDB's appender, a data chunk at a time.
// The table is built aside under a name of its own and takes the target's place only in
// commit(), in one transaction, so a failed or cancelled import leaves the old table as it was.
// Holds the gateway's statement lock for its whole life. A Stop of the gateway ends the import
// with DuckDbCancelledException at the next chunk.
class ImportTableWriter {
public:
    ImportTableWriter(DuckDbManager& manager, std::string targetTable, std::vector<ImportColumn> columns);
    ~ImportTableWriter();  // drops the table aside when commit() did not run
    ImportTableWriter(const ImportTableWriter&) = delete;
    ImportTableWriter& operator=(const ImportTableWriter&) = delete;

    // One cell per column, in column order; a blank cell (after trimming) is NULL. `writtenAsText`
    // as ImportCellTyper::type takes it.
    void appendRow(const std::vector<std::string_view>& cells, const char* writtenAsText = nullptr);
    // A row that an ImportCellTyper of these columns typed: what appendRow stores for its texts.
    void appendTypedRow(const ImportTypedCell* cells);
    int64_t rowCount() const { return rows_; }
    // The number the conversion report gives the first appended row (1 by default): a sheet's
    // first data row keeps its own number.
    void numberRowsFrom(int64_t firstRowNumber) { firstRowNumber_ = firstRowNumber; }
    // The non-blank cells that did not convert to their column's type (written as NULL) so far,
    // with the first rows (1-based, in append order) and their text.
    ConversionCheck conversionCheck() const;
    // Flushes and puts the new table in the target's place; returns the row count.
    int64_t commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int64_t rows_ = 0;
    int64_t firstRowNumber_ = 1;
};

}  // namespace fernhollow
