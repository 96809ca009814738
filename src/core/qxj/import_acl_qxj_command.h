#pragma once

#include <string>

namespace fernhollow {

struct ImportAclOptions {
    std::string targetTable;
    std::string aclProjectPath;
    std::string aclTableName;
};

// "-- Import Data (ACL) - app-interpreted command" + LF + IMPORT ACL INTO "<t>" FROM PROJECT '<path>' SOURCE "<s>";
std::string buildImportAclCommand(const std::string& targetTable, const std::string& aclProjectPath,
                                  const std::string& aclTableName);
// Leading comment lines, such as the built one, are skipped.
ImportAclOptions parseImportAclCommand(const std::string& command);

}  // namespace fernhollow
