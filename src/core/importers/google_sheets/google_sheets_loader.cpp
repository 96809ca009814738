/*
 * Reads Google Sheets over plain HTTP, without signing in. Opening a link fetches the
 * spreadsheet's page, takes the title and tab list out of its HTML, picks a tab and downloads that
 * tab as CSV. A repeated import skips the page and goes straight to loadSheetRows with the saved
 * id, gid and tab name. Failed requests travel as GoogleSheetsAccessError, which loadSheetRows
 * uses to move on to its next address and loadFromUrl turns into an error text in its result.
 */
#include "core/importers/google_sheets/google_sheets_loader.h"

#include <algorithm>
#include <regex>
#include <set>

#include "core/importers/google_sheets/google_sheets_url.h"
#include "core/importers/rest_api/rest_api_http_get.h"
#include "core/utils/config_text.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace google_sheets_loader_detail {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36";
constexpr const char* kNotShared =
    "Could not access this Google Sheet. Share it as \"Anyone with the link\" (Viewer) and try again.";
// Generous: a large tab's export takes a while, but a dead peer must not hang the window forever.
constexpr long kRequestTimeoutSeconds = 300;

// Gives transport failures the same exception type as refused requests, so the retry in
// loadSheetRows covers both. The HTTP status is not looked at here; each caller has to test it
// before using the body.
RestApiHttpReply fetch(const std::string& url) {
    try {
        // No credential travels with these requests, so the export's move to the storage host is followed.
        return restApiHttpGet(url, {{"User-Agent", kUserAgent}}, kRequestTimeoutSeconds, true);
    } catch (const RestApiTransportError& error) {
        throw GoogleSheetsAccessError(std::string("Google Sheets request failed: ") + error.what());
    }
}

std::string accessErrorForStatus(int status) {
    return "Google Sheets request failed (HTTP " + std::to_string(status) + "). " + kNotShared;
}

// Covers five entities only; others, such as a non-breaking space, stay in the text as written.
std::string decodeHtmlEntities(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}};
    for (const auto& [from, to] : kEntities) text = config_text::replaceAll(text, from, to);
    return text;
}

// Handles only the escapes listed; others stay as they stand in the page.
std::string unescapeJson(std::string text) {
    static const std::pair<const char*, const char*> kEscapes[] = {
        {"\\\"", "\""}, {"\\n", "\n"}, {"\\t", "\t"}, {"\\u0026", "&"}};
    for (const auto& [from, to] : kEscapes) text = config_text::replaceAll(text, from, to);
    return text;
}

// The pattern passes digits only, so the failure that can occur is a number too large for int.
// Such an entry gets position 0 and sorts to the front instead of ending the whole parse.
int positionValue(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

// The sheet list of the page's bootstrap data, written inside a script string (quotes escaped).
// The title is matched up to its first closing quote, so one entry never runs into the next.
std::vector<GoogleSheetTab> parseTabsFromWaffleBootstrap(const std::string& html) {
    // Matches text of the form [2,0,\"77\",[{\"1\":[[0,0,\"Costs\"], which gives position 2, gid
    // 77 and title Costs. Static, because compiling a regex for each call would be costly.
    static const std::regex entry(R"re(\[(\d+),0,\\"(\d+)\\",\[\{\\"1\\":\[\[0,0,\\"((?:\\.|[^"\\])*?)\\"\])re");
    struct Found {
        int position;
        std::size_t order;
        std::string gid;
        std::string title;
    };
    std::vector<Found> found;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), entry); it != std::sregex_iterator(); ++it) {
        found.push_back({positionValue((*it)[1].str()), found.size(), (*it)[2].str(), (*it)[3].str()});
    }
    // Puts the tabs in order of their position number; the stable sort keeps entries with equal
    // numbers in page order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.position < b.position; });
    std::vector<GoogleSheetTab> tabs;
    std::set<std::string> taken;
    for (const Found& item : found) {
        if (taken.count(item.gid)) continue;
        const std::string title = unescapeJson(item.title);
        // The gid is marked as taken only after this test, so an entry without a title does not
        // shut out a later one that has the same gid and a title.
        if (title.empty()) continue;
        taken.insert(item.gid);
        tabs.push_back({title, item.gid});
    }
    return tabs;
}

// Captions carry names but no gid. A repeated caption is dropped, because without a gid the two
// could not be told apart.
std::vector<std::string> parseTabCaptions(const std::string& html) {
    static const std::regex caption(R"re(<div class="goog-inline-block docs-sheet-tab-caption">([^<]+)</div>)re");
    std::vector<std::string> captions;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), caption); it != std::sregex_iterator(); ++it) {
        const std::string text = decodeHtmlEntities(config_text::trim((*it)[1].str()));
        if (!text.empty() && std::find(captions.begin(), captions.end(), text) == captions.end()) captions.push_back(text);
    }
    return captions;
}

// Either part may be missing; with both missing, neither page gave anything usable.
struct SheetMetadata {
    std::optional<std::string> title;
    std::vector<GoogleSheetTab> tabs;
};

// Tries the edit page, then the view page. Status 401, 403 or 404 ends the search with an
// exception, while other failures and pages with nothing recognisable lead to the next address.
// When both are used up the result is empty rather than an error, and loadFromUrl then makes up a
// tab from the link.
SheetMetadata fetchSheetMetadata(const std::string& spreadsheetId) {
    for (const char* suffix : {"/edit", "/view"}) {
        const RestApiHttpReply reply = fetch(buildGoogleSheetPageUrl(spreadsheetId, suffix));
        if (reply.statusCode == 200) {
            const std::string html = GoogleSheetsLoader::decodeResponseBody(reply.body);
            SheetMetadata metadata{GoogleSheetsLoader::parseSpreadsheetTitleFromHtml(html),
                                   GoogleSheetsLoader::parseTabsFromEditHtml(html)};
            // One of the two is enough: an edit page with a title but no tabs is accepted, and the
            // view page is not asked.
            if (!metadata.tabs.empty() || metadata.title) return metadata;
            continue;
        }
        if (reply.statusCode == 401 || reply.statusCode == 403) throw GoogleSheetsAccessError(kNotShared);
        if (reply.statusCode == 404) throw GoogleSheetsAccessError("Spreadsheet not found. Check the link.");
    }
    return {};
}

// The body is parsed only for status 200, so an error page is not taken for CSV rows.
GoogleSheetRows fetchCsvFromUrl(const std::string& url, std::optional<int> maxRows) {
    const RestApiHttpReply reply = fetch(url);
    if (reply.statusCode == 200)
        return GoogleSheetsLoader::parseExportedCsv(GoogleSheetsLoader::decodeResponseBody(reply.body), maxRows);
    if (reply.statusCode == 401 || reply.statusCode == 403) throw GoogleSheetsAccessError(kNotShared);
    throw GoogleSheetsAccessError(accessErrorForStatus(reply.statusCode));
}

// An id or gid from a saved configuration goes into a request address: only the characters a
// link can give are taken, so a hand-edited script cannot point the request elsewhere.
void checkAddressParts(const std::string& spreadsheetId, const std::string& gid) {
    // The id must have at least one character, and slashes, question marks and ampersands are
    // refused. The gid may be empty, because a tab known only by its name has none.
    static const std::regex idPattern("^[a-zA-Z0-9\\-_]+$");
    static const std::regex gidPattern("^\\d*$");
    if (!std::regex_match(spreadsheetId, idPattern))
        throw GoogleSheetsAccessError("Not a Google Sheets spreadsheet id: \"" + spreadsheetId + "\".");
    if (!std::regex_match(gid, gidPattern))
        throw GoogleSheetsAccessError("Not a Google Sheets tab id (gid): \"" + gid + "\".");
}

}  // namespace google_sheets_loader_detail

std::vector<std::string> GoogleSheetsWorkbookData::sheetNames() const {
    std::vector<std::string> names;
    for (const auto& tab : tabs) names.push_back(tab.title);
    return names;
}

// Returns the first tab with this title. An empty gid means the tab exists but was found by
// caption only; nullopt means no tab has that title.
std::optional<std::string> GoogleSheetsWorkbookData::gidForSheet(const std::string& title) const {
    for (const auto& tab : tabs) {
        if (tab.title == title) return tab.gid;
    }
    return std::nullopt;
}

// Bytes that are not valid UTF-8 are read as Latin-1, where each byte is a character, so this step
// does not reject a body: a lone E9 byte becomes "é".
std::string GoogleSheetsLoader::decodeResponseBody(const std::string& bytes) {
    if (bytes.empty()) return "";
    return isValidUtf8(bytes) ? bytes : latin1ToUtf8(bytes);
}

// Prefers the og:title property and falls back to the page title. An empty match counts as not
// found, so the caller gets either real text or nullopt.
std::optional<std::string> GoogleSheetsLoader::parseSpreadsheetTitleFromHtml(const std::string& html) {
    using namespace google_sheets_loader_detail;
    static const std::regex ogTitle(R"re(<meta\s+property="og:title"\s+content="([^"]*)")re", std::regex::icase);
    static const std::regex pageTitle("<title>([^<]*)</title>", std::regex::icase);
    // Needed for the page title only: "Budget 2024 - Google Sheets" becomes "Budget 2024".
    // Anchored at the end, so the same words earlier in a title stay.
    static const std::regex suffix(R"re(\s*-\s*Google Sheets\s*$)re", std::regex::icase);
    std::smatch match;
    if (std::regex_search(html, match, ogTitle)) {
        const std::string title = decodeHtmlEntities(config_text::trim(match[1].str()));
        if (!title.empty()) return title;
    }
    if (std::regex_search(html, match, pageTitle)) {
        std::string title = decodeHtmlEntities(config_text::trim(match[1].str()));
        title = config_text::trim(std::regex_replace(title, suffix, "", std::regex_constants::format_first_only));
        if (!title.empty()) return title;
    }
    return std::nullopt;
}

// Tabs from the bootstrap data come with their gid. The caption fallback leaves it empty, and
// loadSheetRows then has to ask for the tab by name.
std::vector<GoogleSheetTab> GoogleSheetsLoader::parseTabsFromEditHtml(const std::string& html) {
    using namespace google_sheets_loader_detail;
    std::vector<GoogleSheetTab> tabs = parseTabsFromWaffleBootstrap(html);
    if (!tabs.empty()) return tabs;
    for (const std::string& caption : parseTabCaptions(html)) tabs.push_back({caption, ""});
    return tabs;
}

// Splits CSV one character at a time. quoted says whether commas and line ends are plain text, and
// cellStarted whether the current cell has begun, which an empty cell string alone cannot tell.
GoogleSheetRows GoogleSheetsLoader::parseExportedCsv(const std::string& text, std::optional<int> maxRows) {
    GoogleSheetRows rows;
    if (config_text::isBlank(text)) return rows;
    // Pairs must go before single carriage returns, or each CRLF would become two line ends and
    // add a row. This also applies inside quoted cells, so their line breaks become "\n".
    std::string body = config_text::replaceAll(text, "\r\n", "\n");
    std::replace(body.begin(), body.end(), '\r', '\n');
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    bool cellStarted = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (quoted) {
            if (c != '"') {
                cell += c;
            } else if (i + 1 < body.size() && body[i + 1] == '"') {
                // Two quotes inside a quoted cell stand for one; the extra step skips the second
                // so that it does not close the cell.
                cell += '"';
                ++i;
            } else {
                // cellStarted stays true, so text after the closing quote joins the cell and a
                // further quote there is plain text: "a"b" gives ab".
                quoted = false;
            }
            continue;
        }
        if (c == '"' && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (c == ',') {
            // A moved-from string has no defined content, so it is cleared before the next cell
            // uses it.
            row.push_back(std::move(cell));
            cell.clear();
            cellStarted = false;
        } else if (c == '\n') {
            // An empty line gives a row with one empty cell, not a skipped row, so row numbers
            // keep matching the text.
            row.push_back(std::move(cell));
            cell.clear();
            cellStarted = false;
            rows.push_back(std::move(row));
            row.clear();
        } else {
            cell += c;  // a stray quote inside an unquoted cell is kept as text
            cellStarted = true;
        }
    }
    // Picks up a last line without a line end. After "a," the row already holds one cell, so the
    // empty second cell is added too; after a final line end both tests fail and no extra row
    // appears.
    if (cellStarted || !row.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    // The limit cuts the result after the whole text is parsed, so it saves memory for the caller
    // but no download time. No limit or a negative one keeps all rows, and 0 keeps none.
    if (maxRows && *maxRows >= 0 && static_cast<std::size_t>(*maxRows) < rows.size())
        rows.resize(static_cast<std::size_t>(*maxRows));
    return rows;
}

// Builds up to two addresses, the export by gid first and the query by tab name second, and
// returns the rows of the first that works. Both parts are checked before an address is built from
// them.
GoogleSheetRows GoogleSheetsLoader::loadSheetRows(const std::string& spreadsheetId, const std::string& gid,
                                                  const std::string& sheetName, std::optional<int> maxRows) {
    using namespace google_sheets_loader_detail;
    checkAddressParts(spreadsheetId, gid);
    std::vector<std::string> urls;
    if (!gid.empty()) urls.push_back(buildGoogleSheetCsvExportUrl(spreadsheetId, gid));
    if (!config_text::isBlank(sheetName)) urls.push_back(buildGoogleSheetGvizCsvUrl(spreadsheetId, sheetName));
    if (urls.empty()) throw GoogleSheetsAccessError("No sheet tab selected.");
    std::string lastFailure;
    for (const std::string& url : urls) {
        try {
            return fetchCsvFromUrl(url, maxRows);
        } catch (const GoogleSheetsAccessError& error) {
            // Only the last message is kept, so when both addresses fail the caller sees the
            // reason of the query by name. Exceptions of other types are not caught and end the
            // loop at once.
            lastFailure = error.what();
        }
    }
    throw GoogleSheetsAccessError(lastFailure);
}

// Reports failures through the error field instead of throwing, so callers must look at it before
// using the tabs or rows. Only the chosen tab's rows are loaded; the others are listed by name.
GoogleSheetsWorkbookData GoogleSheetsLoader::loadFromUrl(const std::string& link) {
    using namespace google_sheets_loader_detail;
    GoogleSheetsWorkbookData data;
    data.sourceUrl = config_text::trim(link);
    const auto ref = tryParseGoogleSpreadsheetUrl(data.sourceUrl);
    if (!ref) {
        data.error = "Paste a valid Google Sheets link (" + googleSheetsDocumentsHost() + "/spreadsheets/d/...).";
        return data;
    }
    data.spreadsheetId = ref->spreadsheetId;
    try {
        SheetMetadata metadata = fetchSheetMetadata(ref->spreadsheetId);
        // A page whose tab list could not be read still leads to a download: a link with gid 7
        // gives one tab called "Sheet (7)", and a link without a gid uses 0.
        if (metadata.tabs.empty()) {
            const std::string gid = ref->gid.value_or("0");
            metadata.tabs.push_back({"Sheet (" + gid + ")", gid});
        }
        // Points into metadata.tabs, so that list must not grow from here on. When the link's gid
        // matches no tab, as with tabs known only by caption, the first tab stays chosen.
        const GoogleSheetTab* chosen = &metadata.tabs.front();
        if (ref->gid) {
            for (const auto& tab : metadata.tabs) {
                if (tab.gid == *ref->gid) {
                    chosen = &tab;
                    break;
                }
            }
        }
        // A copy, which leaves the list that chosen points into untouched.
        data.tabs = metadata.tabs;
        const std::string title = chosen->title;
        const std::string gid = data.gidForSheet(title).value_or("");
        GoogleSheetRows rows = loadSheetRows(ref->spreadsheetId, gid, title);  // whole: the wizard checks every row
        data.spreadsheetTitle = metadata.title;
        data.sheetRows[title] = std::move(rows);
    } catch (const std::exception& error) {
        // The tabs are already filled when the download of the rows can still fail, so they are
        // removed again and the result never shows tabs beside an error. The address and
        // spreadsheet id stay.
        data.tabs.clear();
        data.sheetRows.clear();
        data.spreadsheetTitle.reset();
        data.error = std::string("Exception: ") + error.what();
    }
    return data;
}

}  // namespace fernhollow
