#pragma once

#include <string>

namespace fernhollow {

struct ImportQxjOptions {
    std::string targetTable;
    std::string sourceProjectPath;
    std::string sourceTable;
};

// "-- Import Data (QXJ) - app-interpreted command" + LF + IMPORT QXJ INTO "<t>" FROM PROJECT '<path>' SOURCE "<s>";
std::string buildImportQxjCommand(const std::string& targetTable, const std::string& sourceProjectPath,
                                  const std::string& sourceTable);
// Leading comment lines, such as the built one, are skipped.
ImportQxjOptions parseImportQxjCommand(const std::string& command);

}  // namespace fernhollow
