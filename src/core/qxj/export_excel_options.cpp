#include "core/qxj/export_excel_options.h"

#include "core/models/export_excel_layout_config.h"

namespace fernhollow {
namespace {

std::string trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos) return "";
    const auto end = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

}  // namespace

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
        options.outputFolder = slash == 0 ? "/" : path.substr(0, slash);
        options.fileName = path.substr(slash + 1);
    }
    options.includeDateTime = segments.size() >= 3 && segments[2] == "datetime";
    options.worksheetNameFromTable = !(segments.size() >= 4 && segments[3] == "sheet1");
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
            if (!trim(layout.groupField).empty()) options.groupField = trim(layout.groupField);
        }
    }
    return options;
}

}  // namespace fernhollow
