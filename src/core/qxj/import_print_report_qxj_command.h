#pragma once

#include <string>

#include "core/qxj/qxj_command_grammar.h"

namespace fernhollow {

struct ImportPrintReportOptions {
    std::string tableName;
    std::string configJson;  // as written in the command, not decoded
};

// IMPORT PRINT REPORT INTO "<table>" FROM CONFIG '<json>'; (the JSON as prepared for commands)
std::string buildImportPrintReportSqlCommand(const std::string& printReportJson, const std::string& tableName);
// Accepts FROM CONFIG and FROM JSON, after leading comment lines such as the built one.
ImportPrintReportOptions parseImportPrintReportCommand(const std::string& command);

}  // namespace fernhollow
