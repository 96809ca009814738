#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/records/db_value.h"

namespace fernhollow {

// How the table viewer writes counts, row-count texts and cells.
class TableViewerDisplay {
public:
    // 1234567 -> "1,234,567".
    static std::string formatRecordNumber(int64_t n);
    // "Filtered <n> of <total> rows" with a filter, else "<n> rows"; the override when given.
    static std::string rowCountText(const std::optional<std::string>& override, bool filtered, int64_t shown,
                                    int64_t unfiltered);

    // A cell as shown: null empty, dates as yyyy-MM-dd, date-times at midnight as their date and
    // others with their time and any fraction of a second (infinite ones as DuckDB writes them),
    // numbers with a fixed number of decimals when the column has them (integers and decimals keep
    // every digit, never passing through a double), anything else its own text.
    static std::string formatCell(const DbValue& value, std::optional<int> decimals);

    // Decimals the type text gives: the DECIMAL scale, 2 for DECIMAL without one, 0 for integers.
    static std::optional<int> inferDecimalsFromTypeString(const std::string& type);
    // Decimals of a caller's field with that name (ignoring case).
    static std::optional<int> decimalsFromFields(const std::vector<AclField>& fields, const std::string& column);
    // Right-aligned columns.
    static bool isNumericType(const std::string& type);

    // The cell of column `index` named `name`: the entry whose name equals it ignoring case, else the
    // row's index-th value, else null.
    static const DbValue& readRowColumnValue(const DbRow& row, const std::string& name, size_t index);
};

}  // namespace fernhollow
