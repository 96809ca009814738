#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/acl/acl_import_cancel.h"

namespace fernhollow {

// Where an import of ACL or Arbutus tables into a project has got to.
enum class AclToQxjImportPhase {
    preparing,              // the target project is being opened
    parsingFil,             // a table's data file is being read
    insertingRows,          // a table's records are being written
    importingScriptsFlows,  // scripts and flows are being copied
};

// One progress report; the progress view reads every field.
struct AclToQxjTableImportProgress {
    AclToQxjImportPhase phase = AclToQxjImportPhase::preparing;
    std::string tableName;  // the target name of the table being imported, empty outside a table
    int64_t totalRecords = 0;
    int64_t insertedRecords = 0;
    int64_t parsedRecords = 0;

    bool operator==(const AclToQxjTableImportProgress&) const = default;
};

using AclImportProgressCallback = std::function<void(const AclToQxjTableImportProgress&)>;

// One report: stops when the token is set, passes the record on, then looks at the token again
// (the callback is where the user's cancel can arrive).
inline void emitAclImportProgress(const AclImportCancelToken* token, const AclImportProgressCallback& onProgress,
                                  const AclToQxjTableImportProgress& progress) {
    throwIfAclImportCanceled(token);
    if (onProgress) onProgress(progress);
    throwIfAclImportCanceled(token);
}

}  // namespace fernhollow
