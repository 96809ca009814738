/*
 * Checks Excel export options and derives them from a task's pipe-separated text.
 * fromExportExcelTask reads the path, the field list and two markers by position, then leaves the
 * layout to ExportExcelLayoutConfig, whose settings count only when it is enabled. It does not
 * call validate, so a result can still be incomplete: a path ending in a slash gives an empty file
 * name.
 */
#include "core/qxj/export_excel_options.h"

#include "core/models/export_excel_layout_config.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::split;
using config_text::trim;

}  // namespace

// Blank text counts as empty. A group field matters only for alternatingGroups and a field list
// only when includeAllFields is false, so leftovers of either pass in the other modes.
void ExportExcelOptions::validate() const {
    if (trim(sourceTableName).empty()) throw ExportExcelValidationException("sourceTableName must not be empty");
    if (trim(outputFolder).empty()) throw ExportExcelValidationException("outputFolder must not be empty");
    if (trim(fileName).empty()) throw ExportExcelValidationException("fileName must not be empty");
    if (groupingMode == ExportGroupingMode::alternatingGroups && (!groupField || trim(*groupField).empty())) {
        throw ExportExcelValidationException("groupField is required when groupingMode is alternatingGroups");
    }
    if (!includeAllFields && selectedFieldNames.empty()) {
        throw ExportExcelValidationException("selectedFieldNames must not be empty when includeAllFields is false");
    }
}

ExportExcelOptions ExportExcelOptions::fromExportExcelTask(const std::string& upstreamTableName,
                                                          const std::string& inputData) {
    ExportExcelOptions options;
    options.sourceTableName = upstreamTableName;
    const auto segments = split(inputData, '|');
    std::string path = trim(segments[0]);
    if (path.empty()) path = "export";
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        options.outputFolder = ".";
        options.fileName = path;
    } else {
        // A slash at index 0 is kept as the root folder: /sales gives / and sales, while out/sales
        // gives out and sales.
        options.outputFolder = slash == 0 ? "/" : path.substr(0, slash);
        options.fileName = path.substr(slash + 1);
    }
    options.includeDateTime = segments.size() >= 3 && segments[2] == "datetime";
    options.worksheetNameFromTable = !(segments.size() >= 4 && segments[3] == "sheet1");
    // A blank segment keeps all fields, and "Id, ,Name" selects Id and Name. A segment of nothing
    // but commas selects none, which validate rejects.
    if (segments.size() >= 2 && !trim(segments[1]).empty()) {
        options.includeAllFields = false;
        for (const auto& name : split(segments[1], ',')) {
            if (!trim(name).empty()) options.selectedFieldNames.push_back(trim(name));
        }
    }
    const auto layout = ExportExcelLayoutConfig::fromPipeSegments(segments);
    if (layout.enabled) {
        options.freezeTopRow = layout.freezeTopRow;
        options.autoFilterHeaderRow = layout.autoFilterHeaderRow;
        options.autoColumnWidths = layout.autoColumnWidths;
        if (layout.rowGrouping == ExcelExportRowGrouping::alternatingGroups) {
            options.groupingMode = ExportGroupingMode::alternatingGroups;
            // A blank group field stays unset here and is reported by validate.
            if (!trim(layout.groupField).empty()) options.groupField = trim(layout.groupField);
        }
    }
    return options;
}

}  // namespace fernhollow
