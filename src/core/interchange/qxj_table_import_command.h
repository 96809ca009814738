#pragma once

#include <cstdint>
#include <string>

namespace fernhollow {

class DuckDbManager;

// The executor of the replayable IMPORT QXJ command that each table import leaves in the command
// log: copies one table of another project (attached read-only) into the open project, replacing
// a table of the target name.
class ImportFromQxjTableHelper {
public:
    // Returns the new table's row count. Throws "Source QXJ project not found: <path>", "Source and
    // target QXJ project paths are the same.", "Source table "<name>" not found in source QXJ
    // project." or the database's error.
    static int64_t importSingleQxjTableToQxj(DuckDbManager& manager, const std::string& targetTable,
                                             const std::string& sourceTable, const std::string& sourceProjectPath,
                                             const std::string& targetProjectPath);
};

// Registers the IMPORT QXJ and IMPORT ACL handlers with the statement executor (at start, before any run).
void registerInterchangeCommands();

}  // namespace fernhollow
