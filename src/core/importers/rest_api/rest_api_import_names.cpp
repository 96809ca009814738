/*
 * Suggests a table name from the host of an address and the keys that lead to the records. A host
 * a.b with the keys data and items gives "a_b_data_items"; when no host can be read, "rest_api"
 * takes its place.
 */
#include "core/importers/rest_api/rest_api_import_names.h"

#include <curl/curl.h>

#include <memory>

#include "core/importers/json/json_import_column_settings.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace rest_api_import_names_detail {

// Schemes libcurl cannot transfer are still parsed, and an address that fails to parse gives no
// value. The host is allocated by libcurl, so it is copied and then released with curl_free.
std::optional<std::string> hostOf(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) return std::nullopt;
    std::string text = host;
    curl_free(host);
    return text;
}

}  // namespace rest_api_import_names_detail

std::string suggestRestApiImportTableName(const std::vector<std::string>& recordsPath, const std::string& url) {
    const auto host = rest_api_import_names_detail::hostOf(config_text::trim(url));
    const std::string base = JsonImportColumnSettings::sanitizeTableNameToken(
        host ? config_text::replaceAll(*host, ".", "_") : "rest_api", true, "rest_api");
    std::vector<std::string> keys;
    for (const std::string& key : recordsPath) {
        std::string token = JsonImportColumnSettings::sanitizeTableNameToken(key, false);
        // Keys with nothing left after cleaning are skipped, which avoids doubled underscores.
        if (!token.empty()) keys.push_back(std::move(token));
    }
    if (keys.empty()) return base;
    const std::string name = base + "_" + config_text::join(keys, "_");
    // A joined name such as "10_rows" becomes "t_10_rows", so it does not start with a digit.
    return name.front() >= '0' && name.front() <= '9' ? "t_" + name : name;
}

}  // namespace fernhollow
