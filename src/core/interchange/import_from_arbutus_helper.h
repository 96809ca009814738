#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/acl/acl_import_cancel.h"
#include "core/interchange/acl_to_qxj_import_progress.h"
#include "core/interchange/arbutus_project_parser.h"

namespace fernhollow {

class DuckDbManager;

// What one import of Arbutus tables brought over.
struct ArbutusImportCounts {
    int tables = 0;
};

// Imports tables of an Arbutus folder into the open project: each table's layout from its .FMT,
// its .FIL decoded by the ACL data reader with that layout, then one transaction that creates the
// table and writes its rows. A table that cannot be read or written is left out with a console
// line and its name stays free; tables finished before a cancel or a failure stay.
class ImportFromArbutusHelper {
public:
    using NameResolver =
        std::function<std::string(const std::string& name, const std::vector<std::string>& takenNames)>;

    // `existingTableNames` grows by every name created. Throws AclImportCanceledException when the
    // token is found set, and the error that stops the whole run (the target cannot be opened).
    static ArbutusImportCounts importFromArbutusToQxj(DuckDbManager& manager, const std::string& folderPath,
                                                      const std::string& targetPath,
                                                      const std::vector<ArbutusTableDescriptor>& selectedTables,
                                                      std::vector<std::string>& existingTableNames,
                                                      const NameResolver& resolveNameConflict,
                                                      const AclImportProgressCallback& onProgress,
                                                      const AclImportCancelToken& cancelToken);

    // The name when free, else the first free "<name>_1", "<name>_2", ...; compared ignoring case,
    // as the database compares table names.
    static std::string resolveNameConflict(const std::string& name, const std::vector<std::string>& takenNames);
};

}  // namespace fernhollow
