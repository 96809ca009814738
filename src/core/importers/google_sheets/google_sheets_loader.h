#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

// A row of a tab: its cell texts; rows may differ in length.
using GoogleSheetRows = std::vector<std::vector<std::string>>;

struct GoogleSheetTab {
    std::string title;
    std::string gid;  // empty when only the caption is known
};

// What the wizard keeps of a loaded link while the user works.
struct GoogleSheetsWorkbookData {
    std::string sourceUrl;
    std::string spreadsheetId;
    std::optional<std::string> spreadsheetTitle;
    std::vector<GoogleSheetTab> tabs;
    std::map<std::string, GoogleSheetRows> sheetRows;  // by tab title, every row
    std::optional<std::string> error;

    std::vector<std::string> sheetNames() const;
    std::optional<std::string> gidForSheet(const std::string& title) const;
    bool hasError() const { return error && !error->empty(); }
};

// A page or export request that the spreadsheet's service refused or could not answer.
class GoogleSheetsAccessError : public FernhollowException {
public:
    using FernhollowException::FernhollowException;
};

// Reads a spreadsheet shared by link from its public pages and CSV export addresses; no
// credential of any kind is sent. Requests run one after another on the calling thread.
class GoogleSheetsLoader {
public:
    static constexpr int kPreviewRows = 50;  // the rows the wizard shows

    // Never throws: problems go into `error`.
    static GoogleSheetsWorkbookData loadFromUrl(const std::string& link);
    // All rows of one tab (or the first `maxRows`); throws GoogleSheetsAccessError.
    static GoogleSheetRows loadSheetRows(const std::string& spreadsheetId, const std::string& gid,
                                         const std::string& sheetName, std::optional<int> maxRows = std::nullopt);

    static std::optional<std::string> parseSpreadsheetTitleFromHtml(const std::string& html);
    static std::vector<GoogleSheetTab> parseTabsFromEditHtml(const std::string& html);
    static GoogleSheetRows parseExportedCsv(const std::string& text, std::optional<int> maxRows = std::nullopt);
    // Strict UTF-8, else Latin-1 one character per byte.
    static std::string decodeResponseBody(const std::string& bytes);
};

}  // namespace fernhollow
