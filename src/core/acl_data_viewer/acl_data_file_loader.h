#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/acl/acl_data_file.h"

namespace fernhollow {

// What the direct data view gets for a table: the first records of its data file, or why there
// are none.
struct AclDataLoadResult {
    std::optional<AclDataFile> dataFile;  // at most kFirstRecords records; totalRecords is the file's
    std::string dataFilePath;             // the file that was read, after resolution
    std::optional<std::string> error;     // what failed and where, when dataFile is none

    bool ok() const { return dataFile.has_value(); }
};

// Finds a table's data file through the ACL project file and reads its first records. Blocking:
// the window runs it off its own thread.
class AclDataFileLoader {
public:
    static constexpr int64_t kFirstRecords = 10;

    // Never throws: failures are printed and come back as the result's error.
    static AclDataLoadResult loadDataFileDirectly(const std::string& tableName,
                                                  const std::optional<std::string>& aclProjectPath);

    // The data file of the reference `reference` (as the ^FORMAT line names it) of a project: an
    // absolute path unchanged, a relative one in the project file's folder, and a relative one
    // that is not there by its file name alone in that folder. Throws FernhollowException
    // "Data file not found: <path>" when none of these exists.
    static std::string resolveDataFilePath(const std::string& reference, const std::string& aclProjectPath);
    // "/..." or a drive letter and a colon.
    static bool isAbsoluteDataFilePath(const std::string& path);
};

}  // namespace fernhollow
