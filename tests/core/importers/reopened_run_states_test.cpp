#include <gtest/gtest.h>

#include <functional>

#include "core/cli/batch_workflow_loader.h"
#include "core/cli/qxj_batch_runner.h"
#include "core/cli/qxj_cli_args.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/flow_document.h"
#include "core/duckdb/startup_logger.h"
#include "core/importers/excel_import_config.h"
#include "core/importers/file_importer_registration.h"
#include "core/importers/json_import_config.h"
#include "core/models/flow_task_entry.h"
#include "core/page/stored_run_states.h"
#include "core/stored_flow/flow_document_loader.h"
#include "core/sql_executor/sql_text.h"
#include "support/test_support.h"
#include "xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;

AnalyticsTask reopenedTask(const std::string& id, const std::string& type, const std::string& name, double y,
                           const std::string& inputData = {}, const std::string& output = {}) {
    AnalyticsTask task(id, type, "", 0, name, Point{100, y});
    task.inputData = inputData;
    task.outputTableName = output;
    task.setOutputFields({AclField("id", "Numeric", 1, 4, 0), AclField("amount", "Numeric", 5, 8, 0)});
    return task;
}

// What a reopened flow shows of a task.
struct Shown {
    TaskStatus status;
    std::optional<int64_t> records;
    bool stale;
    std::string error;  // the start of its run error
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << static_cast<int>(shown.status) << "/" << (shown.records ? std::to_string(*shown.records) : "-") << "/"
               << (shown.stale ? "stale" : "") << "/" << shown.error;
}

constexpr TaskStatus kShownDone = TaskStatus::completed;
constexpr TaskStatus kShownFailed = TaskStatus::failed;
constexpr TaskStatus kShownNot = TaskStatus::notProcessed;

// A stored flow run in batch, as the scheduler runs it, then opened again as the window opens it:
// each task shows how that run ended for it, whatever tables are there.
class ReopenedRunStates : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerFileImporters(); }

    void SetUp() override {
        DuckDbManager manager;
        manager.openProject(project.string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        manager.execute("CREATE TABLE sales AS SELECT range AS id, range * 10 AS amount FROM range(1, 21)");
        manager.closeProject();
    }

    void store(const std::string& flowId, const std::vector<AnalyticsTask>& tasks,
               const std::vector<std::pair<std::string, std::string>>& links) {
        std::vector<TaskConnection> connections;
        for (const auto& [from, to] : links) connections.emplace_back(from, to, 0);
        const std::string document = FlowDocument::serialize(FlowDocument::build(tasks, connections, 10, std::nullopt));
        DuckDbManager manager;
        manager.openProject(project.string());
        manager.execute("DELETE FROM qxj_meta.flows WHERE flow_id = '" + flowId + "'");
        manager.execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('" + flowId + "', 'Flow " +
                        flowId + "', '" + sql_text::escapeSingleQuotes(document) + "')");
        manager.closeProject();
    }

    int runInBatch(const std::string& flowId) {
        DuckDbManager runner;
        return QxjBatchRunner::run(QxjCliArgs::parse({project.string(), "--run-flow", "Flow " + flowId, "--batch"}),
                                   StartupLogger::instance(), runner);
    }

    // The stored flow read back and settled as a reopened flow is, with its runs' states.
    std::vector<Shown> reopened(const std::string& flowId, std::vector<std::string>* warnings = nullptr) {
        DuckDbManager manager;
        manager.openProject(project.string());
        const auto rows = manager.query("SELECT flow_json FROM qxj_meta.flows WHERE flow_id = '" + flowId + "'");
        LoadedFlow loaded = FlowDocumentLoader::loadDocument(nlohmann::ordered_json::parse(dbValueText(rows.at(0).value(0))));
        // The window reopens a flow whose fields cannot be refreshed (a file that changed) as it stands.
        try {
            FlowDocumentLoader::settle(loaded.tasks, loaded.connectors, false, [&manager](AnalyticsTask& task) {
                if (!task.inputData.empty()) task.setOutputFields(BatchWorkflowLoader::loadTableFields(manager, task.inputData));
            });
        } catch (const std::exception&) {
        }
        StoredRunStates::restore(manager, loaded.tasks, loaded.connectors, flowId, project.string());
        std::vector<Shown> shown;
        for (const auto& task : loaded.tasks) {
            shown.push_back({task.status, task.outputRecordCount, task.staleRun, task.runError.substr(0, 40)});
            if (warnings) warnings->push_back(task.conversionWarning);
        }
        manager.closeProject();
        return shown;
    }

    TempDir dir;
    std::filesystem::path project = dir / "Quarter.qxj";
};

// An import that stopped keeps last quarter's table, and shows failed with the message the run
// stopped with, run after run, with none of an earlier run's warning; once it runs clean it shows
// done again.
TEST_F(ReopenedRunStates, AFailedImportShowsFailedWithItsMessageWhateverTableRemains) {
    const std::filesystem::path csv = dir / "ledger.csv";
    testing::writeFile(csv, "id,amount\n1,50\n2,150\n3,250\n");
    auto load = reopenedTask("t1", "Import Data", "Task001", 100, "CSV|" + csv.string() + "|,", "ledger");
    auto extract = reopenedTask("t2", "Extract Data", "Task002", 200, "", "big_items");
    extract.filter = "amount > 100";
    store("q1", {load, extract}, {{"t1", "t2"}});
    ASSERT_EQ(runInBatch("q1"), 0);
    EXPECT_EQ(reopened("q1"), (std::vector<Shown>{{kShownDone, 3, false, ""}, {kShownDone, 2, false, ""}}));

    // The earlier run's warning, as a run that found one stores it with the flow.
    load.conversionWarning = "1 value of \"amount\" did not convert";
    store("q1", {load, extract}, {{"t1", "t2"}});
    testing::writeFile(csv, "id\n1\n2\n");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_NE(runInBatch("q1"), 0);
        std::vector<std::string> warnings;
        const auto shown = reopened("q1", &warnings);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].status, kShownFailed);
        EXPECT_FALSE(shown[0].error.empty());
        EXPECT_FALSE(shown[0].records);
        EXPECT_EQ(shown[1], (Shown{kShownNot, std::nullopt, false, ""}));
        EXPECT_EQ(warnings, (std::vector<std::string>{"", ""}));
    }
    testing::writeFile(csv, "id,amount\n1,50\n2,150\n3,250\n4,300\n");
    ASSERT_EQ(runInBatch("q1"), 0);
    EXPECT_EQ(reopened("q1"), (std::vector<Shown>{{kShownDone, 4, false, ""}, {kShownDone, 3, false, ""}}));
}

// Tasks that completed with the settings and inputs they have show done after a reopen: an
// Extract that reads a Set Variable's value, and the imports run beside the script (JSON, Excel).
// A copy of the flow under another id (Save Flow As) has not run.
TEST_F(ReopenedRunStates, CompletedTasksShowDoneAndACopyOfTheFlowHasNotRun) {
    const std::filesystem::path json = dir / "orders.json";
    testing::writeFile(json, R"({"orders": [{"id": 1, "amount": 5}, {"id": 2, "amount": 70}, {"id": 3, "amount": 90}]})");
    JsonImportConfig config;
    config.filePath = json.string();
    config.recordsPath = {"orders"};
    config.tableName = "orders";
    config.columnNames = {"id", "amount"};
    config.sourceKeys = {"id", "amount"};
    config.columnTypes = {"string", "string"};
    auto open = reopenedTask("v1", "Open Table", "Task001", 100, "sales", "sales");
    auto variable = reopenedTask("v2", "Set Variable", "Task002", 200, R"([{"name":"vLimit","value":"60"}])");
    auto extract = reopenedTask("v3", "Extract Data", "Task003", 300, "", "above_limit");
    extract.filter = "amount > {{vLimit.Task002}}";
    auto import = reopenedTask("v4", "Import Data", "Task004", 400, "JSON", "orders");
    import.jsonImportJson = config.toJsonString();
    auto fromImport = reopenedTask("v5", "Extract Data", "Task005", 500, "", "some_orders");
    fromImport.filter = "CAST(amount AS INTEGER) > 50";
    const std::filesystem::path workbook = dir / "ledger.xlsx";
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>id</v></c></row>";
    for (int r = 2; r <= 6; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) + "</v></c></row>";
    testing::XlsxTestWriter().sheet({"Ledger", rows}).write(workbook.string());
    auto excel = reopenedTask("v6", "Import Data", "Task006", 600, "EXCEL", "ledger_sheet");
    excel.excelImportJson =
        ExcelImportConfig::make({"id"}, {"numeric"}, workbook.string(), 0, "Ledger", "ledger_sheet", true).toJsonString();
    excel.setOutputFields({AclField("id", "Numeric", 1, 8, 0)});
    const std::vector<AnalyticsTask> tasks = {open, variable, extract, import, fromImport, excel};
    const std::vector<std::pair<std::string, std::string>> links = {{"v1", "v2"}, {"v2", "v3"}, {"v4", "v5"}};
    store("f1", tasks, links);
    ASSERT_EQ(runInBatch("f1"), 0);
    const std::vector<Shown> done = {
        {kShownDone, 20, false, ""}, {kShownDone, std::nullopt, false, ""}, {kShownDone, 14, false, ""}, {kShownDone, 3, false, ""},
        {kShownDone, 2, false, ""}, {kShownDone, 5, false, ""}};
    EXPECT_EQ(reopened("f1"), done);
    // Another session, the same answer.
    EXPECT_EQ(reopened("f1"), done);

    // The copy's Open Table reads its table as it is; nothing else of the copy ran.
    store("f2", tasks, links);
    const auto copy = reopened("f2");
    for (std::size_t i = 1; i < copy.size(); ++i) EXPECT_EQ(copy[i], (Shown{kShownNot, std::nullopt, false, ""})) << i;
    // The first flow's Extract edited: it and nothing else is stale.
    auto edited = tasks;
    edited[2].filter = "amount > {{vLimit.Task002}} + 1";
    store("f1", edited, links);
    auto shown = reopened("f1");
    EXPECT_EQ(shown[2], (Shown{kShownNot, std::nullopt, true, ""}));
    EXPECT_EQ(shown[4], done[4]);
}

}  // namespace
}  // namespace fernhollow
