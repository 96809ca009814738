/*
 * Runs REST API imports from a test server into a DuckDB project and compares the resulting
 * tables, metadata and log rows as text. A test first gives the server its replies, then builds a
 * configuration holding the server's address, imports it, and queries the project through the same
 * manager. Successful imports are checked for values, column types and the command kept for
 * replay. Failing ones are checked for their message and for what they must leave untouched.
 */
#include <gtest/gtest.h>

#include "core/importers/rest_api/rest_api_duckdb_importer.h"
#include "core/qxj/import_rest_api_qxj_command.h"
#include "../query_text.h"
#include "rest_api_fixture.h"

namespace fernhollow {
namespace {

using testing::RestApiProject;

// The records differ on purpose. The first amount is text with a thousands separator, the second a
// plain number and the third null. The last two records have no note, and the third spells its key
// "ID", yet the import must still fill id with 3.
constexpr const char* kReply =
    R"({"meta":{"count":3},"data":{"items":[)"
    R"({"id":1,"money":{"amount":"1,250.5"},"booked":"2024-03-01","note":"x","who":"O'Brien"},)"
    R"({"id":2,"money":{"amount":7},"booked":"","who":"Ann"},)"
    R"({"ID":3,"money":{"amount":null},"booked":"2024-12-31","who":"Bo"}]}})";

// The lists are matched by position, so a column added here needs an entry in each of them. Column
// amount, for example, is second everywhere: numeric, read from the nested key money.amount, with
// 2 decimals.
RestApiImportConfig itemsConfig(const std::string& url) {
    auto config = RestApiImportConfig::make(url, RestApiAuthMode::none, "items", {"id", "amount", "booked", "note", "who"},
                                            {"numeric", "numeric", "date", "ignore", "string"}, {"data", "items"},
                                            {"id", "money.amount", "booked", "note", "who"});
    // Set after make, and again one entry per column: just booked, the third, has a date format.
    config.columnDateFormats = {"", "", "isoDate", "", ""};
    config.columnDecimals = {0, 2, 0, 0, 0};
    return config;
}

// The fallback text matches none of the expected messages, so a call that wrongly succeeds fails
// the caller's comparison instead of passing unnoticed.
std::string importFailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

TEST_F(RestApiProject, ImportsTheRecordsWithTheirTypesAndLogsAReplayableCommand) {
    server.answer("/v1/items", 200, kReply);
    const auto config = itemsConfig(server.url("/v1/items"));
    EXPECT_EQ(importRestApiConfigToDuckDb(manager, config), 3);
    EXPECT_EQ(testing::queryText(manager, "SELECT * FROM items ORDER BY id"),
              "1|1250.50|2024-03-01|O'Brien\n2|7.00|NULL|Ann\n3|NULL|2024-12-31|Bo\n");
    // The ignored note gets no column at all, and the decimals set the scale: 0 gives
    // DECIMAL(18,0), 2 gives DECIMAL(18,2).
    EXPECT_EQ(testing::queryText(manager, "SELECT column_name, data_type FROM information_schema.columns "
                                          "WHERE table_name = 'items' ORDER BY ordinal_position"),
              "id|DECIMAL(18,0)\namount|DECIMAL(18,2)\nbooked|DATE\nwho|VARCHAR\n");
    EXPECT_EQ(testing::queryText(manager, "SELECT created_source, creation_sql FROM qxj_meta.table_metadata "
                                          "WHERE table_name = 'items'"),
              "rest_api_import|" + buildImportRestApiSqlCommand(config) + "\n");
    EXPECT_EQ(testing::queryText(manager, "SELECT command_text, rows_affected, result_summary FROM qxj_meta.command_log "
                                          "WHERE source = 'rest_api_import'"),
              buildImportRestApiSqlCommand(config) + "|3|Imported 3 rows into table \"items\" from REST API\n");
}

TEST_F(RestApiProject, ValuesThatDoNotConvertAreNamedInTheLogAndTheCheck) {
    // "n/a" cannot become a number, but its record is kept with a NULL id, so the import still
    // counts 2 rows while becameNull is 1.
    server.answer("/v1/items", 200, R"({"data":{"items":[{"id":"n/a"},{"id":4}]}})");
    auto config = RestApiImportConfig::make(server.url("/v1/items"), RestApiAuthMode::none, "items", {"id"},
                                            {"numeric"}, {"data", "items"}, {"id"});
    ConversionCheck losses;
    EXPECT_EQ(importRestApiConfigToDuckDb(manager, config, "rest_api_import", true, std::nullopt,
                                          SecretHostPolicy::requireSaved, &losses),
              2);
    ASSERT_EQ(losses.columns.size(), 1u);
    EXPECT_EQ(losses.columns[0].becameNull, 1);
    const std::string summary =
        testing::queryText(manager, "SELECT result_summary FROM qxj_meta.command_log WHERE source = 'rest_api_import'");
    // rfind with start 0 matches at the beginning or not at all, making this a prefix test that
    // leaves the rest of the sentence open.
    EXPECT_EQ(summary.rfind("Imported 2 rows into table \"items\" from REST API. 1 value", 0), 0u) << summary;
    EXPECT_NE(summary.find("n/a"), std::string::npos) << summary;
}

TEST_F(RestApiProject, AReplayWritesNoImportRowOfItsOwn) {
    server.answer("/v1/items", 200, kReply);
    // With false as the fourth argument the import adds no log row under "SQL Script" or
    // "rest_api_import". The fetch still logs its two debug rows, and the table's metadata takes
    // the given source.
    EXPECT_EQ(importRestApiConfigToDuckDb(manager, itemsConfig(server.url("/v1/items")), "SQL Script", false), 3);
    EXPECT_EQ(testing::queryText(manager, "SELECT source, count(*) FROM qxj_meta.command_log GROUP BY source"),
              "rest_api_http_debug|2\n");
    EXPECT_EQ(testing::queryText(manager, "SELECT created_source FROM qxj_meta.table_metadata"), "SQL Script\n");
}

TEST_F(RestApiProject, AFailedImportLeavesTheOldTableWhole) {
    // This table shares the import's target name but not its columns, so any replacement, even an
    // empty one, changes the query's text.
    manager.execute("CREATE TABLE items AS SELECT 42 AS kept");
    server.answer("/down", 503, "busy");
    server.answer("/text", 200, "<html>maintenance</html>", "text/html");
    server.answer("/object", 200, R"({"data":{"items":{"id":1}}})");
    server.answer("/number", 200, R"({"data":{"items":5}})");
    server.answer("/other", 200, R"({"data":{"rows":[{"id":1}]}})");
    // Here data is itself an array: the path must not step into its elements to find items.
    server.answer("/through", 200, R"({"data":[{"items":[{"id":1}]}]})");
    server.answer("/empty", 200, R"({"data":{"items":[]}})");
    server.answer("/ignored", 200, R"({"data":{"items":[{"id":1}]}})");
    struct Case {
        const char* path;
        std::string failure;  // a prefix of the message
    };
    const Case cases[] = {
        {"/down", "REST API returned HTTP 503 (Service Unavailable)"},
        {"/text", "The REST API reply is not valid JSON: "},
        {"/object", "REST API records path does not resolve to an array."},
        {"/number", "REST API records path does not resolve to an array."},
        {"/other", "REST API records path does not resolve to an array."},
        {"/through", "REST API records path does not resolve to an array."},
        {"/empty", "REST API returned no rows at the selected path."},
        {"/ignored", "JSON import has no columns to import (all columns are Ignore)."},
    };
    for (const auto& c : cases) {
        auto config = itemsConfig(server.url(c.path));
        // The reply at this path would import normally; turning all five types to ignore is what
        // makes it fail.
        if (std::string(c.path) == "/ignored") config.columnTypes.assign(5, "ignore");
        const std::string failure = importFailureOf([&] { importRestApiConfigToDuckDb(manager, config); });
        // substr stops at the end of a shorter message, so that case shows as a mismatch rather
        // than an exception.
        EXPECT_EQ(failure.substr(0, c.failure.size()), c.failure) << c.path << ": " << failure;
        EXPECT_EQ(testing::queryText(manager, "SELECT * FROM items"), "42\n") << c.path;
    }
    // The old table came from a plain execute, which registers no metadata, so a row here could
    // only come from a failed import.
    EXPECT_EQ(testing::queryText(manager, "SELECT count(*) FROM qxj_meta.table_metadata"), "0\n");
    EXPECT_EQ(testing::queryText(manager, "SELECT count(*) FROM qxj_meta.command_log WHERE source = 'rest_api_import'"),
              "0\n");
}

TEST_F(RestApiProject, ConfigurationsWithoutAddressOrColumnsFailBeforeAnyRequest) {
    server.answer("/v1/items", 200, kReply);
    auto noUrl = itemsConfig("  ");
    // The address is valid and has a reply waiting, so the missing columns are the sole reason to
    // fail.
    auto noColumns = RestApiImportConfig::make(server.url("/v1/items"), RestApiAuthMode::none, "items", {}, {}, {}, {});
    EXPECT_EQ(importFailureOf([&] { importRestApiConfigToDuckDb(manager, noUrl); }), "REST API URL is required.");
    EXPECT_EQ(importFailureOf([&] { importRestApiConfigToDuckDb(manager, noColumns); }),
              "REST API import has no columns configured.");
    EXPECT_EQ(server.lastTarget(), "");
    // Counts the whole log, unlike the test above, because a fetch would leave debug rows of its
    // own.
    EXPECT_EQ(testing::queryText(manager, "SELECT count(*) FROM qxj_meta.command_log"), "0\n");
}

}  // namespace
}  // namespace fernhollow
