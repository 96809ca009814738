/*
 * Derives the SQL column types and the column list for a table from a layout's fields, joined by
 * commas in their given order.
 */
#include "core/interchange/acl_import_columns.h"

#include "core/interchange/interchange_sql.h"

namespace fernhollow {

std::string aclImportColumnType(const AclField& field) {
    // A Numeric field without a decimals value counts as having 0, so it becomes BIGINT.
    if (field.type == "Numeric") return field.decimals.value_or(0) > 0 ? "DOUBLE" : "BIGINT";
    return "VARCHAR(" + std::to_string(field.length) + ")";
}

std::string aclImportColumnDefinitions(const std::vector<AclField>& fields) {
    std::string out;
    for (const AclField& field : fields) {
        if (!out.empty()) out += ", ";
        out += interchange_sql::safeSqlIdentifier(field.name) + " " + aclImportColumnType(field);
    }
    return out;
}

}  // namespace fernhollow
