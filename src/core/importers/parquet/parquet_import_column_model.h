#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/sql_generators/parquet_import_sql.h"
#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

class DuckDbManager;

// How one Parquet column is imported: as the file holds it, or converted.
enum class ParquetColumnUiType { asFile, stringType, numeric, date, dateTime, ignore };
const std::vector<ParquetColumnUiType>& parquetColumnUiTypes();
std::string parquetColumnUiTypeLabel(ParquetColumnUiType type);  // "As file", "String", ...
std::string parquetColumnUiTypeKey(ParquetColumnUiType type);    // "keep", "string", ...
// The member of a type key (any case); anything else is asFile.
ParquetColumnUiType parquetColumnUiTypeFromKey(const std::string& key);

// What the wizard reads of a file before Import: its columns and at most 100 rows as text.
struct ParquetFilePreview {
    std::vector<std::string> columnNames;
    std::vector<std::string> columnTypes;  // DuckDB type texts
    std::vector<std::vector<std::string>> rows;
    std::vector<std::vector<bool>> nulls;
};
// DESCRIBE and the preview statement on the open project. Throws std::runtime_error
// "Bad state: No columns found in Parquet file." for a schema without named columns; database
// failures pass through.
ParquetFilePreview readParquetFilePreview(DuckDbManager& manager, const std::string& path);

// The working model of the Parquet import wizard: per column the choice, decimals and formats;
// what the import and the Import Data task get from them.
class ParquetImportColumnModel {
public:
    // A loaded file: every column "As file" with the decimals its type has, then the saved fields'
    // choices (and decimals, and the date formats a task saved) restored by column name.
    void load(ParquetFilePreview preview, const std::vector<AclField>& savedFields);
    void clear();

    const std::vector<std::string>& columnNames() const { return preview_.columnNames; }
    const std::vector<std::string>& columnTypes() const { return preview_.columnTypes; }
    const ParquetFilePreview& preview() const { return preview_; }

    ParquetColumnUiType choice(std::size_t i) const;
    int resolvedDecimals(std::size_t i) const;
    TextDateFormat resolvedDateFormat(std::size_t i) const;
    TextDateTimeFormat resolvedDateTimeFormat(std::size_t i) const;

    void onColumnTypeChanged(std::size_t i, ParquetColumnUiType type);
    void onDecimalsChanged(std::size_t i, int decimals);
    void onDateFormatChanged(std::size_t i, TextDateFormat format);
    void onDateTimeFormatChanged(std::size_t i, TextDateTimeFormat format);

    std::vector<ParquetColumnImportSpec> buildImportSpecs() const;
    // The task's fields; a Date or DateTime choice keeps its format in the field's Parquet mark
    // ("parquet_date:<id>", "parquet_datetime:<id>") so the task imports as the wizard showed.
    std::vector<AclField> buildOutputFields() const;

    // The table name a file suggests: its file name without the last extension.
    static std::string tableNameFromPath(const std::string& path);

private:
    ParquetFilePreview preview_;
    std::vector<ParquetColumnUiType> choices_;
    std::vector<int> decimals_;
    std::vector<TextDateFormat> dateFormats_;
    std::vector<TextDateTimeFormat> dateTimeFormats_;
};

}  // namespace fernhollow
