#pragma once

#include <string>
#include <vector>

#include "core/records/db_value.h"
#include "core/sql_utils/column_type_utils.h"

namespace fernhollow {

class DuckDbManager;

// The schema editor's save: the table rebuilt in place through a temporary table, as one
// transaction, so a failing statement leaves the table exactly as it was.
class TableSchemaApplier {
public:
    static bool isDirty(const TableSchemaColumnEdit& column);
    // The editor's rows of a DESCRIBE result, in column order, loaded state = wanted state.
    static std::vector<TableSchemaColumnEdit> columnsFromSchema(const DbRows& describeRows);

    static std::string tempTableName(const std::string& tableName);
    // CREATE main.<temp> AS SELECT ..., DROP main.<table>, ALTER main.<temp> RENAME TO <table>.
    static std::vector<std::string> buildStatements(const std::vector<TableSchemaColumnEdit>& columns,
                                                    const std::string& tableName);
    static void apply(const std::vector<TableSchemaColumnEdit>& columns, DuckDbManager& manager,
                      const std::string& tableName);
};

}  // namespace fernhollow
