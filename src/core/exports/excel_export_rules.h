#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/qxj/export_excel_options.h"
#include "core/qxj/export_png_options.h"
#include "core/records/db_value.h"

namespace fernhollow::excel_export {

// The worksheet's name: "Sheet1", or the table name without double quotes, with : \ / ? * [ ]
// as "_", cut to 31 characters ("Sheet1" when nothing is left).
std::string sheetName(const ExportExcelOptions& options);

// The file name: the trimmed name without a ".xlsx" of any case, " on <Y>-<MM>-<DD> at
// <HH>-<mm>-<SS>" of the given local time when asked for, then ".xlsx".
std::string outputFileName(const ExportExcelOptions& options, const LocalDateTime& at);

// The auto filter's range over the header and the data rows: "A1" without columns, else
// "A1:<last column letters><rows + 1>".
std::string dataRangeRef(size_t columnCount, size_t dataRowCount);

// Characters a value takes in a cell: 0 when empty, else the length of its text.
size_t cellDisplayLength(const DbValue& value);

// A column's width in character units from the widest text w seen (header included), between
// 8.43 and 84.3. The header's own w grows with the filter button when the auto filter is on.
double columnWidth(size_t widestText);
size_t headerWidthText(const std::string& columnName, bool autoFilter);

// Whether two group values belong to one group: both empty, equal numbers (1 and 1.0), or
// equal texts ("1" and 1).
bool sameGroupValue(const DbValue& previous, const DbValue& current);

// The index of the chosen column that holds the group field: exact name, else the first that
// matches ignoring case; none when no column does.
std::optional<size_t> groupColumnIndex(const std::vector<std::string>& columns, const std::string& groupField);

}  // namespace fernhollow::excel_export
