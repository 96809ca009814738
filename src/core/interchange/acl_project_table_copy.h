#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/interchange/import_from_qxj_helper.h"

namespace fernhollow {

// What another ACL project offers for import: its tables without the flow's task tables (names
// beginning "task" or "t_temp" in any case), its scripts without the generated batch, its flows.
QxjProjectNames aclImportableNames(const std::string& aclProjectPath);

// What a copy of tables between two ACL projects did: the tables copied and one error per table
// that could not be.
struct AclTableCopyOutcome {
    int imported = 0;
    std::vector<std::string> errors;

    // The message bar's text for the errors: none without errors; "Some items failed ..." when
    // something was imported (`partly` true), else "Import failed: <first error>...".
    std::optional<std::string> errorMessage(bool* partly = nullptr) const;
};

// Copies tables of one ACL project into another: each table's data file goes into the target's
// folder as "<new name>.fil" and its layout and format lines into the target's project file.
class AclProjectTableCopy {
public:
    // The tables in the given order, each under a name free in the target (and with no data file
    // of that name in the target's folder). Throws "Target file does not exist: <path>" when the
    // target (or, for a working copy ".ac", its ".ACL") is missing.
    static AclTableCopyOutcome copyTables(const std::string& sourcePath, const std::string& targetPath,
                                          const std::vector<std::string>& tableNames);

    // One table; false when it has no layout or data file, or a copy or a write fails (nothing of
    // it then stays in the target's folder).
    static bool importTable(const std::string& sourcePath, const std::string& targetPath, const std::string& name,
                            const std::string& newName);

    // The table's data file: its ^FORMAT entry (by name, else ignoring case) when the file is
    // there, else the first "<table>.fil" (any case) in the source's folder or below it.
    static std::optional<std::string> resolveSourceFilPath(const std::string& sourcePath, const std::string& tableName,
                                                           const std::map<std::string, std::string>& dataFilePaths);
};

}  // namespace fernhollow
