#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/interchange/imported_flow_tables.h"

namespace fernhollow {

// Sizes in the export dialog: "<n> B", then KB with one decimal, MB and GB with two.
std::string formatExportBytes(int64_t bytes);

// The dialog after an import from another project: "Import Complete" with a line per kind that
// came over and one per name that changed, or "Import Failed" when nothing did.
struct ImportCompleteText {
    std::string title;
    std::string message;
    bool succeeded = false;
};
ImportCompleteText importCompleteText(int tables, int scripts, int flows,
                                      const std::vector<ImportRename>& renames = {});

}  // namespace fernhollow
