#pragma once

#include <vector>

#include "core/alteryx_import/alteryx_import_mapping_row.h"

namespace fernhollow::testing {

// Review rows of every outcome, as a conversion writes them: two placed tasks that need a look,
// an ignored Browse, a Comment stub and a tool that was not placed at all.
inline std::vector<AlteryxImportMappingRow> reviewRowsOfEveryOutcome() {
    using O = AlteryxImportOutcome;
    return {
        {"1", "Tool 1 TextInput — Vendors", "Task001 · Open Table", "Task001", O::mappedDirect, ""},
        {"2", "Tool 2 Filter — Big amounts", "Task002 · Extract Data", "Task002", O::mappedDirect, ""},
        {"3", "Tool 3 DbFileInput", "Task003_Import · Import Data + Task003 · Open Table", "Task003_Import",
         O::needsAttention, "Excel path/sheet from MetaInfo — confirm file path and run Import."},
        {"4", "Tool 4 Formula — Add tax", "Task004 · Define Field", "Task004", O::needsAttention,
         "Check the translated expression."},
        {"5", "Tool 5 BrowseV2", "— (not placed)", std::nullopt, O::ignored, "Browse is view-only — use QXJ table viewer."},
        {"6", "Tool 6 Mystery", "Task006 · Comments", "Task006", O::cannotMap,
         "No QXJ equivalent — Comment stub kept to preserve connections."},
        {"7", "Tool 7 Orphan", "— (not placed)", std::nullopt, O::cannotMap,
         "No QXJ equivalent and not connected — not placed. Recreate manually if needed."},
    };
}

}  // namespace fernhollow::testing
