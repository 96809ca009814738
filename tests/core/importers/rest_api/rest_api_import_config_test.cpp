#include <gtest/gtest.h>

#include "core/importers/rest_api/rest_api_import_config.h"
#include "core/qxj/import_rest_api_qxj_command.h"

namespace fernhollow {
namespace {

RestApiImportConfig fullRestApiConfig() {
    auto config = RestApiImportConfig::make("https://api.example.test/v1/items?key={{SECRET.Vendor.API}}",
                                            RestApiAuthMode::apiKeyHeader, "items", {"id", "amount", "booked", "note"},
                                            {"numeric", "numeric", "date", "ignore"}, {"data", "items"},
                                            {"id", "money.amount", "booked", "note"});
    config.apiKeyHeaderName = "X-{{tenant}}-Key";
    config.secretName = "Vendor";
    config.columnDateFormats = {"", "", "isoDate", ""};
    config.columnDecimals = {0, 4, 0, 0};
    return config;
}

TEST(RestApiImportConfig, WritesEveryFieldInOrderAndReadsItBack) {
    const auto config = fullRestApiConfig();
    const std::string text = config.toJsonString();
    EXPECT_EQ(text,
              R"({"version":1,"url":"https://api.example.test/v1/items?key={{SECRET.Vendor.API}}","authMode":"api_key_header",)"
              R"("apiKeyHeaderName":"X-{{tenant}}-Key","secretName":"Vendor","recordsPath":["data","items"],"tableName":"items",)"
              R"("columnNames":["id","amount","booked","note"],"sourceKeys":["id","money.amount","booked","note"],)"
              R"("columnTypes":["numeric","numeric","date","ignore"],"columnDateFormats":["","","isoDate",""],)"
              R"("columnDateTimeFormats":["","","",""],"columnDecimals":[0,4,0,0]})");
    const auto back = RestApiImportConfig::fromJsonString(text);
    EXPECT_EQ(back.toJsonString(), text);
    EXPECT_TRUE(back.columnDecimalsExplicit);
    EXPECT_EQ(back.secretName, std::optional<std::string>("Vendor"));
    EXPECT_EQ(back.authMode, RestApiAuthMode::apiKeyHeader);
}

TEST(RestApiImportConfig, DefaultsOfAMinimalObject) {
    const auto config = RestApiImportConfig::fromJsonString(
        R"({"columnNames":["a","b","c"],"columnTypes":["numeric","string"]})");
    EXPECT_EQ(config.version, 1);
    EXPECT_EQ(config.url, "");
    EXPECT_EQ(config.tableName, "");
    EXPECT_EQ(config.apiKeyHeaderName, "X-API-Key");
    EXPECT_EQ(config.authMode, RestApiAuthMode::none);
    EXPECT_FALSE(config.secretName.has_value());
    EXPECT_TRUE(config.recordsPath.empty());
    EXPECT_EQ(config.sourceKeys, config.columnNames);
    EXPECT_EQ(config.columnDateFormats, std::vector<std::string>(3, ""));
    EXPECT_EQ(config.columnDateTimeFormats, std::vector<std::string>(3, ""));
    EXPECT_EQ(config.columnDecimals, (std::vector<int>{2, 0, 0}));  // the third column has no type: string
    EXPECT_FALSE(config.columnDecimalsExplicit);
}

TEST(RestApiImportConfig, StoredDecimalsAreCutClampedAndFilledByType) {
    struct Case {
        const char* decimals;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"[12,null,1]", {12, 2, 1}},
        {"[25,null,1]", {18, 2, 1}},
        {"[-3.9]", {0, 2, 0}},  // missing positions by type: numeric 2, string 0
        {"[3.7,5,6,7]", {3, 5, 6}},
    };
    for (const auto& c : cases) {
        const auto config = RestApiImportConfig::fromJsonString(
            std::string(R"({"columnNames":["a","b","c"],"columnTypes":["numeric","numeric","string"],"columnDecimals":)") +
            c.decimals + "}");
        EXPECT_EQ(config.columnDecimals, c.expected) << c.decimals;
        EXPECT_TRUE(config.columnDecimalsExplicit);
    }
}

TEST(RestApiImportConfig, AuthModeReadsStorageStringsAndMemberNames) {
    struct Case {
        const char* json;  // the authMode member, or nothing
        RestApiAuthMode mode;
        const char* written;
    };
    const Case cases[] = {
        {R"("authMode":"bearer_token",)", RestApiAuthMode::bearerToken, "bearer_token"},
        {R"("authMode":"bearerToken",)", RestApiAuthMode::bearerToken, "bearer_token"},
        {R"("authMode":"basicAuth",)", RestApiAuthMode::basicAuth, "basic_auth"},
        {R"("authMode":"api_key_header",)", RestApiAuthMode::apiKeyHeader, "api_key_header"},
        {R"("authMode":"BASIC_AUTH",)", RestApiAuthMode::none, "none"},
        {R"("authMode":"oauth",)", RestApiAuthMode::none, "none"},
        {"", RestApiAuthMode::none, "none"},
    };
    for (const auto& c : cases) {
        const auto config = RestApiImportConfig::fromJsonString(std::string("{") + c.json +
                                                                R"("columnNames":["a"],"columnTypes":["string"]})");
        EXPECT_EQ(config.authMode, c.mode) << c.json;
        EXPECT_EQ(config.toJson()["authMode"], c.written) << c.json;
    }
    EXPECT_STREQ(RestApiAuthModes::info(RestApiAuthMode::basicAuth).label, "Username & password (Basic)");
}

TEST(RestApiImportConfig, AnEmptySecretNameIsNotWritten) {
    auto config = fullRestApiConfig();
    config.secretName = "";
    EXPECT_FALSE(config.toJson().contains("secretName"));
    EXPECT_FALSE(RestApiImportConfig::fromJsonString(config.toJsonString()).secretName.has_value());
}

TEST(RestApiImportConfig, UnreadableConfigurationsFail) {
    const char* texts[] = {
        "not json",
        "[1,2]",
        R"({"columnTypes":["string"]})",
        R"({"columnNames":["a"]})",
        R"({"columnNames":["a",1],"columnTypes":["string","string"]})",
        R"({"url":5,"columnNames":["a"],"columnTypes":["string"]})",
        R"({"version":"1","columnNames":["a"],"columnTypes":["string"]})",
        R"({"secretName":true,"columnNames":["a"],"columnTypes":["string"]})",
        R"({"recordsPath":"data","columnNames":["a"],"columnTypes":["string"]})",
    };
    for (const char* text : texts) EXPECT_ANY_THROW(RestApiImportConfig::fromJsonString(text)) << text;
}

TEST(RestApiImportConfig, TheCommandCarriesTheTableInIntoOnly) {
    const auto config = fullRestApiConfig().copyWith("it's \"mine\"");
    const auto payload = config.toCommandPayloadJson();
    EXPECT_FALSE(payload.contains("tableName"));
    EXPECT_EQ(RestApiImportConfig::fromJson(payload).tableName, "");

    const std::string command = buildImportRestApiSqlCommand(config);
    const auto parsed = tryParseRestApiImportConfigFromCommand<RestApiImportConfig>(command);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->tableName, "it's \"mine\"");
    EXPECT_EQ(parsed->toJsonString(), config.toJsonString());
}

TEST(RestApiImportConfig, CopyWithKeepsEverythingButTheName) {
    auto config = fullRestApiConfig();
    config.columnDecimalsExplicit = true;
    const auto copy = config.copyWith("other");
    EXPECT_EQ(copy.tableName, "other");
    EXPECT_TRUE(copy.columnDecimalsExplicit);
    EXPECT_EQ(copy.toCommandPayloadJsonString(), config.toCommandPayloadJsonString());
}

TEST(RestApiImportConfig, TheRowImporterGetsTheColumnSettings) {
    auto config = fullRestApiConfig();
    config.columnDecimalsExplicit = true;
    const JsonImportConfig json = restApiConfigToJsonColumnConfig(config);
    EXPECT_EQ(json.filePath, "");
    EXPECT_EQ(json.recordsPath, config.recordsPath);
    EXPECT_EQ(json.tableName, "items");
    EXPECT_EQ(json.sourceKeys, config.sourceKeys);
    EXPECT_EQ(json.columnTypes, config.columnTypes);
    EXPECT_EQ(json.columnDateFormats, config.columnDateFormats);
    EXPECT_EQ(json.columnDecimals, config.columnDecimals);
    EXPECT_TRUE(json.columnDecimalsExplicit);
}

}  // namespace
}  // namespace fernhollow
