/*
 * Finds out whether a newer version is published by reading a marker from a web page. The address
 * is checked, the page fetched once, and its version compared number by number with the running
 * one. A failed request or an unusable page gives an empty result instead of an exception. The
 * start-up check therefore cannot tell a failure from being up to date, while the manual check
 * reports the two apart.
 */
#include "core/app_update/app_update_check.h"

#include <exception>

#include "core/importers/rest_api/rest_api_http_get.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace app_update_check_detail {
constexpr long kTimeoutSeconds = 8;
}

std::optional<std::string> parseLatestVersionFromHtml(const std::string& html) {
    static const ConfigRegex marker(R"(<!--\s*qxj-latest-version:\s*([\d.]+)\s*-->)", true);
    const auto match = marker.search(html);
    if (!match || !match->group(1)) return std::nullopt;
    std::string version = config_text::trim(*match->group(1));
    if (version.empty() || !parseSemanticVersion(version)) return std::nullopt;
    return version;
}

std::optional<std::array<long long, 3>> parseSemanticVersion(const std::string& text) {
    // The pattern is not tied to the ends of the text: "v2.10.3-beta" gives 2, 10 and 3.
    static const ConfigRegex triple(R"((\d+)\.(\d+)\.(\d+))");
    const auto match = triple.search(config_text::trim(text));
    if (!match) return std::nullopt;
    std::array<long long, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        try {
            parts[i] = std::stoll(*match->group(i + 1));
        } catch (const std::exception&) {
            return std::nullopt;  // a run of digits beyond any number's range
        }
    }
    return parts;
}

bool isRemoteVersionNewer(const std::string& version, const std::string& running) {
    const auto remote = parseSemanticVersion(version);
    const auto own = parseSemanticVersion(running);
    // An unreadable version on either side counts as not newer, so no update is offered on a
    // guess.
    if (!remote || !own) return false;
    // Comparing numbers makes 1.10.0 newer than 1.9.9, which a comparison of the texts would get
    // wrong.
    return *remote > *own;  // array comparison goes major, minor, patch
}

std::optional<std::string> fetchLatestVersionFromDownloadsPage(const std::string& address) {
    // Only a web page is read: an address of another scheme (a file) is no downloads page.
    if (config_text::trim(address).empty() || downloadsPageAddressProblem(address)) return std::nullopt;
    try {
        const RestApiHttpReply reply = restApiHttpGet(address, {}, app_update_check_detail::kTimeoutSeconds);
        if (reply.statusCode != 200) return std::nullopt;
        return parseLatestVersionFromHtml(reply.body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::string> downloadsPageAddressProblem(const std::string& address) {
    const std::string trimmed = config_text::trim(address);
    if (trimmed.empty()) return std::nullopt;
    const std::string lower = config_text::toLower(trimmed);
    std::size_t host = 0;
    for (const char* scheme : {"https://", "http://"}) {
        if (config_text::startsWith(lower, scheme)) host = std::string(scheme).size();
    }
    const bool named = host > 0 && host < trimmed.size() && trimmed[host] != '/';
    const bool blanks = trimmed.find_first_of(" \t\r\n") != std::string::npos;
    if (named && !blanks) return std::nullopt;
    return "The downloads page address must be a web address that begins with https:// (or http://) and names its "
           "site, such as https://example.com/downloads.";
}

std::optional<AppUpdateCheckResult> checkForAppUpdate(const std::string& address) {
    const auto version = fetchLatestVersionFromDownloadsPage(address);
    if (!version || !isRemoteVersionNewer(*version)) return std::nullopt;
    return AppUpdateCheckResult{*version};
}

ManualAppUpdateCheckOutcome checkForAppUpdateNow(const std::string& address) {
    const auto version = fetchLatestVersionFromDownloadsPage(address);
    if (!version) return ManualAppUpdateCheckOutcome::failed();
    if (isRemoteVersionNewer(*version)) return ManualAppUpdateCheckOutcome::updateAvailable(*version);
    return ManualAppUpdateCheckOutcome::upToDate(*version);
}

}  // namespace fernhollow
