#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/acl_field.h"
#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// The one place that reads the fields of a project table (sidebar, Open Table tasks, batch runs,
// editors). DECIMAL columns keep their precision and scale.
class TableFieldsLoader {
public:
    // Opens the project when it is not open and closes it again afterwards. A missing table gives
    // an empty list; DESCRIBE failing falls back to the catalogue; nothing throws.
    static std::vector<AclField> loadTableFieldsFromDuckDb(DuckDbManager& manager, const std::string& tableName,
                                                           const std::optional<std::string>& dbPath);
    // On an open project.
    static std::vector<AclField> loadTableFields(DuckDbManager& manager, const std::string& tableName);

    // (column name, DuckDB type) of each DESCRIBE row: the keys column_name/name and
    // column_type/type in any case, else the first two values.
    static std::vector<std::pair<std::string, std::string>> describedColumns(const DbRows& describeRows);
};

}  // namespace fernhollow
