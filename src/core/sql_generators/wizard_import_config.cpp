/*
 * Lists the import kinds set up through a wizard and reads the target table name out of a saved
 * wizard configuration.
 */
#include "core/sql_generators/wizard_import_config.h"

#include <nlohmann/json.hpp>

namespace fernhollow {

const std::vector<WizardImportKind>& wizardImportKinds() {
    // The member pointer lets one loop read the right JSON field of a task for whichever kind
    // matches.
    static const std::vector<WizardImportKind> kinds = {
        {"EXCEL", "Excel", &AnalyticsTaskModel::excelImportJson, "EXCEL"},
        {"REST_API", "REST API", &AnalyticsTaskModel::restApiImportJson, "REST API"},
        {"JSON", "JSON", &AnalyticsTaskModel::jsonImportJson, "JSON"},
        {"GOOGLE_SHEETS", "Google Sheets", &AnalyticsTaskModel::googleSheetsImportJson, "GOOGLE SHEETS"},
        {"ODBC", "ODBC", &AnalyticsTaskModel::odbcImportJson, "ODBC"},
    };
    return kinds;
}

std::optional<std::string> wizardConfigTableName(const std::string& json) {
    // With exceptions turned off, malformed text comes back as a discarded value.
    const nlohmann::ordered_json decoded = nlohmann::ordered_json::parse(json, nullptr, false);
    if (decoded.is_discarded() || !decoded.is_object()) return std::nullopt;
    const auto found = decoded.find("tableName");
    // A null counts as absent: {"tableName": null} gives "", while {"tableName": 5} gives none.
    if (found == decoded.end() || found->is_null()) return std::string();
    if (!found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace fernhollow
