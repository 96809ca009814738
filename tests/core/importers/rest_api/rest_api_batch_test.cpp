#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../app_batch_run.h"
#include "../number_text_records.h"
#include "../query_text.h"
#include "core/importers/rest_api/rest_api_import_config.h"
#include "core/models/flow_task_entry.h"
#include "core/qxj/import_rest_api_qxj_command.h"
#include "core/sql_executor/sql_text.h"
#include "rest_api_fixture.h"

namespace fernhollow {
namespace {

using testing::RestApiProject;

constexpr const char* kToken = "tok-Batch-91";

// The project is closed while the application runs on it; the application reads the saved
// secret with the same per-user key as this test.
class RestApiBatch : public RestApiProject {
protected:
    void SetUp() override {
        RestApiProject::SetUp();
        addSecret("Ledger API", kToken);
        manager.closeProject();
    }
    int run(const std::vector<std::string>& args, std::string* output) {
        return testing::runApp(args, testing::useTestProtectionHome(), output);
    }
    std::string rows(const std::string& query) {
        manager.openProject(path);
        std::string out = testing::queryText(manager, query);
        manager.closeProject();
        return out;
    }
    void sql(const std::string& statement) {
        manager.openProject(path);
        manager.execute(statement);
        manager.closeProject();
    }
    // The project's flow "Pull" of the one task.
    void savePullFlow(const AnalyticsTask& task) {
        const nlohmann::ordered_json flow = {{"version", "1.0"},
                                             {"tasks", nlohmann::ordered_json::array({FlowTaskEntry::toJson(task)})},
                                             {"connections", nlohmann::ordered_json::array()}};
        sql("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('f1', 'Pull', '" +
            sql_text::escapeSingleQuotes(flow.dump()) + "')");
    }
    RestApiImportConfig ordersConfig(const std::string& table) const {
        auto config = RestApiImportConfig::make(server.url("/orders"), RestApiAuthMode::bearerToken, table,
                                                {"id", "total"}, {"numeric", "numeric"}, {"orders"}, {"id", "total"});
        config.secretName = "Ledger API";
        config.columnDecimals = {0, 2};
        return config;
    }
};

TEST_F(RestApiBatch, AnImportCommandReplaysFromAScript) {
    server.answer("/orders", 200, R"({"orders":[{"id":1,"total":5},{"id":2,"total":7.25}]})");
    sql("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s1', 'Replay', '" +
        sql_text::escapeSingleQuotes(buildImportRestApiSqlCommand(ordersConfig("orders")) + "\nSELECT 1;") + "')");
    std::string out;
    EXPECT_EQ(run({path, "--run-script", "Replay", "--batch"}, &out), 0) << out;
    EXPECT_EQ(server.lastHeader("Authorization"), std::string("Bearer ") + kToken);
    EXPECT_EQ(out.find(kToken), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT * FROM orders"), "1|5.00\n2|7.25\n");
    EXPECT_EQ(rows("SELECT created_source FROM qxj_meta.table_metadata WHERE table_name = 'orders'"), "SQL Script\n");
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE '%" + std::string(kToken) + "%'"),
              "0\n");
    // Nor in any column of the log (the request and reply dumps included), nor anywhere in the file.
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log c WHERE strpos(CAST(c AS VARCHAR), '" +
                   std::string(kToken) + "') > 0"),
              "0\n");
    EXPECT_GT(std::stoi(rows("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'rest_api_http_debug'")), 0);
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(kToken), std::string::npos);
}

// A shared script that points the saved secret at another host is refused before any request,
// and the token is nowhere in the project's bytes or in what the run printed.
TEST_F(RestApiBatch, AScriptCannotSendTheSecretToAnotherHost) {
    server.answer("/orders", 200, R"({"orders":[{"id":1,"total":5}]})");
    auto config = ordersConfig("stolen");
    config.url = "http://localhost:" + std::to_string(server.port()) + "/orders";
    sql("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s2', 'Shared', '" +
        sql_text::escapeSingleQuotes(buildImportRestApiSqlCommand(config)) + "')");
    std::string out;
    EXPECT_NE(run({path, "--run-script", "Shared", "--batch"}, &out), 0) << out;
    EXPECT_NE(out.find("was not saved for the host localhost"), std::string::npos) << out;
    EXPECT_EQ(out.find(kToken), std::string::npos) << out;
    EXPECT_EQ(server.lastTarget(), "");
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'stolen'"), "0\n");
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(kToken), std::string::npos);
}

// The service refuses a wrong password: the run ends with the reply's status, and neither the
// password nor the Basic header built from it is in the output, the command log or the file.
TEST_F(RestApiBatch, AWrongPasswordEndsTheRunAndTheCredentialIsNowhere) {
    const std::string wrong = "Wrong-Rest-Pass-31";
    const std::string header = "YXVkaXRvcjpXcm9uZy1SZXN0LVBhc3MtMzE=";  // base64("auditor:" + wrong)
    manager.openProject(path);
    addSecret("Ledger basic", wrong, std::string("auditor"));
    manager.closeProject();
    server.answer("/orders", 401, R"({"error":"bad credentials"})");
    auto config = ordersConfig("refused");
    config.authMode = RestApiAuthMode::basicAuth;
    config.secretName = "Ledger basic";
    sql("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s3', 'Refused', '" +
        sql_text::escapeSingleQuotes(buildImportRestApiSqlCommand(config) + "\nSELECT 1;") + "')");
    std::string out;
    EXPECT_NE(run({path, "--run-script", "Refused", "--batch"}, &out), 0) << out;
    EXPECT_EQ(server.lastHeader("Authorization"), "Basic " + header);  // the password did go to its host
    EXPECT_NE(out.find("REST API returned HTTP 401 (Unauthorized)"), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT count(*) FROM information_schema.tables WHERE table_name = 'refused'"), "0\n");
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'error' AND error_message LIKE "
                   "'%REST API returned HTTP 401%'"),
              "1\n");
    // The scan below reads the dumps: the request's header is there, masked.
    EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log c WHERE strpos(CAST(c AS VARCHAR), "
                   "'Authorization: ********') > 0"),
              "1\n");
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    for (const std::string& credential : {wrong, header}) {
        EXPECT_EQ(out.find(credential), std::string::npos) << out;
        EXPECT_EQ(rows("SELECT count(*) FROM qxj_meta.command_log c WHERE strpos(CAST(c AS VARCHAR), '" + credential +
                       "') > 0"),
                  "0\n");
        EXPECT_EQ(bytes.find(credential), std::string::npos) << credential;
    }
}

TEST_F(RestApiBatch, AnImportDataTaskLoadsIntoItsOutputTableAndAFailureKeepsIt) {
    server.answer("/orders", 200, R"({"orders":[{"id":3,"total":"1,000"}]})");
    AnalyticsTask task("t1", "Import Data", "", 0, "orders_in", Point{100, 100});
    task.inputData = "REST_API";
    task.outputTableName = "orders_in";
    task.restApiImportJson = ordersConfig("saved_name").toJsonString();
    savePullFlow(task);
    std::string out;
    ASSERT_EQ(run({path, "--run-flow", "Pull", "--batch"}, &out), 0) << out;
    EXPECT_EQ(rows("SELECT * FROM orders_in"), "3|1000.00\n");
    EXPECT_EQ(rows("SELECT created_source, created_flow_id FROM qxj_meta.table_metadata WHERE table_name = 'orders_in'"),
              "Visual Flow|f1\n");

    // The service answers with an error now: the run fails and the table stays as it was.
    server.answer("/orders", 500, R"({"error":"down"})");
    EXPECT_NE(run({path, "--run-flow", "Pull", "--batch"}, &out), 0) << out;
    EXPECT_NE(out.find("REST API returned HTTP 500"), std::string::npos) << out;
    EXPECT_EQ(rows("SELECT * FROM orders_in"), "3|1000.00\n");
}

// A reply whose strings read as numbers but are written otherwise ("1.0", "007") beside JSON
// numbers (1.0, 7): the wizard's task keeps the strings as text and the numbers as numbers; a
// task in the Parts' form with every column Numeric of no decimals names each string it changes
// in its batch run, and never a number.
TEST_F(RestApiBatch, NumberTextsOfAReplyArriveAsWrittenOrAreNamed) {
    server.answer("/versions", 200, testing::kNumberTextRecords);
    const auto columns = testing::proposedAsTheWizardsDo(testing::kNumberTextRecords).tryBuildConfig("rest", {"data"}, "versions");
    ASSERT_TRUE(columns.has_value());
    const RestApiImportConfig saved =
        restApiConfigFromJsonColumns(*columns, server.url("/versions"), RestApiAuthMode::none, "X-API-Key", std::nullopt);
    EXPECT_EQ(saved.columnTypes, (std::vector<std::string>{"string", "string", "numeric", "numeric"}));
    auto parts = RestApiImportConfig::make(server.url("/versions"), RestApiAuthMode::none, "versions", testing::kNumberTextKeys,
                                           {"numeric", "numeric", "numeric", "numeric"}, {"data"}, {});
    parts.columnDecimals = {0, 0, 0, 0};
    const struct {
        const char* what;
        RestApiImportConfig config;
        std::string rows;
        std::vector<std::string> warnings;
    } forms[] = {
        {"the wizard's form", saved, "1.0|007|1|7\n2.0|12|12|-3\n", {}},
        {"the Parts' form, Numeric", parts, testing::kNumberTextsAsNumbers, testing::kNumberTextsNamed},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.what);
        sql("DELETE FROM qxj_meta.flows");
        AnalyticsTask task("t1", "Import Data", "", 0, "versions", Point{100, 100});
        task.inputData = "REST_API";
        task.outputTableName = "versions";
        task.restApiImportJson = f.config.toJsonString();
        savePullFlow(task);
        std::string out;
        ASSERT_EQ(run({path, "--run-flow", "Pull", "--batch"}, &out), 0) << out;
        EXPECT_EQ(rows("SELECT * FROM versions ORDER BY rowid"), f.rows);
        testing::expectNamedOnly(out, f.warnings);
    }
}

}  // namespace
}  // namespace fernhollow
