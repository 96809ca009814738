#pragma once

#include <string>
#include <vector>

namespace fernhollow {

enum class ExcelExportRowGrouping { none, alternatingGroups };

// The optional layout section of an Export to Excel configuration, segments 4 to 9.
struct ExportExcelLayoutConfig {
    bool enabled = false;
    bool freezeTopRow = false;
    ExcelExportRowGrouping rowGrouping = ExcelExportRowGrouping::none;
    std::string groupField;
    bool autoFilterHeaderRow = false;
    bool autoColumnWidths = false;

    // From the whole configuration text already split on "|".
    static ExportExcelLayoutConfig fromPipeSegments(const std::vector<std::string>& segments);
    // What follows the four leading segments; empty when the section is off.
    std::string toPipeSuffix() const;
};

}  // namespace fernhollow
