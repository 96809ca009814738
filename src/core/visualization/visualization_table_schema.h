#pragma once

#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

class DuckDbManager;

// The fields of a chart's source table, in column order, typed by field category.
class VisualizationTableSchema {
public:
    // Reads through the program's table-fields loader: opens the project at the path when it is
    // not open and closes it again; a missing table gives an empty list.
    static std::vector<AclField> describeFields(DuckDbManager& manager, const std::string& dbPath,
                                                const std::string& tableName);
    // The same on the process-wide manager.
    static std::vector<AclField> describeFields(const std::string& dbPath, const std::string& tableName);
};

}  // namespace fernhollow
