/*
 * Recognises links to a spreadsheet and builds the addresses of its pages and CSV exports. A link
 * is trimmed, cut into parts by curl's URL parser, accepted by its host and then searched for an
 * id and a gid. The builders all end in buildGoogleSheetPageUrl, which joins the base, the id and
 * a suffix. The base is read from the environment on each call, so recognising a link and building
 * an address agree as long as that variable stays the same.
 */
#include "core/importers/google_sheets/google_sheets_url.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <regex>

#include "core/utils/config_text.h"

namespace fernhollow {

namespace google_sheets_url_detail {

constexpr const char* kDefaultBase = "https://docs.google.com";
constexpr const char* kDocumentsHost = "docs.google.com";
constexpr const char* kFileStorageHost = "drive.google.com";

struct UrlParts {
    std::string host;  // lower case
    std::string port;  // empty when the link names none
    std::string path;
    std::string query;
    std::string fragment;
};

// A part the link lacks comes back as an error code and reads as empty. The text was allocated by
// curl, so it is copied and then given to curl_free.
std::string partOf(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return "";
    std::string out = text;
    curl_free(text);
    return out;
}

std::optional<UrlParts> parseUrlParts(const std::string& text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    parts.host = config_text::toLower(partOf(url.get(), CURLUPART_HOST));
    parts.port = partOf(url.get(), CURLUPART_PORT);
    parts.path = partOf(url.get(), CURLUPART_PATH);
    parts.query = partOf(url.get(), CURLUPART_QUERY);
    parts.fragment = partOf(url.get(), CURLUPART_FRAGMENT);
    if (parts.host.empty()) return std::nullopt;
    return parts;
}

std::optional<std::string> queryGid(const std::string& query) {
    for (const std::string& pair : config_text::split(query, '&')) {
        const auto equals = pair.find('=');
        if (equals == std::string::npos || pair.substr(0, equals) != "gid") continue;
        const std::string value = config_text::decodeUriComponent(pair.substr(equals + 1)).value_or("");
        static const std::regex digits("^\\d+$");
        // The first gid decides: "gid=abc&gid=5" gives none, because the search ends here and does
        // not go on to the 5.
        return std::regex_match(value, digits) ? std::optional<std::string>(value) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace google_sheets_url_detail

std::string googleSheetsBaseUrl() {
    const char* configured = std::getenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL");
    std::string base = configured ? config_text::trim(configured) : "";
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base.empty() ? google_sheets_url_detail::kDefaultBase : base;
}

std::string googleSheetsDocumentsHost() {
    const auto parts = google_sheets_url_detail::parseUrlParts(googleSheetsBaseUrl());
    if (!parts) return google_sheets_url_detail::kDocumentsHost;
    return parts->port.empty() ? parts->host : parts->host + ":" + parts->port;
}

std::optional<GoogleSpreadsheetRef> tryParseGoogleSpreadsheetUrl(const std::string& link) {
    using namespace google_sheets_url_detail;
    const std::string trimmed = config_text::trim(link);
    if (trimmed.empty()) return std::nullopt;
    const auto parts = parseUrlParts(trimmed);
    if (!parts) return std::nullopt;
    const std::string hostAndPort = parts->port.empty() ? parts->host : parts->host + ":" + parts->port;
    const bool known = parts->host == kDocumentsHost || parts->host == kFileStorageHost ||
                       hostAndPort == googleSheetsDocumentsHost();
    if (!known) return std::nullopt;
    // The id ends at the first character outside the set: "/spreadsheets/d/ab_1/edit" gives
    // "ab_1".
    static const std::regex idPattern("/spreadsheets/d/([a-zA-Z0-9\\-_]+)");
    std::smatch id;
    if (!std::regex_search(parts->path, id, idPattern)) return std::nullopt;
    GoogleSpreadsheetRef ref{id[1].str(), std::nullopt};
    static const std::regex fragmentGid("gid=(\\d+)");
    std::smatch gid;
    if (std::regex_search(parts->fragment, gid, fragmentGid)) ref.gid = gid[1].str();
    else ref.gid = queryGid(parts->query);
    return ref;
}

std::string buildGoogleSheetPageUrl(const std::string& spreadsheetId, const std::string& suffix) {
    return googleSheetsBaseUrl() + "/spreadsheets/d/" + spreadsheetId + suffix;
}

std::string buildGoogleSheetCsvExportUrl(const std::string& spreadsheetId, const std::string& gid) {
    return buildGoogleSheetPageUrl(spreadsheetId, "/export?format=csv&gid=" + gid);
}

// A tab title may hold spaces or "&", which would cut the parameter short if it were not encoded.
std::string buildGoogleSheetGvizCsvUrl(const std::string& spreadsheetId, const std::string& sheetName) {
    return buildGoogleSheetPageUrl(spreadsheetId, "/gviz/tq?tqx=out:csv&sheet=" + config_text::encodeUriComponent(sheetName));
}

std::string buildGoogleSheetEditUrl(const std::string& spreadsheetId) {
    return buildGoogleSheetPageUrl(spreadsheetId, "/edit");
}

}  // namespace fernhollow
