#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/importers/excel_import_config.h"

namespace fernhollow {

// The saved form of one Google Sheets import: spreadsheet and tab, how the top of the tab is
// read, and every column's name, type key, formats and decimals. Stored in Import Data tasks and
// as the payload of IMPORT GOOGLE SHEETS ... FROM CONFIG. Holds no credential (none is used).
struct GoogleSheetsImportConfig {
    int version = 1;
    std::string spreadsheetUrl;
    std::string spreadsheetId;
    std::string sheetGid;
    std::string sheetName;
    std::string tableName;
    bool useFirstRowAsHeader = false;
    int ignoreFirstRows = 0;
    std::vector<std::string> columnNames;
    std::vector<std::string> columnTypes;
    std::vector<std::string> columnDateFormats;
    std::vector<std::string> columnDateTimeFormats;
    std::vector<int> columnDecimals;
    bool columnDecimalsExplicit = false;  // not stored: true when the decimals were read or chosen
    std::vector<std::string> columnSourceNames;  // as in ExcelImportConfig: the tab's names of renamed columns
    std::vector<std::string> columnHeaders;      // as in ExcelImportConfig: the header's own text

    nlohmann::ordered_json toJson() const;
    std::string toJsonString() const;
    // Throws JsonTypeError (or the JSON reader's error) for text that is not such an object.
    static GoogleSheetsImportConfig fromJson(const nlohmann::ordered_json& object);
    static GoogleSheetsImportConfig fromJsonString(const std::string& text);
    GoogleSheetsImportConfig copyWith(const std::string& newTableName) const;
};

// The import a wizard saves: the tab's header, lines to ignore and columns as its column model
// built them, of the tab `sheetName` (`gid`) of the spreadsheet.
GoogleSheetsImportConfig googleSheetsConfigFromColumns(const ExcelImportConfig& lists, std::string spreadsheetUrl,
                                                       std::string spreadsheetId, std::string gid,
                                                       std::string sheetName);

// Letters, digits and "_" only (runs of others one "_", no "_" at the ends, "t_" before a
// digit); empty gives "imported_google_sheet" unless `allowEmptyFallback` is false.
std::string sanitizeGoogleSheetsImportTableNameToken(const std::string& text, bool allowEmptyFallback = true);
// The spreadsheet's title and the tab's ("Budget 2024" and "Q1 (final)" give Budget_2024_Q1_final).
std::string suggestGoogleSheetsImportTableName(const std::string& sheetName, const std::string& spreadsheetTitle);

}  // namespace fernhollow
