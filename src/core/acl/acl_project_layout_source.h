#pragma once

#include "core/acl/acl_data_parser.h"

namespace fernhollow {

// The data file reader's layouts as the open ACL project file states them.
class AclProjectLayoutSource : public AclDataLayoutSource {
public:
    std::vector<AclField> getTableFields(const std::string& projectPath, const std::string& tableName) const override;
    std::optional<AclDataTableDefinition> getTable(const std::string& projectPath,
                                                   const std::string& tableName) const override;
};

}  // namespace fernhollow
