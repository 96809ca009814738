// Saving into a real project through the database worker, loading back, flow files, and a flow
// drawn in the window run by the batch runner.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "core/sql_utils/flow_task_table_names.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/flow_document.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/flow_canvas/task_palette.h"
#include "core/models/flow_task_entry.h"
#include "core/page/every_kind_flow.h"
#include "core/shell/main_page_state.h"
#include "support/queued_project_moves.h"
#include "support/test_support.h"
#include "support/gtest_qtry.h"
#include "ui/page/flow_file_controller.h"
#include "ui/page/flow_page_controller.h"
#include "ui/page/page_undo_stack.h"
#include "ui/worker/database_worker.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// What a task's configuration is, key by key; fields and table names are derived on load.
std::string configurations(const std::vector<AnalyticsTask>& tasks) {
    // The JSON type keeps keys in insertion order, so the strings compared later differ when a key
    // moves as well as when a value changes.
    Json all = Json::array();
    for (const auto& task : tasks) {
        Json entry = FlowTaskEntry::toJson(task);
        // Erasing a key that is absent does nothing, so tasks without stored fields need no
        // special case.
        entry.erase("outputFieldList");
        entry.erase("outputTableName");
        all.push_back(std::move(entry));
    }
    return all.dump();
}

std::string scalar(const std::string& path, const std::string& query) {
    DuckDbManager& manager = DuckDbManager::instance();
    // The result tells whether this call opened the project, and only then is it closed again. A
    // project the test already holds stays open, and after closeProject the helper still works by
    // opening the file for the one query.
    const bool opened = manager.ensureOpen(path);
    const auto rows = manager.query(query);
    if (opened) manager.closeProject();
    // Gives the first column of the first row as text. No rows gives an empty string, so counts
    // are compared with texts such as "1".
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

class PageFlowFilesTest : public ::testing::Test {
protected:
    // Both controllers share one model and one state, and the file controller is handed the undo
    // history owned by operations. That is why a test can save through one and check canUndo()
    // through the other.
    PageFlowFilesTest() : path((dir / "Audit.qxj").string()), worker(DuckDbManager::instance()),
                          operations(model, state, nullptr),
                          controller(model, state, operations.history(), &worker, nullptr) {
        DuckDbManager& manager = DuckDbManager::instance();
        // The project must be open before the schema and the table are created in it.
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // The end of range is exclusive, so ids run from 1 to 100 and amounts from 10 to 1000 in
        // steps of 10. Row 37, for example, has amount 370 and region r1. The row counts expected
        // below rest on this.
        manager.execute("CREATE TABLE sales AS SELECT i AS id, i * 10 AS amount, 'r' || (i % 3) AS region "
                        "FROM range(1, 101) r(i)");
        // The project stays open: the page reads only the project the user holds.
        state.setProject(path);
        state.setViewMode(UiViewMode::ViewFlow);
    }
    ~PageFlowFilesTest() override {
        // The manager is a single instance shared by the tests, so an open project would carry
        // over into the next one. The check is needed because the batch test closes the project
        // itself.
        if (DuckDbManager::instance().isOpen()) DuckDbManager::instance().closeProject();
    }

    bool save() {
        // The optional separates "no answer yet" from "answered false". Saving finishes through a
        // callback, so the helper runs events until it arrives or 10 seconds pass; a timeout is
        // recorded as a failure and returned as false.
        std::optional<bool> result;
        controller.saveFlow([&](bool saved) { result = saved; });
        EXPECT_TRUE(fernhollow::testing::waitForEvent([&] { return result.has_value(); }, 10000));
        return result.value_or(false);
    }
    bool load(const std::string& flowId) {
        // Waits as save() does. It suits loads that answer, including those that answer false; a
        // load that is dropped without an answer would run into the timeout.
        std::optional<bool> result;
        controller.loadFlowFromProject(flowId, [&](bool loaded) { result = loaded; });
        EXPECT_TRUE(fernhollow::testing::waitForEvent([&] { return result.has_value(); }, 10000));
        return result.value_or(false);
    }
    // Takes icon and color from the type's style. The returned id is what editTask and
    // connectTasks need.
    std::string add(const std::string& type, Point at) {
        const TaskTypeStyle style = TaskTypeInfo::getStyle(TaskTypeInfo::getTaskTypeFromString(type));
        return model.addTask(type, style.icon, opaque(style.color), at);
    }

    // Members are built in this order and destroyed in reverse, so the order matters: path is made
    // from dir, and the file controller needs model, state, operations and worker to exist before
    // it and to outlive it.
    testing::TempDir dir;
    std::string path;
    FlowModel model;
    MainPageState state;
    ui::DatabaseWorker worker;
    ui::FlowPageController operations;
    ui::FlowFileController controller;
};

TEST_F(PageFlowFilesTest, SaveAndReloadKeepEveryKindsConfigurationByteExact) {
    FlowState drawn;
    drawn.tasks = testing::everyKindTasks();
    drawn.taskCounter = 40;
    model.restore(drawn);
    ASSERT_TRUE(save());
    ASSERT_TRUE(state.currentFlowId().has_value());
    EXPECT_TRUE(state.isSaved());
    EXPECT_FALSE(operations.history().canUndo());
    // Taken before the model is emptied, since it is the reference the reloaded tasks are compared
    // with.
    const std::string saved = configurations(model.tasks());

    // Clears the canvas first, so the comparison cannot pass on tasks that were simply never
    // replaced.
    model.restore(FlowState{});
    ASSERT_TRUE(load(*state.currentFlowId()));
    EXPECT_EQ(configurations(model.tasks()), saved);
    EXPECT_EQ(model.taskCounter(), 40);
    // A second save writes the same configurations into the same row.
    ASSERT_TRUE(save());
    // The flow keeps its id after the first save and the load, so saving again must update that
    // row and not insert another.
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM qxj_meta.flows"), "1");
}

TEST_F(PageFlowFilesTest, AFailedLoadLeavesTheOpenFlowAlone) {
    add("Open Table", {18, 34});
    ASSERT_TRUE(save());
    const auto flowId = state.currentFlowId();
    // Written with SQL and not through the controller, so the stored document is exactly this
    // text: one task with a numeric id and a type, and nothing else.
    DuckDbManager::instance().execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('bad', 'Bad', "
                                      "'{\"tasks\":[{\"id\":1,\"type\":\"Open Table\"}]}')");
    // Connected before the load, because a spy records only what is emitted after it is made.
    QSignalSpy notices(&controller, &ui::FlowFileController::noticeShown);
    EXPECT_FALSE(load("bad"));
    EXPECT_EQ(model.tasks().size(), 1u);
    EXPECT_EQ(state.currentFlowId(), flowId);
    ASSERT_GE(notices.count(), 1);
}

TEST_F(PageFlowFilesTest, AFlowDrawnAndSavedRunsInBatchModeWithItsPropagatedFields) {
    const std::string open = add("Open Table", {18, 34});
    model.editTask(open, [](AnalyticsTask& task) { task.inputData = "sales"; });
    const std::string extract = add("Extract Data", {218, 34});
    // Amounts are ten times the id, so this keeps ids 91 to 100, which is the count of 10 checked
    // after the run.
    model.editTask(extract, [](AnalyticsTask& task) { task.filter = "amount > 900"; });
    model.connectTasks(open, extract);
    // No id, because the flow has no row yet; the name is what the batch command later uses to
    // find it.
    state.setCurrentFlow(std::nullopt, std::string("Nightly"));
    // The Open Table's fields come from the project, as after a load.
    ASSERT_TRUE(save());
    ASSERT_TRUE(load(*state.currentFlowId()));
    // Saved a second time so that the fields filled in by the load reach the stored document,
    // which is what is read next.
    ASSERT_TRUE(save());

    const Json document = FlowDocument::decode(scalar(path, "SELECT flow_json FROM qxj_meta.flows"));
    // Index 1 is the Extract Data task, the second one added. It was never given fields by hand,
    // so the three found here came along the connection from the sales table.
    const Json& extractEntry = document["tasks"][1];
    ASSERT_EQ(extractEntry["outputFieldList"].size(), 3u);
    EXPECT_EQ(extractEntry["outputFieldList"][0]["name"], "id");
    EXPECT_EQ(extractEntry["outputFieldList"][2]["name"], "region");

    // The batch run is another process: the project is closed for it, as the user quits first.
    DuckDbManager::instance().closeProject();
    const std::string binary = std::string(FERNHOLLOW_BINARY_DIR) + "/src/app/fernhollow";
    // Both display variables are removed, so the run has to manage without the test's own platform
    // setting. The data directory points into the temporary folder, and the quotes keep paths with
    // spaces whole.
    const std::string command = "env -u DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME='" + (dir / "home").string() + "' '" +
                                binary + "' '" + path + "' --run-flow Nightly --batch > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string flowId = scalar(path, "SELECT flow_id FROM qxj_meta.flows WHERE name = 'Nightly'");
    // The result table's name is built from the task name and the flow id, so the id has to be
    // looked up first.
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM " + flowTaskTableName("Task002", flowId)), "10");
    // The stored fields are the table's columns, in order.
    EXPECT_EQ(scalar(path, "SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM "
                           "information_schema.columns WHERE table_name = '" +
                               flowTaskTableName("Task002", flowId) + "'"),
              "id,amount,region");
}

TEST_F(PageFlowFilesTest, FlowFilesLoadConnectedAndMarkedForReview) {
    const auto file = dir / "Payables.json";
    testing::writeFile(file, R"({"aclProjectPath":"C:\\Audit\\Year.ACL","tasks":[
        {"id":"1","type":"Open Table","name":"Task001","position":{"x":18,"y":34},"inputData":"sales"},
        {"id":"2","type":"Export to Excel","name":"Task002","position":{"x":218,"y":34},"exportFilename":"/tmp/out.xlsx"}],
        "connections":[{"fromTaskId":"1","toTaskId":"2"}]})");
    // A file that cannot be found is refused at once and leaves the canvas empty, which the next
    // check relies on.
    EXPECT_FALSE(controller.loadFlowFile((dir / "missing.json").string()));
    EXPECT_TRUE(model.tasks().empty());
    ASSERT_TRUE(controller.loadFlowFile(file.string()));
    // A true result only means that the load was accepted; the tasks arrive later, so the test
    // waits for them.
    QTRY_COMPARE_WITH_TIMEOUT(model.tasks().size(), std::size_t(2), 10000);
    // The file lists connections separately, while the model also keeps them on the receiving
    // task: 1 to 2 becomes an input "1" on the second task.
    EXPECT_EQ(model.tasks()[1].inputConnections, std::vector<std::string>{"1"});
    // The name is the file name with its extension and without its folder, while flowSource()
    // keeps the full path.
    EXPECT_EQ(state.currentFlowName(), std::optional<std::string>("Payables.json"));
    EXPECT_FALSE(state.currentFlowId().has_value());
    EXPECT_EQ(controller.pendingReview().size(), 2u);
    EXPECT_EQ(controller.flowSource(), std::optional<std::string>(file.string()));
}

// A flow file the check refuses changes nothing: not the canvas, not the flow's id or name, and
// no flow row appears; the message says which file and why. A file that loads makes no row
// either until it is saved.
TEST_F(PageFlowFilesTest, RefusedFlowFilesLeaveTheOpenFlowAndTheProjectAlone) {
    add("Open Table", {18, 34});
    state.setCurrentFlow(std::nullopt, std::string("Ledger"));
    ASSERT_TRUE(save());
    const auto flowId = state.currentFlowId();
    std::vector<FlowNotice> notices;
    QObject::connect(&controller, &ui::FlowFileController::noticeShown,
                     [&notices](const FlowNotice& notice) { notices.push_back(notice); });
    // Three stages of refusal: text that is not JSON, JSON without tasks, and a task list with no
    // usable entry. The first reason is only the start of the message, as the rest is the JSON
    // library's own detail.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"{\"tasks\":[", "Invalid flow document: [json.exception.parse_error"},
        {R"({"workflowName":"Empty"})", "Workflow has no \"tasks\" array."},
        {R"({"tasks":[{"type":"Open Table"},"x"]})", "No valid tasks after validation."},
    };
    for (const auto& [text, reason] : refused) {
        const auto file = dir / "Refused.json";
        testing::writeFile(file, text);
        // Emptied on each pass, so the count of one below covers this file alone.
        notices.clear();
        EXPECT_FALSE(controller.loadFlowFile(file.string())) << text;
        EXPECT_EQ(model.tasks().size(), 1u);
        EXPECT_EQ(state.currentFlowId(), flowId);
        EXPECT_EQ(state.currentFlowName(), std::optional<std::string>("Ledger"));
        ASSERT_EQ(notices.size(), 1u);
        const FlowNotice notice = notices.front();
        EXPECT_EQ(notice.level, NoticeLevel::error);
        EXPECT_NE(notice.text.find("Error loading workflow from " + file.string() + ": "), std::string::npos) << notice.text;
        EXPECT_NE(notice.text.find(reason), std::string::npos) << notice.text;
    }
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM qxj_meta.flows"), "1");

    // Loops and repeats are cut at load and the user is told what was dropped.
    const auto loop = dir / "Loop.json";
    // Three connections are given: a to b, the same again, and b to a. The first is kept, the
    // second is a repeat and the third would close a loop, which leaves one connection and two
    // warnings.
    testing::writeFile(loop, R"({"tasks":[
        {"id":"a","type":"Open Table","name":"Task001","position":{"x":18,"y":34},"inputData":"sales"},
        {"id":"b","type":"Sort Data","name":"Task002","position":{"x":218,"y":34}}],
        "connections":[{"fromTaskId":"a","toTaskId":"b"},{"fromTaskId":"a","toTaskId":"b"},{"fromTaskId":"b","toTaskId":"a"}]})");
    notices.clear();
    ASSERT_TRUE(controller.loadFlowFile(loop.string()));
    // The open flow has one task, so reaching two shows that the new flow has replaced it.
    QTRY_COMPARE_WITH_TIMEOUT(model.tasks().size(), std::size_t(2), 10000);
    EXPECT_EQ(model.connections().size(), 1u);
    ASSERT_GE(notices.size(), 1u);
    const FlowNotice warning = notices.front();
    EXPECT_EQ(warning.level, NoticeLevel::warning);
    EXPECT_EQ(warning.text, "Flow file loaded with 2 warning(s). Skipped repeated connection a → b. "
                            "Skipped connection b → a (it would close a cycle).");
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM qxj_meta.flows"), "1");
    ASSERT_TRUE(save());
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM qxj_meta.flows"), "2");
    // The loaded file dropped the old flow's id, so saving makes a second row and Ledger is not
    // overwritten.
    EXPECT_NE(state.currentFlowId(), flowId);
}


// A stored flow is read on the database worker, with the fields of its tables and its stored runs.
// A load that finds the project closed or switched before it ran reads nothing, changes nothing on
// the canvas, and opens or closes no project.
TEST_F(PageFlowFilesTest, ALoadQueuedBehindACloseOrASwitchReadsNothingAndMovesNoProject) {
    // The worker is given a function and not a path, so it can ask for the held project when a job
    // runs and get the state's value at that moment.
    worker.setHeldProject([this] { return state.projectDbPath(); });
    const std::string table = add("Open Table", {100, 100});
    model.editTask(table, [](AnalyticsTask& task) { task.inputData = "sales"; });
    ASSERT_TRUE(save());
    const std::string flowId = *state.currentFlowId();
    for (const auto& move : testing::kQueuedMoves) {
        SCOPED_TRACE(move.name);
        // Undoes the move made by the previous pass, so each case starts with the same project
        // open.
        testing::QueuedProjectMove::reopen(DuckDbManager::instance(), path);
        model.restore(FlowState{});
        std::optional<bool> result;
        // The move has to be queued before the load is asked for; in the other order the load
        // would find its project still open.
        testing::QueuedProjectMove queued(worker, move, (dir / "other.qxj").string());
        controller.loadFlowFromProject(flowId, [&](bool loaded) { result = loaded; });
        queued.expectProjectAsMoved();
        // The callback is not called at all, not even with false. That is why this test calls the
        // controller directly and does not use load(), which waits for an answer.
        EXPECT_FALSE(result.has_value());
        EXPECT_TRUE(model.tasks().empty());
    }
    // Held again, the same load reads the flow.
    testing::QueuedProjectMove::reopen(DuckDbManager::instance(), path);
    // The same flow id now loads, which shows that the silence above came from the moved project
    // and not from a damaged flow.
    ASSERT_TRUE(load(flowId));
    EXPECT_EQ(model.tasks().size(), 1u);
}

}  // namespace
}  // namespace fernhollow
