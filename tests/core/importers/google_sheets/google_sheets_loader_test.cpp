/*
 * Checks the Google Sheets importer from the link down to the rows, in two layers. The plain tests
 * hand strings to the address helpers and to GoogleSheetsLoader's parsers, with no server
 * involved. The fixture tests make a test server answer for the spreadsheet pages, the CSV export
 * and the query address, then call the loader and look at both its result and the last request
 * that arrived. loadFromUrl reports a failure in the error of the data it returns, while
 * loadSheetRows throws GoogleSheetsAccessError, so the two are checked differently.
 */
#include <gtest/gtest.h>

#include "core/importers/google_sheets/google_sheets_loader.h"
#include "core/importers/google_sheets/google_sheets_url.h"
#include "google_sheets_fixture.h"

namespace fernhollow {
namespace {

using testing::GoogleSheetsProject;
using testing::editPageWithTabs;

TEST(GoogleSheetsLinks, AcceptsAnyPageOfASpreadsheetOnTheServiceHosts) {
    struct Case {
        const char* link;
        const char* id;   // empty: not recognised
        const char* gid;  // empty: none
    };
    // Blanks around the link and the host's letter case do not matter, but the scheme is required
    // and a gid must be a number. A gid in the fragment beats one in the query: X4 has gid=5 and
    // #gid=6 and gives 6.
    const Case cases[] = {
        {"https://docs.google.com/spreadsheets/d/abc-_9/edit#gid=123", "abc-_9", "123"},
        {"  https://DOCS.Google.com/spreadsheets/d/X1/edit?usp=sharing  ", "X1", ""},
        {"https://drive.google.com/spreadsheets/d/X2/view?gid=77", "X2", "77"},
        {"https://docs.google.com/spreadsheets/d/X3/view?gid=abc", "X3", ""},
        {"https://docs.google.com/spreadsheets/d/X4/edit?gid=5#gid=6", "X4", "6"},
        {"https://docs.google.com/spreadsheets/d/X5", "X5", ""},
        {"docs.google.com/spreadsheets/d/X6/edit", "", ""},
        {"https://sheets.example.com/spreadsheets/d/X7/edit", "", ""},
        {"https://docs.google.com/document/d/X8/edit", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto ref = tryParseGoogleSpreadsheetUrl(c.link);
        // An empty id marks a link that must be refused, and the loop moves on because there is
        // then no ref to read.
        if (!*c.id) {
            EXPECT_FALSE(ref) << c.link;
            continue;
        }
        ASSERT_TRUE(ref) << c.link;
        EXPECT_EQ(ref->spreadsheetId, c.id) << c.link;
        EXPECT_EQ(ref->gid.value_or(""), c.gid) << c.link;
    }
}

// The variable belongs to the whole process, so the test clears it before the default addresses
// and again at its end. Only EXPECT checks are used, so a failed one does not skip that last step.
TEST(GoogleSheetsLinks, AddressesAreBuiltOnTheConfiguredBase) {
    ::unsetenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL");
    EXPECT_EQ(buildGoogleSheetCsvExportUrl("ID", "12"), "https://docs.google.com/spreadsheets/d/ID/export?format=csv&gid=12");
    // The sheet name must be percent-encoded: a bare & in "Q1 & Q2" would end the sheet parameter
    // and start another.
    EXPECT_EQ(buildGoogleSheetGvizCsvUrl("ID", "Q1 & Q2"),
              "https://docs.google.com/spreadsheets/d/ID/gviz/tq?tqx=out:csv&sheet=Q1%20%26%20Q2");
    EXPECT_EQ(buildGoogleSheetEditUrl("ID"), "https://docs.google.com/spreadsheets/d/ID/edit");
    ::setenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL", "http://127.0.0.1:8123/", 1);
    // The configured base ends in a slash and the path begins with one, yet the address has a
    // single slash between them.
    EXPECT_EQ(buildGoogleSheetEditUrl("ID"), "http://127.0.0.1:8123/spreadsheets/d/ID/edit");
    EXPECT_EQ(googleSheetsDocumentsHost(), "127.0.0.1:8123");
    // The port is part of the host that is compared, so the same machine on port 9999 is refused
    // below.
    EXPECT_TRUE(tryParseGoogleSpreadsheetUrl("http://127.0.0.1:8123/spreadsheets/d/M/edit"));
    EXPECT_FALSE(tryParseGoogleSpreadsheetUrl("http://127.0.0.1:9999/spreadsheets/d/M/edit"));
    ::unsetenv("FERNHOLLOW_GOOGLE_SHEETS_BASE_URL");
}

TEST(GoogleSheetsPages, ReadTabsFromTheBootstrapDataThenFromCaptions) {
    // gid 7 twice: the lower position wins; an empty title is dropped and frees its gid.
    const std::string bootstrap =
        R"(x[2,0,\"7\",[{\"1\":[[0,0,\"Late\"]]}]][0,0,\"7\",[{\"1\":[[0,0,\"Early \"Q\" R\u0026D\"]]}]])"
        R"([1,0,\"9\",[{\"1\":[[0,0,\"\"]]}]][3,0,\"9\",[{\"1\":[[0,0,\"Nine\"]]}]])";
    // Entries start with the tab's position: 2 "Late", 0 "Early", 1 untitled, 3 "Nine". Quotes
    // inside a title are escaped just like the one that closes it, so the first quote after "Early
    // " must not end the title.
    const auto tabs = GoogleSheetsLoader::parseTabsFromEditHtml(bootstrap);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0].gid, "7");
    EXPECT_EQ(tabs[0].title, "Early \"Q\" R&D");
    EXPECT_EQ(tabs[1].gid, "9");
    EXPECT_EQ(tabs[1].title, "Nine");

    const std::string captions = R"(<div class="goog-inline-block docs-sheet-tab-caption"> A &amp; B </div>)"
                                 R"(<div class="goog-inline-block docs-sheet-tab-caption">A &amp; B</div>)"
                                 R"(<div class="goog-inline-block docs-sheet-tab-caption">C</div>)";
    // Without bootstrap data the captions give the names, trimmed and with entities decoded. The
    // first two both become "A & B" and count once, and no gid can be known.
    const auto named = GoogleSheetsLoader::parseTabsFromEditHtml(captions);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].title, "A & B");
    EXPECT_EQ(named[0].gid, "");
    EXPECT_EQ(named[1].title, "C");
}

TEST(GoogleSheetsPages, TitleFromMetaThenFromTheTitleElement) {
    struct Case {
        const char* html;
        const char* title;  // empty: none
    };
    // The meta title wins when it has text, and an empty one falls through to the title element.
    // There the " - Google Sheets" ending is cut off, and if nothing is left the page has no
    // title.
    const Case cases[] = {
        {R"(<META property="og:title" content=" Ledger &quot;24&quot; "><title>Other</title>)", "Ledger \"24\""},
        {R"(<meta property="og:title" content=""><title>Budget &amp; Plan - Google Sheets </title>)", "Budget & Plan"},
        {R"(<title> - Google Sheets</title>)", ""},
        {"<p>no title</p>", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GoogleSheetsLoader::parseSpreadsheetTitleFromHtml(c.html).value_or(""), c.title) << c.html;
    }
}

TEST(GoogleSheetsCsv, ParsesQuotesLineEndsAndRaggedRows) {
    using Rows = GoogleSheetRows;
    EXPECT_EQ(GoogleSheetsLoader::parseExportedCsv("  \r\n \n"), Rows{});
    // CRLF, a lone CR and the end of the text each end a row, and a doubled quote inside quotes
    // stands for one quote.
    EXPECT_EQ(GoogleSheetsLoader::parseExportedCsv("a,b\r\n\"x, \"\"y\"\"\",2\rlast"),
              (Rows{{"a", "b"}, {"x, \"y\"", "2"}, {"last"}}));
    // A line break inside quotes stays in the cell. The line "," is kept as two empty cells,
    // unlike a blank line, and short rows are not padded to the longest.
    EXPECT_EQ(GoogleSheetsLoader::parseExportedCsv("\"multi\nline\",1\n,\n3,4,5\n"),
              (Rows{{"multi\nline", "1"}, {"", ""}, {"3", "4", "5"}}));
    EXPECT_EQ(GoogleSheetsLoader::parseExportedCsv("a\"b,\"open"), (Rows{{"a\"b", "open"}}));  // lenient
    std::string many;
    for (int i = 0; i < 120; ++i) many += std::to_string(i) + "\n";
    // The second argument caps the rows: of 0 to 119 the first 50 remain, so the last one is 49.
    const Rows first = GoogleSheetsLoader::parseExportedCsv(many, 50);
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first.back(), std::vector<std::string>{"49"});
    // A lone E9 byte is not valid UTF-8, so the body is taken as single-byte text and converted.
    // Valid UTF-8 passes through unchanged.
    EXPECT_EQ(GoogleSheetsLoader::decodeResponseBody("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(GoogleSheetsLoader::decodeResponseBody("caf\xC3\xA9"), "caf\xC3\xA9");
}

class GoogleSheetsLoading : public GoogleSheetsProject {};

TEST_F(GoogleSheetsLoading, LoadsTitleTabsAndThePreviewOfTheLinkedTab) {
    servePage("S1", "/edit", 200, editPageWithTabs({{"0", "Summary"}, {"42", "Detail"}}));
    serveCsv("S1", "id,amount\n1,5\n");
    // The gid in the link picks the tab whose rows are fetched: 42 is "Detail", although "Summary"
    // comes first.
    const auto data = GoogleSheetsLoader::loadFromUrl(server.url("/spreadsheets/d/S1/edit#gid=42"));
    ASSERT_FALSE(data.hasError()) << *data.error;
    EXPECT_EQ(data.spreadsheetTitle.value_or(""), "Ledger 2024");
    EXPECT_EQ(data.sheetNames(), (std::vector<std::string>{"Summary", "Detail"}));
    EXPECT_EQ(server.lastTarget(), "/spreadsheets/d/S1/export?format=csv&gid=42");
    // rfind with position 0 can only match at the start, so a result of 0 means the header begins
    // with this text.
    EXPECT_EQ(server.lastHeader("User-Agent").rfind("Mozilla/5.0", 0), 0u);
    EXPECT_EQ(server.lastHeader("Authorization"), "");
    ASSERT_EQ(data.sheetRows.count("Detail"), 1u);
    // The header line counts as a row here.
    EXPECT_EQ(data.sheetRows.at("Detail").size(), 2u);
}

TEST_F(GoogleSheetsLoading, PageStatusesDecideWhatComesNext) {
    struct Case {
        int editStatus;
        int viewStatus;
        std::string viewHtml;
        std::string error;       // empty: loads
        std::string firstTab;
    };
    const std::string notShared =
        "Exception: Could not access this Google Sheet. Share it as \"Anyone with the link\" (Viewer) and try again.";
    // Statuses 403 and 404 on the edit page are final, while 500 leads on to the view page. When
    // both pages load but name no tab, one tab titled "Sheet (0)" stands in.
    const Case cases[] = {
        {403, 200, editPageWithTabs({{"5", "Should not be read"}}), notShared, ""},
        {404, 200, editPageWithTabs({{"5", "X"}}), "Exception: Spreadsheet not found. Check the link.", ""},
        {500, 200, editPageWithTabs({{"5", "From view"}}), "", "From view"},
        {200, 200, "<p>nothing</p>", "", "Sheet (0)"},
    };
    for (const auto& c : cases) {
        servePage("S2", "/edit", c.editStatus, "<p>nothing</p>");
        servePage("S2", "/view", c.viewStatus, c.viewHtml);
        serveCsv("S2", "a\n1\n");
        const auto data = GoogleSheetsLoader::loadFromUrl(server.url("/spreadsheets/d/S2/edit"));
        EXPECT_EQ(data.error.value_or(""), c.error) << c.editStatus;
        if (c.error.empty()) {
            ASSERT_FALSE(data.tabs.empty());
            EXPECT_EQ(data.tabs.front().title, c.firstTab);
        } else {
            EXPECT_TRUE(data.tabs.empty());
            EXPECT_TRUE(data.sheetRows.empty());
            EXPECT_EQ(server.lastTarget(), "/spreadsheets/d/S2/edit");  // the view page was not asked
        }
    }
}

TEST_F(GoogleSheetsLoading, RowsComeFromTheExportThenFromTheQueryAddress) {
    server.answer("/spreadsheets/d/S3/gviz/tq", 200, "n\n7\n", "text/csv");
    // A tab known by its caption only has no gid: the query address alone is asked.
    EXPECT_EQ(GoogleSheetsLoader::loadSheetRows("S3", "", "Tab & Co"), (GoogleSheetRows{{"n"}, {"7"}}));
    EXPECT_EQ(server.lastTarget(), "/spreadsheets/d/S3/gviz/tq?tqx=out:csv&sheet=Tab%20%26%20Co");
    // The export fails, the query address answers.
    serveCsv("S3", "", 500);
    EXPECT_EQ(GoogleSheetsLoader::loadSheetRows("S3", "1", "Tab"), (GoogleSheetRows{{"n"}, {"7"}}));
    // Both fail: the last failure is the one reported.
    server.answer("/spreadsheets/d/S3/gviz/tq", 502, "", "text/plain");
    // Caught by hand because the message matters: the export still answers 500, so the 502 in the
    // text shows that the query address failed last.
    try {
        GoogleSheetsLoader::loadSheetRows("S3", "1", "Tab");
        ADD_FAILURE() << "no failure";
    } catch (const GoogleSheetsAccessError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Google Sheets request failed (HTTP 502). Could not access", 0), 0u)
            << error.what();
    }
    // With no gid and a blank title there is nothing to ask either address for.
    EXPECT_THROW(GoogleSheetsLoader::loadSheetRows("S3", "", " "), GoogleSheetsAccessError);
    // A saved id cannot turn the request into another address.
    EXPECT_THROW(GoogleSheetsLoader::loadSheetRows("S3/../../x?", "1", ""), GoogleSheetsAccessError);
    // The gid is checked like the id, since this one would add a parameter to the export address.
    EXPECT_THROW(GoogleSheetsLoader::loadSheetRows("S3", "1&x=2", ""), GoogleSheetsAccessError);
}

TEST_F(GoogleSheetsLoading, AnUnknownLinkSaysWhatALinkLooksLike) {
    const auto data = GoogleSheetsLoader::loadFromUrl(" https://example.com/spreadsheets/d/Z ");
    EXPECT_EQ(data.sourceUrl, "https://example.com/spreadsheets/d/Z");
    // The host is asked for, not spelled out, because it follows the configured base.
    EXPECT_EQ(data.error.value_or(""),
              "Paste a valid Google Sheets link (" + googleSheetsDocumentsHost() + "/spreadsheets/d/...).");
}

}  // namespace
}  // namespace fernhollow
