/*
 * Adapts the static project parser to the layout interface of the data reader, forwarding both
 * lookups.
 */
#include "core/acl/acl_project_layout_source.h"

#include "core/acl/acl_project_parser.h"

namespace fernhollow {

std::vector<AclField> AclProjectLayoutSource::getTableFields(const std::string& projectPath,
                                                             const std::string& tableName) const {
    return AclProjectParser::getTableFields(projectPath, tableName);
}

std::optional<AclDataTableDefinition> AclProjectLayoutSource::getTable(const std::string& projectPath,
                                                                       const std::string& tableName) const {
    // This goes through getAllTables, so a table with the ACLPRE_ prefix is not found here
    // although getTableFields can still read its fields.
    auto table = AclProjectParser::getTable(projectPath, tableName);
    if (!table) return std::nullopt;
    return AclDataTableDefinition{table->tableName, std::move(table->fields), table->recordLength};
}

}  // namespace fernhollow
