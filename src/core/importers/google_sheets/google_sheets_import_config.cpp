/*
 * Keeps the settings of a Google Sheets import: writes them to JSON, reads them back, and builds
 * them from the columns chosen in a wizard. Reading from text goes through the shared config
 * parser and then fromJson, so both entry points apply the same checks and defaults. The rest
 * derives table names, where the suggestion joins a cleaned spreadsheet title and a cleaned tab
 * name.
 */
#include "core/importers/google_sheets/google_sheets_import_config.h"

#include "core/importers/import_config_json.h"
#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

nlohmann::ordered_json GoogleSheetsImportConfig::toJson() const {
    // The ordered type keeps keys in the order they are added, so equal settings give equal text.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["version"] = version;
    json["spreadsheetUrl"] = spreadsheetUrl;
    json["spreadsheetId"] = spreadsheetId;
    json["sheetGid"] = sheetGid;
    json["sheetName"] = sheetName;
    json["tableName"] = tableName;
    json["useFirstRowAsHeader"] = useFirstRowAsHeader;
    json["ignoreFirstRows"] = ignoreFirstRows;
    json["columnNames"] = columnNames;
    json["columnTypes"] = columnTypes;
    json["columnDateFormats"] = columnDateFormats;
    json["columnDateTimeFormats"] = columnDateTimeFormats;
    json["columnDecimals"] = columnDecimals;
    import_config_json::writeColumnSourceNames(json, columnSourceNames);
    // Left out when empty; fromJson turns a missing key back into an empty list, so nothing is
    // lost.
    if (!columnHeaders.empty()) json["columnHeaders"] = columnHeaders;
    return json;
}

std::string GoogleSheetsImportConfig::toJsonString() const { return toJson().dump(); }

GoogleSheetsImportConfig GoogleSheetsImportConfig::fromJson(const nlohmann::ordered_json& object) {
    using namespace json_reading;
    using namespace import_config_json;
    if (!object.is_object()) throw JsonTypeError("The Google Sheets import configuration is not a JSON object");
    GoogleSheetsImportConfig config;
    readColumnLists(config, object);
    config.columnSourceNames = readColumnSourceNames(object);
    config.columnHeaders = optionalStringList(object, "columnHeaders").value_or(std::vector<std::string>{});
    // The address parts, tab name and table name have no fallback, while the header flag, ignored
    // rows and version fall back to false, 0 and 1 when absent.
    config.spreadsheetUrl = requireString(object, "spreadsheetUrl");
    config.spreadsheetId = requireString(object, "spreadsheetId");
    config.sheetGid = requireString(object, "sheetGid");
    config.sheetName = requireString(object, "sheetName");
    config.tableName = requireString(object, "tableName");
    config.useFirstRowAsHeader = optionalBool(object, "useFirstRowAsHeader").value_or(false);
    config.ignoreFirstRows = truncatedInt(object, "ignoreFirstRows").value_or(0);
    config.version = truncatedInt(object, "version").value_or(1);
    return config;
}

GoogleSheetsImportConfig GoogleSheetsImportConfig::fromJsonString(const std::string& text) {
    return fromJson(import_config_json::parseConfigObject(text, "Google Sheets"));
}

// The original stays as it was, and the new name is taken as given, without cleaning or a blank
// check.
GoogleSheetsImportConfig GoogleSheetsImportConfig::copyWith(const std::string& newTableName) const {
    GoogleSheetsImportConfig copy = *this;
    copy.tableName = newTableName;
    return copy;
}

std::string sanitizeGoogleSheetsImportTableNameToken(const std::string& text, bool allowEmptyFallback) {
    std::string out;
    for (char c : config_text::trim(text)) {
        // Plain ASCII ranges do not depend on the locale. The bytes of a multi-byte character all
        // fall outside them, so an accented letter becomes a single "_". "Q1 (final)" gives
        // "Q1_final_" after the loop and "Q1_final" once the ends are stripped.
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (kept) out += c;
        else if (out.empty() || out.back() != '_') out += '_';
    }
    while (!out.empty() && out.front() == '_') out.erase(out.begin());
    while (!out.empty() && out.back() == '_') out.pop_back();
    // The digit test has to follow the stripping, which can bring a digit to the front: "(2024)"
    // becomes "2024" and then "t_2024".
    if (!out.empty()) return out.front() >= '0' && out.front() <= '9' ? "t_" + out : out;
    return allowEmptyFallback ? "imported_google_sheet" : "";
}

// The tab name is added only when it tells something the title does not. "Budget" with "Sheet1"
// gives Budget, as does "Budget" with a tab also called "Budget". Without a title the tab name
// stands alone.
std::string suggestGoogleSheetsImportTableName(const std::string& sheetName, const std::string& spreadsheetTitle) {
    const std::string title = config_text::trim(spreadsheetTitle);
    const std::string sheet = config_text::trim(sheetName);
    // Only the exact name "sheet1", in whatever case, counts as plain; "Sheet2" is kept in the
    // table name.
    const bool plainSheet = sheet.empty() || config_text::toLower(sheet) == "sheet1";
    if (title.empty()) return plainSheet ? "imported_google_sheet" : sanitizeGoogleSheetsImportTableNameToken(sheet);
    const std::string base = sanitizeGoogleSheetsImportTableNameToken(title);
    if (plainSheet) return base;
    // The fallback is turned off so that a tab name made only of symbols adds nothing, instead of
    // appending "imported_google_sheet" to the title. The token is cleaned on its own, so title
    // "Budget" and tab "2024" give Budget_t_2024.
    const std::string token = sanitizeGoogleSheetsImportTableNameToken(sheet, false);
    if (token.empty() || token == base) return base;
    const std::string name = base + "_" + token;
    return name.front() >= '0' && name.front() <= '9' ? "t_" + name : name;
}

// Only the spreadsheet and tab come from the arguments; the table name, header handling and
// columns come from the Excel-shaped lists. The version keeps its default.
GoogleSheetsImportConfig googleSheetsConfigFromColumns(const ExcelImportConfig& lists, std::string spreadsheetUrl,
                                                       std::string spreadsheetId, std::string gid,
                                                       std::string sheetName) {
    GoogleSheetsImportConfig config;
    config.spreadsheetUrl = std::move(spreadsheetUrl);
    config.spreadsheetId = std::move(spreadsheetId);
    config.sheetGid = std::move(gid);
    config.sheetName = std::move(sheetName);
    config.tableName = lists.tableName;
    config.useFirstRowAsHeader = lists.useFirstRowAsHeader;
    config.ignoreFirstRows = lists.ignoreFirstRows;
    config.columnNames = lists.columnNames;
    config.columnTypes = lists.columnTypes;
    config.columnDateFormats = lists.columnDateFormats;
    config.columnDateTimeFormats = lists.columnDateTimeFormats;
    config.columnDecimals = lists.columnDecimals;
    // Not part of the saved JSON, so it has to be set here; a config read by fromJson does not get
    // it from a key of its own.
    config.columnDecimalsExplicit = true;
    config.columnSourceNames = lists.columnSourceNames;
    config.columnHeaders = lists.columnHeaders;
    return config;
}

}  // namespace fernhollow
