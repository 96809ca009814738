#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/utils/build_info.h"

namespace fernhollow {

// The outcome of "Check version now": whether the page was read with a usable version, and
// whether that version is newer than the running one.
struct ManualAppUpdateCheckOutcome {
    bool succeeded = false;
    bool hasUpdate = false;
    std::optional<std::string> latestVersion;

    static ManualAppUpdateCheckOutcome upToDate(std::string version) { return {true, false, std::move(version)}; }
    static ManualAppUpdateCheckOutcome updateAvailable(std::string version) { return {true, true, std::move(version)}; }
    static ManualAppUpdateCheckOutcome failed() { return {false, false, std::nullopt}; }
};

// The start-up check finds one only when a newer version is published.
struct AppUpdateCheckResult {
    std::string latestVersion;
};

// The version named by the page's first "<!-- qxj-latest-version: x.y.z -->" marker (any case,
// optional blanks), as written; none without a marker or with fewer than three numbers.
std::optional<std::string> parseLatestVersionFromHtml(const std::string& html);
// The first "major.minor.patch" in the text, surrounding characters allowed.
std::optional<std::array<long long, 3>> parseSemanticVersion(const std::string& text);
// True when `version` is newer than `running`, comparing the three numbers in order.
bool isRemoteVersionNewer(const std::string& version, const std::string& running = applicationVersion());

// One GET of the downloads page (8 s for the whole request, redirects not followed); the version
// of a 200 reply's marker, none on any failure and, without a request, for an empty address or
// one that is no web address.
std::optional<std::string> fetchLatestVersionFromDownloadsPage(const std::string& address);
// What is wrong with a downloads page address the user typed; none for a web address (http or
// https with a host) and for a blank one (no check goes out).
std::optional<std::string> downloadsPageAddressProblem(const std::string& address);
std::optional<AppUpdateCheckResult> checkForAppUpdate(const std::string& address);
ManualAppUpdateCheckOutcome checkForAppUpdateNow(const std::string& address);

}  // namespace fernhollow
