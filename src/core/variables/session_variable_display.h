#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"

namespace fernhollow {

// The project's session variables as the variables dialog and its insert picker show them.
namespace session_variables {

// One row of duckdb_variables(): the column names as the row spells them, the values as text.
struct DisplayRow {
    std::vector<std::string> columns;
    std::vector<std::string> values;
    std::string name;   // normalised: trimmed, surrounding double quotes removed, "" made "
    std::string type;
    std::string value;
};

// The rows whose normalised name is not empty and not a task-qualified flow name.
std::vector<DisplayRow> plainRows(const DbRows& rows);
// The insert picker's entries: plain rows, each lower-cased name once (first wins), by name.
std::vector<DisplayRow> pickerEntries(const DbRows& rows);

// The dialog table's columns, read from the keys of its first row: name, value and type (as the row
// spells them) when it has all three, else every key in the row's order.
struct TableColumns {
    std::vector<std::string> keys;
    std::vector<std::string> headings;  // by position: "Variable", "Value", "Data Type", then "Column <n>"
    std::vector<int> flexes;            // relative widths: name 32, value 46, any other 22
    std::size_t nameColumn = 0;         // the key "name", else the first column
    std::optional<std::size_t> valueColumn;  // the key "value", else the second column when there is one
};
TableColumns tableColumns(const DisplayRow& first);
// The row's text for `key` ("" for a missing key or null).
std::string cellText(const DisplayRow& row, const std::string& key);

// RESET VARIABLE name, the name quoted unless it is a plain identifier.
std::string resetVariableSql(const std::string& name);
// 1234567 -> 1,234,567; 1234.5 -> 1,234.50; hexadecimal, true/false/null and non-numbers unchanged.
std::string formatValueWithThousandsSeparators(const std::string& text);
bool matchesFeatured(const std::string& name, const std::vector<std::string>& featured);
// The picker's subtitle: type and value joined by " · ", the value cut after 72 characters.
std::string pickerSubtitle(const DisplayRow& row);

}  // namespace session_variables
}  // namespace fernhollow
