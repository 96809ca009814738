#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fernhollow {

// The saved description of one Excel import: workbook, sheet, table, how the top of the sheet is
// read, and every column's name, type key, formats and decimals. Stored in Import Data tasks and
// as the payload of IMPORT EXCEL ... FROM CONFIG (without the table name).
struct ExcelImportConfig {
    int version = 1;
    std::string filePath;
    std::string sheetName;
    std::string tableName;
    bool useFirstRowAsHeader = false;
    int ignoreFirstRows = 0;
    std::vector<std::string> columnNames;
    std::vector<std::string> columnTypes;
    std::vector<std::string> columnDateFormats;
    std::vector<std::string> columnDateTimeFormats;
    std::vector<int> columnDecimals;
    bool columnDecimalsExplicit = false;
    // Per column the sheet's own name of a column the user renamed (its header as the wizard
    // names it), by which the import finds it; "" (or no entry) for a column that keeps its name.
    std::vector<std::string> columnSourceNames;
    // Per column the header cell's own text, trimmed ("" for a blank one), as the wizard saw it:
    // the import finds the columns by it. Saved before, a configuration has the wizard's cleaned
    // names in columnSourceNames instead, and is read by those as it was.
    std::vector<std::string> columnHeaders;

    // The constructor's defaults for the optional lists: "" per column for the formats, 2 for a
    // "numeric" column and 0 otherwise for the decimals.
    static ExcelImportConfig make(std::vector<std::string> columnNames, std::vector<std::string> columnTypes,
                                  std::string filePath, int ignoreFirstRows, std::string sheetName,
                                  std::string tableName, bool useFirstRowAsHeader);

    nlohmann::ordered_json toJson() const;
    std::string toJsonString() const;
    nlohmann::ordered_json toCommandLogJson() const;  // without "tableName"
    std::string toCommandLogJsonString() const;
    // Throws JsonTypeError (or the JSON reader's error) for text that is not such an object.
    static ExcelImportConfig fromJson(const nlohmann::ordered_json& object);
    static ExcelImportConfig fromJsonString(const std::string& text);
    ExcelImportConfig copyWith(const std::string& newTableName) const;
};

// Each column's name in the sheet: its source name when it was renamed, else its name.
std::vector<std::string> sheetColumnNames(const std::vector<std::string>& columnNames,
                                          const std::vector<std::string>& columnSourceNames);

// Raw sheet rows (lists of cell texts, of any length) to headers and data rows.
using RawSheetRows = std::vector<std::vector<std::string>>;
RawSheetRows rowsAfterSkip(const RawSheetRows& rows, int n);
std::vector<std::string> previewColumnHeadersForRaw(const RawSheetRows& rows, bool useFirstRowAsHeader);
RawSheetRows previewDataRowsForRaw(const RawSheetRows& rows, bool useFirstRowAsHeader);
// The first row's cells trimmed, "" past its end, over `width` columns: the header's own text.
std::vector<std::string> sheetHeaderTexts(const RawSheetRows& rows, std::size_t width);
// Where each saved column stands in a sheet now. With a header, columns are found by their names
// (those the wizard gives the header row, `headerCells` widened to `sheetWidth`: blank cells
// "Column_<n>", sanitized, repeats numbered; saved names go through the same rule), so columns that
// only moved read right. A configuration that stored the header the wizard saw (`headerStored`)
// is held to it: a column gone or renamed gives `change`, the application's message naming
// `source` and the columns, and a column it did not see is read past and named in `added`. One
// that stored the header's own text (`savedHeaders`, one per saved column) is matched by that text,
// never by a cleaned name (two headers that clean alike stay apart). One without either (a name
// the user gave in place of the header's, or a name in other letters) reads the columns it does not
// find by name in their places, as long as the sheet has as many columns. Without a header the columns are told by their number.
// `sheetWidth` counts the columns up to the rightmost with a header or a value: a saved column past
// it named as a blank header is named ("Column_<n>") is still there, empty. `readPast`: the columns
// the task's earlier runs read past (as `added` names them), none of which is a column renamed.
struct SheetColumnPlaces {
    std::vector<std::size_t> places;  // per saved column, its column in the sheet
    std::optional<std::string> change;
    std::vector<std::string> added;
};
SheetColumnPlaces sheetColumnPlaces(const std::string& source, const std::vector<std::string>& savedNames,
                                    bool headerStored, bool useFirstRowAsHeader, std::vector<std::string> headerCells,
                                    long long sheetWidth, const std::string& tableName,
                                    const std::vector<std::string>& savedHeaders = {},
                                    const std::vector<std::string>& readPast = {});
// The columns of raw rows up to the rightmost cell that holds text (a cell without a value counts
// for nothing).
long long valuedColumnCount(const RawSheetRows& rows);
int excelColumnCountForOptions(const RawSheetRows& rows, int ignoreFirstRows, bool useFirstRowAsHeader);
RawSheetRows excelDataRowsForImport(const RawSheetRows& rows, int ignoreFirstRows, bool useFirstRowAsHeader,
                                    int columnCount);

}  // namespace fernhollow
