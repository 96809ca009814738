/*
 * Settles the names, ranges and widths of an Excel export with plain functions that share no state
 * and touch no file. Widths come in two steps: texts are measured in characters first, then the
 * widest length of a column is turned into its width. The group functions find the grouping column
 * and tell where one group ends and the next begins.
 */
#include "core/exports/excel_export_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/importers/excel/xlsx_sheet_reader.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/utils/config_text.h"
#include "core/utils/utf8_text.h"

namespace fernhollow::excel_export {
namespace {

using config_text::equalsIgnoreCase;

bool endsWithIgnoringCase(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && equalsIgnoreCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

// Text gives no number here, even when it looks like one, so sameGroupValue compares it as text.
std::optional<double> numericValue(const DbValue& value) {
    if (const auto* integer = std::get_if<int64_t>(&value)) return static_cast<double>(*integer);
    if (const auto* real = std::get_if<double>(&value)) return *real;
    if (const auto* decimal = std::get_if<DbDecimal>(&value)) return std::stod(decimal->text);
    return std::nullopt;
}

}  // namespace

std::string sheetName(const ExportExcelOptions& options) {
    if (!options.worksheetNameFromTable) return "Sheet1";
    std::string unquoted;
    for (char c : options.sourceTableName) {
        if (c != '"') unquoted += c;
    }
    std::string name;
    // A flow's task table carries the flow's tag (Task003_F17...): the tab is named as the user
    // knows the table, Task003.
    for (char c : taskNameOfFlowTaskTable(unquoted)) {
        const bool forbidden = c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']';
        name += forbidden ? '_' : c;
    }
    name = utf8Prefix(name, 31);
    return name.empty() ? "Sheet1" : name;
}

std::string outputFileName(const ExportExcelOptions& options, const LocalDateTime& at) {
    std::string name = config_text::trim(options.fileName);
    // The extension comes off first so that the time lands before it: "Sales.XLSX" becomes "Sales
    // on 2024-03-05 at 07-08-09.xlsx".
    if (endsWithIgnoringCase(name, ".xlsx")) name.resize(name.size() - 5);
    if (options.includeDateTime) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, " on %d-%02d-%02d at %02d-%02d-%02d", at.year, at.month, at.day,
                      at.hour, at.minute, at.second);
        name += suffix;
    }
    return name + ".xlsx";
}

std::string dataRangeRef(size_t columnCount, size_t dataRowCount) {
    if (columnCount < 1) return "A1";
    // The column index is zero-based and the header takes row 1, so 3 columns and 10 data rows
    // give "A1:C11".
    return "A1:" + excelColumnLetter(static_cast<int>(columnCount - 1)) + std::to_string(dataRowCount + 1);
}

size_t cellDisplayLength(const DbValue& value) {
    if (isNull(value)) return 0;
    return utf8Length(dbValueText(value));
}

size_t headerWidthText(const std::string& columnName, bool autoFilter) {
    const size_t w = utf8Length(columnName);
    if (!autoFilter) return w;
    // A 10-character header counts as ceil(11.5) + 3 = 15.
    return static_cast<size_t>(std::ceil(static_cast<double>(w) * 1.15)) + 3;
}

double columnWidth(size_t widestText) {
    const double w = static_cast<double>(widestText);
    // Cut down to a step of 1/256: w = 10 gives 79 / 7 = 11.2857, then 2889 / 256 = 11.285. For w
    // = 5 the result, about 6.28, is raised to 8.43.
    const double width = std::trunc((w * 7 + 9) / 7 * 256) / 256;
    return std::clamp(width, 8.43, 84.3);
}

bool sameGroupValue(const DbValue& previous, const DbValue& current) {
    const bool previousEmpty = isNull(previous);
    const bool currentEmpty = isNull(current);
    // Decided before any conversion, so an empty value never matches an empty text.
    if (previousEmpty || currentEmpty) return previousEmpty == currentEmpty;
    const auto a = numericValue(previous);
    const auto b = numericValue(current);
    if (a && b && *a == *b) return true;
    return dbValueText(previous) == dbValueText(current);
}

std::optional<size_t> groupColumnIndex(const std::vector<std::string>& columns, const std::string& groupField) {
    // The exact pass runs over all columns first: with "ID", "id" and the field "id", the answer
    // is 1, not 0.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == groupField) return i;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        if (equalsIgnoreCase(columns[i], groupField)) return i;
    }
    return std::nullopt;
}

}  // namespace fernhollow::excel_export
