#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/importers/excel_import_config.h"
#include "core/importers/excel/xlsx_sheet_profile.h"
#include "core/importers/import_column_choices.h"
#include "core/records/acl_field.h"
#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

// The column model behind the Excel import wizard: headers and preview rows of the selected
// sheet under the header switch and the skip count, a proposed type, format and decimals per
// column, which of them the user set, and the configuration and fields the wizard hands on.
class ExcelImportColumnModel {
public:
    using ColumnType = ImportColumnKind;

    // What the wizard holds; change them, then call syncColumnTypes().
    RawSheetRows rows;                // the selected sheet's preview rows
    bool useFirstRowAsHeader = true;
    std::string ignoreRowsText = "0";
    bool aclProjectTable = false;     // leading blank rows are dropped first
    // The whole sheet's pass, once it is done: its width widens the rows, and the rows below
    // the preview confirm or overturn each proposal.
    std::optional<XlsxSheetProfile> profile;
    // A workbook writes its numbers in their shortest form ("1", not "1.0"): a number text with
    // zeros at the end of its decimals is a text cell, written so on purpose (a version "1.0"),
    // which a Numeric column of fewer decimals would change. A sheet exported as shown ("3.00"
    // for a number formatted so) leaves this off.
    bool numbersInShortestForm = false;

    int ignoreFirstRows() const;
    RawSheetRows rowsAfterSkip() const;
    std::vector<std::string> previewColumnHeaders() const;
    RawSheetRows previewDataRows() const;
    // The preview's rows as the import reads them: serial numbers in Date and Date-time columns
    // as days of the workbook's date system (known once the whole sheet is read).
    RawSheetRows previewRowsAsImported() const;

    void syncColumnTypes();
    void rebuildFormatCaches();
    // The header switch as the rows propose it: off when the first row is a record
    // (firstSheetRowIsData), as for a sheet of one row.
    void proposeHeaderRow();
    // The rows to skip as the sheet proposes them: leading blank rows, and rows of a few text
    // cells (titles, notes) above a table at least three values wide; said in a note.
    void proposeRowsToSkip();
    // Why the header switch was proposed off, while it stays off: "First line read as data: ...".
    std::optional<std::string> headerNote() const;
    // The saved settings of each column applied to the sheet's column of the same name, never by
    // place; the sheet's other columns keep their proposals. Returns what no longer matches
    // (csvColumnChanges of the saved names and the sheet's), empty when the columns are the same.
    std::vector<std::string> applyColumnTypesFromConfig(const ExcelImportConfig& config);
    // Every column back to what the sheet proposes, nothing chosen.
    void clearColumnChoices();

    ColumnType columnType(std::size_t i) const;
    TextDateFormat resolvedDateFormat(std::size_t i) const;
    TextDateTimeFormat resolvedDateTimeFormat(std::size_t i) const;
    int resolvedDecimals(std::size_t i) const;
    bool columnTypeUserSet(std::size_t i) const { return lists_.types.isChosen(i); }

    void onColumnTypeChanged(std::size_t i, ColumnType type);
    void onDateFormatChanged(std::size_t i, TextDateFormat format);
    void onDateTimeFormatChanged(std::size_t i, TextDateTimeFormat format);
    void onDecimalsChanged(std::size_t i, int decimals);

    // What the rows say against column i's type, when they do (the preview's rows, and those
    // below it once the whole sheet is read): either that the proposal was changed to keep their
    // values, or how many the chosen type will empty.
    std::optional<std::string> wholeSheetNote(std::size_t i) const;
    std::vector<std::string> wholeSheetNotes() const;

    // The headers as table column names (sanitized, repeats numbered, never one name twice).
    std::vector<std::string> resolvedColumnNames() const;
    // The name the table gives column i: the user's, else its header's.
    std::string columnName(std::size_t i) const;
    // Every column's name at once (columnName of each), for loops over a wide sheet.
    std::vector<std::string> columnNames() const;
    bool isRenamed(std::size_t i) const { return renames_.isChosen(i); }
    // Renames column i (the sheet is still read by its header; the header's own name takes the
    // rename back). Refused, with the reason, for an empty name or one another column has.
    std::optional<std::string> renameColumn(std::size_t i, const std::string& name);
    // None without rows, a sheet, a table name or columns.
    std::optional<ExcelImportConfig> tryBuildConfig(const std::string& filePath, const std::optional<std::string>& sheet,
                                                    const std::string& tableNameText) const;

    static std::string sanitizeTableNameToken(const std::string& text, bool allowEmptyFallback = true);
    static std::string suggestTableNameFromFileAndSheet(const std::string& path, const std::string& sheet);
    static std::vector<AclField> aclFieldsForConfig(const ExcelImportConfig& config);

private:
    ColumnType proposedKind(std::size_t i, const RawSheetRows& data);
    // The decimals column i's values hold, as the importer reads them; none without a number.
    std::optional<int> heldDecimals(std::size_t i, const RawSheetRows& data) const;
    // wholeSheetNote over the preview's data rows and columnNames(), made once by the caller.
    std::optional<std::string> wholeSheetNoteOver(std::size_t i, const RawSheetRows& data,
                                                  const std::vector<std::string>& names) const;

    ImportColumnSettingLists lists_;
    ColumnChoices<std::string> renames_;
    std::vector<ColumnType> previewKinds_;  // what the preview alone proposes
    std::optional<std::string> headerReason_;  // of the last proposal that turned the header off
    int proposedSkip_ = 0;
};

}  // namespace fernhollow
