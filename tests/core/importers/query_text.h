#pragma once

#include <string>

#include "core/duckdb/duckdb_manager.h"

namespace fernhollow::testing {

// A query's rows as text: cells joined by "|", a line per row, NULL written as NULL.
inline std::string queryText(DuckDbManager& manager, const std::string& query) {
    std::string out;
    for (const auto& row : manager.query(query)) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) out += '|';
            out += isNull(row.value(i)) ? std::string("NULL") : dbValueText(row.value(i));
        }
        out += "\n";
    }
    return out;
}

// A table's columns with their types, then its rows in stored order.
inline std::string tableText(DuckDbManager& manager, const std::string& table) {
    return queryText(manager, "SELECT column_name, data_type FROM information_schema.columns WHERE table_name = '" +
                                  table + "' ORDER BY ordinal_position") +
           queryText(manager, "SELECT * FROM main.\"" + table + "\" ORDER BY rowid");
}

}  // namespace fernhollow::testing
