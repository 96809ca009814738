/*
 * Reads a table's fields through the shared loader and numbers them by their place in the list;
 * the overload without a manager does the same on the process-wide one.
 */
#include "core/visualization/visualization_table_schema.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/table_fields_loader.h"

namespace fernhollow {

std::vector<AclField> VisualizationTableSchema::describeFields(DuckDbManager& manager, const std::string& dbPath,
                                                               const std::string& tableName) {
    std::vector<AclField> fields = TableFieldsLoader::loadTableFieldsFromDuckDb(manager, tableName, dbPath);
    // Any start the loader set is overwritten with the 1-based place in the list: three fields get
    // 1, 2 and 3.
    for (size_t i = 0; i < fields.size(); ++i) fields[i].startPosition = static_cast<int>(i) + 1;
    return fields;
}

std::vector<AclField> VisualizationTableSchema::describeFields(const std::string& dbPath,
                                                               const std::string& tableName) {
    return describeFields(DuckDbManager::instance(), dbPath, tableName);
}

}  // namespace fernhollow
