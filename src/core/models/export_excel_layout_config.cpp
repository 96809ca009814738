/*
 * Reads and writes the layout options at the end of an Excel export's pipe text. Segment 4
 * switches the layout on, and segments 5 to 9 hold the options in a fixed order.
 */
#include "core/models/export_excel_layout_config.h"

namespace fernhollow {

ExportExcelLayoutConfig ExportExcelLayoutConfig::fromPipeSegments(const std::vector<std::string>& segments) {
    ExportExcelLayoutConfig config;
    if (segments.size() < 5 || segments[4] != "1") return config;
    config.enabled = true;
    auto segment = [&segments](std::size_t i) -> const std::string* {
        // A null pointer marks a missing segment, so shorter texts keep the defaults for the rest.
        return i < segments.size() ? &segments[i] : nullptr;
    };
    if (const auto* s = segment(5)) config.freezeTopRow = *s == "1";
    if (const auto* s = segment(6)) {
        // Any word other than "alternating" reads as no grouping.
        config.rowGrouping = *s == "alternating" ? ExcelExportRowGrouping::alternatingGroups : ExcelExportRowGrouping::none;
    }
    if (const auto* s = segment(7)) config.groupField = *s;
    if (const auto* s = segment(8)) config.autoFilterHeaderRow = *s == "1";
    if (const auto* s = segment(9)) config.autoColumnWidths = *s == "1";
    return config;
}

std::string ExportExcelLayoutConfig::toPipeSuffix() const {
    if (!enabled) return "";
    const bool alternating = rowGrouping == ExcelExportRowGrouping::alternatingGroups;
    // The group field is left blank without alternating groups, but its place is kept so that the
    // two flags after it stay at segments 8 and 9.
    return std::string("|1|") + (freezeTopRow ? "1" : "0") + "|" + (alternating ? "alternating" : "none") + "|" +
           (alternating ? groupField : "") + "|" + (autoFilterHeaderRow ? "1" : "0") + "|" +
           (autoColumnWidths ? "1" : "0");
}

}  // namespace fernhollow
