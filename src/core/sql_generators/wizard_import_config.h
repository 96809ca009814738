#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task_model.h"

namespace fernhollow {

// The wizard-configured imports that the flow runner carries out before the script runs
// (Excel, REST API, JSON, Google Sheets, ODBC). The script only shows them as comments.
struct WizardImportKind {
    std::string code;   // the Import Data task's inputData for this kind, e.g. "EXCEL"
    std::string label;  // "Excel", "REST API", "JSON", "Google Sheets"
    std::optional<std::string> AnalyticsTaskModel::*jsonMember;  // where the wizard's JSON is kept
    std::string commandKeyword;  // "IMPORT <keyword> INTO ..."
};

// Excel, REST API, JSON, Google Sheets and ODBC, in this order.
const std::vector<WizardImportKind>& wizardImportKinds();

// The table name of a saved wizard configuration: none when the text is not a JSON object, or
// its "tableName" is present but not a text; "" when it names no table.
std::optional<std::string> wizardConfigTableName(const std::string& json);

}  // namespace fernhollow
