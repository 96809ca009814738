#pragma once

#include <optional>
#include <string>

#include "core/qxj/qxj_command_grammar.h"

namespace fernhollow {

struct ImportExcelOptions {
    std::string tableName;
    std::string filePath;
    std::string sheetName;
    bool header = true;
    int ignoreRows = 0;
};

// IMPORT EXCEL INTO "<table>" FROM CONFIG '<payload without tableName>';
std::string buildImportExcelSqlCommand(const std::string& tableName, const std::string& commandLogJson);
template <class ExcelImportConfig>
std::string buildImportExcelSqlCommand(const ExcelImportConfig& config) {
    return buildImportExcelSqlCommand(config.tableName, config.toCommandLogJsonString());
}
std::optional<ConfigImportCommand> tryParseExcelImportCommand(const std::string& command);
template <class ExcelImportConfig>
std::optional<ExcelImportConfig> tryParseExcelImportConfigFromCommand(const std::string& command) {
    auto parts = tryParseExcelImportCommand(command);
    if (!parts) return std::nullopt;
    // The Excel form always takes the INTO name.
    return ExcelImportConfig::fromJsonString(parts->payloadJson).copyWith(parts->tableName);
}

// The older form: IMPORT EXCEL INTO <t> FROM '<file>' SHEET '<sheet>' [OPTIONS (HEADER=..., IGNORE_ROWS=...)]
ImportExcelOptions parseImportExcelCommand(const std::string& command);

}  // namespace fernhollow
