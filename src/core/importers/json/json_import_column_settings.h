#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/csv/csv_whole_file_check.h"
#include "core/importers/import_column_choices.h"
#include "core/importers/json_import_config.h"
#include "core/records/acl_field.h"
#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

// The JSON import wizard's working model: the flattened columns of the chosen records array and
// their first rows, and per column a type, date format, date-time format and decimals (proposed
// from the samples unless the user, or a saved configuration, chose them).
class JsonImportColumnSettings {
public:
    using ColumnType = ImportColumnKind;

    // A parse's columns and rows (rows as texts in column order, missing keys ""), and per row and
    // cell whether it is a JSON string (JsonTabularParseResult::stringCells; none: no cell is);
    // then the settings are reconciled: chosen values stay by position, the rest are proposed
    // afresh.
    void setPreview(std::vector<std::string> columnKeys, std::vector<std::vector<std::string>> rows,
                    std::vector<std::vector<bool>> stringCells = {});
    const std::vector<std::string>& columnKeys() const { return columnKeys_; }
    const std::vector<std::vector<std::string>>& previewDataRows() const { return rows_; }

    // The saved settings of each column applied to the column of the same key, never by place;
    // the other columns keep their proposals. Returns what no longer matches (csvColumnChanges of
    // the saved keys and the records'; keys the records hold beside them only when the
    // configuration lists every key the wizard saw), empty when the columns are the same.
    std::vector<std::string> applyColumnTypesFromConfig(const JsonImportConfig& config);
    // Every column back to what its samples propose, nothing chosen.
    void clearColumnChoices();

    ColumnType columnType(std::size_t i) const;  // stringType past the end
    TextDateFormat resolvedDateFormat(std::size_t i) const;
    TextDateTimeFormat resolvedDateTimeFormat(std::size_t i) const;
    int resolvedDecimals(std::size_t i) const;

    void onColumnTypeChanged(std::size_t i, ColumnType type);
    void onDateFormatChanged(std::size_t i, TextDateFormat format);
    void onDateTimeFormatChanged(std::size_t i, TextDateTimeFormat format);
    void onDecimalsChanged(std::size_t i, int decimals);
    // Takes the choice that keeps every value of the column a whole-records check named (its
    // position 1-based over the columns); nothing for a position outside them.
    void applyColumnFix(const CsvColumnContradiction& contradiction);

    // None without a file, a table name or columns.
    std::optional<JsonImportConfig> tryBuildConfig(const std::string& filePath, const std::vector<std::string>& recordsPath,
                                                   const std::string& tableNameText) const;
    static std::vector<AclField> aclFieldsForConfig(const JsonImportConfig& config);

    static std::string sanitizeTableNameToken(const std::string& text, bool allowEmptyFallback = true,
                                              const std::string& fallback = "imported_json");
    static std::string suggestTableName(const std::string& filePath, std::size_t optionCount,
                                        const std::vector<std::string>& recordsPath);

private:
    std::vector<std::string> samples(std::size_t i) const { return importColumnSamples(rows_, i); }
    ColumnType proposedType(std::size_t i) const;
    void syncDateFormats();
    void syncDateTimeFormats();
    void syncNumericDecimals();

    std::vector<std::string> columnKeys_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::vector<bool>> stringCells_;
    ImportColumnSettingLists lists_;
};

}  // namespace fernhollow
