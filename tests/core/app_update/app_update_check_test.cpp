/*
 * Checks how a newer application version is found: a marker is read out of a downloads page, its
 * version is compared with the running one, and the address of that page is validated. The marker,
 * comparison and address tests call plain functions on literal text. The fetch test runs the whole
 * path over HTTP against a loopback server, so no outside network is needed.
 */
#include <gtest/gtest.h>

#include "core/app_update/app_update_check.h"
#include "core/importers/rest_api/loopback_server.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

struct MarkerCase {
    const char* page;
    std::optional<std::string> version;
};

// The first well-formed marker wins, not the highest: 1.5.0 is returned although 9.0.0 follows.
// Three parts are the minimum, so 1.3 is no version, while a fourth part is kept in the returned
// text.
TEST(AppUpdateMarker, FindsTheFirstUsableMarkerWhateverItsCaseAndBlanks) {
    const MarkerCase cases[] = {
        {"<html><!-- qxj-latest-version: 1.4.0 --></html>", "1.4.0"},
        {"<!-- QXJ-LATEST-VERSION: 1.4.0 -->", "1.4.0"},
        {"<!--qxj-latest-version:1.3.1-->", "1.3.1"},
        {"<!-- qxj-latest-version: 2.0.0.1 -->", "2.0.0.1"},
        {"<!-- qxj-latest-version: 1.5.0 --> <!-- qxj-latest-version: 9.0.0 -->", "1.5.0"},
        {"<!-- qxj-latest-version: 1.3 -->", std::nullopt},
        {"<!-- qxj-latest-version: -->", std::nullopt},
        {"<p>Version 1.4.0</p>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseLatestVersionFromHtml(c.page), c.version) << c.page;
}

TEST(AppUpdateMarker, ComparesVersionsAsNumbers) {
    struct Case {
        const char* remote;
        bool newer;
    };
    // As text 1.10.0 would sort before 1.3.1; as numbers 10 beats 3. The last entry shows that
    // characters around the number are tolerated, and 1.3 or an empty text is unreadable and so
    // not newer.
    const Case cases[] = {{"1.4.0", true},  {"1.10.0", true},   {"2.0.0.1", true}, {"1.3.2", true},
                          {"1.3.1", false}, {"1.2.9", false},   {"0.9.9", false},  {"1.3", false},
                          {"", false},      {"v1.3.10x", true}};
    for (const auto& c : cases) EXPECT_EQ(isRemoteVersionNewer(c.remote, "1.3.1"), c.newer) << c.remote;
    // An unreadable current version gives no update rather than a false offer.
    EXPECT_FALSE(isRemoteVersionNewer("1.4.0", "unknown"));
    EXPECT_EQ(parseSemanticVersion(" 1.2.3 "), (std::array<long long, 3>{1, 2, 3}));
    // The first part exceeds what a long long holds, and the parse must give nothing instead of a
    // wrapped number.
    EXPECT_EQ(parseSemanticVersion("99999999999999999999.0.0"), std::nullopt);
}

// The running version is the one the application names itself by.
TEST(AppUpdateMarker, TheApplicationIsVersion131) {
    // These literals have to change together with the application's version.
    EXPECT_EQ(applicationVersion(), "1.3.1");
    EXPECT_FALSE(isRemoteVersionNewer("1.3.1"));
    EXPECT_TRUE(isRemoteVersionNewer("1.3.2"));
}

TEST(AppUpdateMarker, ADownloadsAddressMustBeAWebAddress) {
    struct Case {
        const char* address;
        bool accepted;
    };
    // Blank is accepted as an address not set. Otherwise the scheme must be http or https in
    // either case, a host must follow it, and no blank may stand inside; blanks around the address
    // are ignored.
    const Case cases[] = {{"", true},
                          {"   ", true},
                          {"https://example.com/downloads", true},
                          {" HTTP://127.0.0.1:8080/page ", true},
                          {"example.com/downloads", false},
                          {"https://", false},
                          {"https:///path", false},
                          {"ftp://example.com", false},
                          {"https://exa mple.com", false},
                          {"file:///etc/passwd", false}};
    for (const auto& c : cases) EXPECT_EQ(!downloadsPageAddressProblem(c.address).has_value(), c.accepted) << c.address;
}

TEST(AppUpdateFetch, ReadsOnlyAPlainOkReply) {
    testing::LoopbackServer server;
    // The missing and moved pages carry this same valid marker, so getting nothing from them
    // proves that the status is checked and not just the body.
    const std::string newer = std::string("<!-- qxj-latest-version: ") + "999.0.0 -->";
    server.answer("/newer", 200, newer, "text/html");
    server.answer("/same", 200, "<!-- qxj-latest-version: " + applicationVersion() + " -->", "text/html");
    server.answer("/missing", 404, newer, "text/html");
    server.answer("/moved", 302, newer, "text/html");
    server.answer("/nomarker", 200, "<html></html>", "text/html");

    EXPECT_EQ(fetchLatestVersionFromDownloadsPage(server.url("/newer")), "999.0.0");
    EXPECT_EQ(fetchLatestVersionFromDownloadsPage(server.url("/missing")), std::nullopt);
    EXPECT_EQ(fetchLatestVersionFromDownloadsPage(server.url("/moved")), std::nullopt);
    // A local file holding a marker is no downloads page: nothing is read.
    testing::TempDir dir;
    const auto page = dir.path() / "page.html";
    testing::writeFile(page, newer);
    EXPECT_EQ(fetchLatestVersionFromDownloadsPage("file://" + page.string()), std::nullopt);

    const auto update = checkForAppUpdate(server.url("/newer"));
    ASSERT_TRUE(update);
    EXPECT_EQ(update->latestVersion, "999.0.0");
    EXPECT_FALSE(checkForAppUpdate(server.url("/same")));

    // Unlike checkForAppUpdate, this call tells a failed check from an up-to-date one: both lack
    // an update, but succeeded differs.
    const auto now = checkForAppUpdateNow(server.url("/newer"));
    EXPECT_TRUE(now.succeeded && now.hasUpdate);
    const auto same = checkForAppUpdateNow(server.url("/same"));
    EXPECT_TRUE(same.succeeded);
    EXPECT_FALSE(same.hasUpdate);
    EXPECT_EQ(same.latestVersion, applicationVersion());
    // A page that answers 200 without a marker counts as a failure too, not as being up to date.
    for (const char* path : {"/missing", "/moved", "/nomarker"}) {
        const auto failed = checkForAppUpdateNow(server.url(path));
        EXPECT_FALSE(failed.succeeded) << path;
        EXPECT_EQ(failed.latestVersion, std::nullopt) << path;
    }
    EXPECT_FALSE(checkForAppUpdateNow("not an address").succeeded);
    // Blank passes as a setting in the address test above, but there is nothing to fetch from it.
    EXPECT_FALSE(checkForAppUpdateNow("").succeeded);
}

}  // namespace
}  // namespace fernhollow
