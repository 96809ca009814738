#pragma once

#include <optional>
#include <string>

namespace fernhollow {

// The spreadsheet a share link points at.
struct GoogleSpreadsheetRef {
    std::string spreadsheetId;
    std::optional<std::string> gid;  // decimal digits only
};

// Every address is built on one base: "https://docs.google.com", or the value of
// FERNHOLLOW_GOOGLE_SHEETS_BASE_URL (a mirror, or a local server in tests), without a final "/".
std::string googleSheetsBaseUrl();
// The documents host as the user reads it in messages: the base's host (and port, when it has one).
std::string googleSheetsDocumentsHost();

// A link of any page of a spreadsheet on the documents host, the file-storage host or the
// configured base's host; none for anything else. The fragment's gid wins over the query's.
std::optional<GoogleSpreadsheetRef> tryParseGoogleSpreadsheetUrl(const std::string& link);

std::string buildGoogleSheetCsvExportUrl(const std::string& spreadsheetId, const std::string& gid);
std::string buildGoogleSheetGvizCsvUrl(const std::string& spreadsheetId, const std::string& sheetName);
std::string buildGoogleSheetEditUrl(const std::string& spreadsheetId);
// The page of the spreadsheet with another suffix ("/edit", "/view").
std::string buildGoogleSheetPageUrl(const std::string& spreadsheetId, const std::string& suffix);

}  // namespace fernhollow
