/*
 * Drives the project operations of the process-wide DuckDbManager end to end on temporary .qxj
 * files: creating projects, saving and loading flows, reading sidebar lists, recovering a broken
 * write-ahead log, command-line dispatch, command log queries and date texts. ProcessGatewayTest
 * gives the database tests a closed gateway and a directory of their own, and Messages records
 * what a user would be told. Many operations start from a closed gateway, while the scalar helper
 * leaves the project open, so the tests close it between the two. Results are checked by SQL on
 * the stored tables, by file contents and by whether the gateway ended open or closed.
 */
#include <filesystem>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "core/duckdb/command_log_query.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_project_lifecycle.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/duckdb/flow_document.h"
#include "core/duckdb/flow_storage.h"
#include "core/duckdb/qxj_meta_date_format.h"
#include "core/duckdb/qxj_project_open_support.h"
#include "core/models/analytics_task.h"
#include "support/test_support.h"

namespace fernhollow::testing {
namespace {

namespace fs = std::filesystem;

// Stands in for the user interface: keeps the messages in the order they were reported, so a test
// can check the latest text or that none was shown.
struct Messages {
    std::vector<std::pair<UserMessageKind, std::string>> shown;
    // The returned callback captures this object by pointer, so the Messages must outlive whatever
    // holds the sink and must not be moved meanwhile.
    UserMessageSink sink() {
        return [this](UserMessageKind kind, const std::string& text) { shown.emplace_back(kind, text); };
    }
    // Empty text when nothing was shown, so a missing message fails the comparison in the test
    // instead of reading the back of an empty vector.
    std::string last() const { return shown.empty() ? "" : shown.back().second; }
};

// Uses the process-wide gateway, as the project operations do; leaves it closed.
class ProcessGatewayTest : public ::testing::Test {
protected:
    // The gateway is shared by the whole process, so a project left open by earlier code would
    // otherwise leak into this test.
    void SetUp() override { gateway().closeProject(); }
    // Runs before the fixture's members are destroyed, so the project file is closed by the time
    // the temporary directory goes away.
    void TearDown() override { gateway().closeProject(); }
    static DuckDbManager& gateway() { return DuckDbManager::instance(); }
    // Returns the path of the new project file. Creation leaves the gateway closed, so a test that
    // needs the project open calls ensureOpen itself.
    std::string newProject(const std::string& name = "Audit") {
        return FernhollowProjectCreator::createProject(dir.path().string(), name);
    }
    // First column of the first row as text, or a marker when the query gives no row. It opens the
    // project if needed and leaves it open, so callers close the gateway before an operation that
    // should start from a closed one.
    std::string scalar(const std::string& path, const std::string& sql) {
        gateway().ensureOpen(path);
        const auto rows = gateway().query(sql);
        return rows.empty() ? "<no row>" : dbValueText(rows.front().value(0));
    }
    TempDir dir;
};

using ProjectCreationTest = ProcessGatewayTest;

// The name is passed with blanks around it and the file is still Audit.qxj, so creation trims the
// name before it builds the path.
TEST_F(ProjectCreationTest, CreatesEveryMetadataTableAndIsIdempotent) {
    const std::string path = newProject(" Audit ");
    EXPECT_EQ(path, (dir / "Audit.qxj").string());
    EXPECT_FALSE(gateway().isOpen());
    // The aggregate is ordered by name, which makes the comparison independent of the order in
    // which the catalog lists its tables. A table added to the schema has to be added to the
    // expected text too.
    const std::string tables =
        scalar(path, "SELECT string_agg(table_name, ',' ORDER BY table_name) FROM information_schema.tables "
                     "WHERE table_schema = 'qxj_meta'");
    EXPECT_EQ(tables, "command_log,flows,secrets,sql_scripts,table_metadata,visualizations");
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM duckdb_indexes() WHERE index_name IN ('idx_command_log_flow_id', "
                           "'idx_secrets_name')"),
              "2");
    // The two queries above opened the project, and the second creation should begin from a closed
    // gateway like the first.
    gateway().closeProject();
    EXPECT_EQ(newProject("Audit"), path);  // an existing file is completed, not replaced
}

// Plants a command_log table that has a log_id column and nothing else, so schema setup fails
// halfway through creating the project. The failure must reach the user as a message and must not
// look like a new project.
TEST_F(ProjectCreationTest, FailedSchemaIsAFailedCreation) {
    const std::string path = (dir / "Broken.qxj").string();
    gateway().ensureOpen(path);
    // A log table from elsewhere without ts_utc: the first index cannot be made.
    gateway().execute("CREATE SCHEMA qxj_meta; CREATE TABLE qxj_meta.command_log (log_id BIGINT)");
    // Creation has to open the prepared file itself, so the handle used to prepare it is released
    // first.
    gateway().closeProject();
    Messages messages;
    bool created = false;
    // Failure is told by the return value and the message sink. The callback that announces a
    // created project must stay silent, or the caller would go on to use a project without its
    // full schema.
    EXPECT_FALSE(FernhollowProjectCreator::createNewFernhollowProject(
        dir.path().string(), "Broken", [&](const std::string&, const std::string&) { created = true; },
        messages.sink()));
    EXPECT_FALSE(created);
    EXPECT_THAT(messages.last(), ::testing::StartsWith("Error creating Fernhollow project: "));
    // The database's own error text is passed on, so the message names the column that could not
    // be found.
    EXPECT_THAT(messages.last(), ::testing::HasSubstr("ts_utc"));
    // A failed creation must not leave the broken project open on the shared gateway.
    EXPECT_FALSE(gateway().isOpen());
}

// Both kinds of slash end the directory part, the extension is matched without regard to case, and
// just the last one is removed: 2026.audit.qxj gives 2026.audit. A name without the extension is
// returned as it is.
TEST_F(ProjectCreationTest, NamesComeFromTheFileName) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Data\\Audit.QXJ", "Audit"}, {"/data/2026.audit.qxj", "2026.audit"}, {"plain", "plain"}};
    for (const auto& [path, name] : cases) EXPECT_EQ(FernhollowProjectOpener::projectNameFor(path), name);
}

using FlowStorageTest = ProcessGatewayTest;

// Saves a document without an id or a name, compares the stored text with the dump of the
// document, then loads it and compares again. The apostrophe in O'Brien would break an SQL text
// that was put together without escaping.
TEST_F(FlowStorageTest, SavedDocumentsLoadBackByteForByte) {
    const std::string path = newProject();
    AnalyticsTask task("1765000000001", "Open Table", "table", 0xFF2196F3u, "Task001 O'Brien", Point{40, 80});
    task.inputData = "Sales";
    task.outputFieldList = {AclField("Amount", "Numeric", 1, 12, 2), AclField("Skip", "Ignore", 13, 4)};
    // Parsed as ordered_json because it keeps keys in the order written; plain json sorts them,
    // and the texts could then not be compared byte for byte.
    const auto liveData = nlohmann::ordered_json::parse(R"({"visible":true,"splitRatio":0.5})");
    // The creation time is passed in, so the start of the stored text is known exactly.
    const auto document = FlowDocument::build(std::vector<AnalyticsTask>{task}, {}, 2, liveData, "2026-12-14T04:17:30.000001");
    std::string savedId;
    int savedCalls = 0, reloads = 0;
    Messages messages;
    // The order is reload, saved, flow id with name, then messages. The third callback is how the
    // test learns the id given to the new row.
    FernhollowWorkflowSaver::Callbacks callbacks{[&] { ++reloads; }, [&] { ++savedCalls; },
                                                 [&](const std::string& id, const std::string&) { savedId = id; },
                                                 messages.sink()};
    ASSERT_TRUE(FernhollowWorkflowSaver::saveWorkflowFernhollow({path, std::nullopt, std::nullopt, document}, callbacks));
    EXPECT_EQ(messages.last(), "Workflow \"Untitled Workflow\" saved successfully");
    EXPECT_EQ(savedCalls, 1);
    EXPECT_EQ(reloads, 1);
    // The saver opened the closed project for its work and has to close it again.
    EXPECT_FALSE(gateway().isOpen());

    const std::string stored = scalar(path, "SELECT flow_json FROM qxj_meta.flows WHERE flow_id = '" + savedId + "'");
    EXPECT_EQ(stored, document.dump());
    EXPECT_NE(stored.find(R"({"name":"Skip","type":"Ignore")"), std::string::npos);  // the wizard's skipped column stays a choice
    // The version and date come first: 33 characters up to the colon after createdDate, 28 for the
    // quoted time and 1 for the comma make 62.
    EXPECT_EQ(stored.substr(0, 62), R"({"version":"1.3.1","createdDate":"2026-12-14T04:17:30.000001",)");
    EXPECT_NE(stored.find(R"("splitRatio":0.5)"), std::string::npos);
    // Reading the stored text opened the project, and the load below should manage from a closed
    // gateway.
    gateway().closeProject();

    nlohmann::ordered_json loaded;
    std::string loadedName;
    // A row holding nothing but flow_id is enough to load a flow; its name and document come from
    // the database.
    FernhollowFlowLoader::loadFlow(path, makeDbRow({{"flow_id", savedId}}),
                                   {[&](const nlohmann::ordered_json& d) { loaded = d; }, [] {},
                                    [&](const std::string&, const std::string& name) { loadedName = name; },
                                    messages.sink()});
    EXPECT_EQ(loaded.dump(), stored);
    EXPECT_EQ(loadedName, "Untitled Workflow");
}

// Follows one flow through creation, a quiet update, deletion and saving again, then through a
// refused and an accepted save under a new name. The steps build on each other's rows, and the
// counts at the end depend on that order.
TEST_F(FlowStorageTest, UpdatesQuietSavesAndDeletedRows) {
    const std::string path = newProject();
    const std::string id = FernhollowWorkflowSaver::insertNewEmptyFlow("It's new", path);
    EXPECT_EQ(scalar(path, "SELECT name FROM qxj_meta.flows WHERE flow_id = '" + id + "'"), "It's new");
    const std::string empty = scalar(path, "SELECT flow_json FROM qxj_meta.flows");
    // A new flow has no liveDataView key at all, and its task counter starts at 1.
    EXPECT_EQ(empty.find("liveDataView"), std::string::npos);
    EXPECT_NE(empty.find(R"("tasks":[],"connections":[],"taskCounter":1})"), std::string::npos);
    gateway().closeProject();

    int savedCalls = 0, reloads = 0, flowSavedCalls = 0;
    Messages messages;
    FernhollowWorkflowSaver::Callbacks callbacks{[&] { ++reloads; }, [&] { ++savedCalls; },
                                                 [&](const std::string&, const std::string&) { ++flowSavedCalls; },
                                                 messages.sink()};
    const auto document = FlowDocument::emptyFlow("2026-01-01T00:00:00.000000");
    // The last argument makes the save quiet: the row is updated, but no message is shown and no
    // callback runs.
    ASSERT_TRUE(FernhollowWorkflowSaver::saveWorkflowFernhollow({path, id, std::string("Renamed"), document}, callbacks,
                                                                true));
    EXPECT_TRUE(messages.shown.empty());
    // The counters never go down, so a sum of zero means that each of them is zero.
    EXPECT_EQ(savedCalls + reloads + flowSavedCalls, 0);
    // This query also leaves the project open, which the DELETE that follows relies on.
    EXPECT_EQ(scalar(path, "SELECT name FROM qxj_meta.flows WHERE flow_id = '" + id + "'"), "Renamed");

    // Saving a flow whose row was deleted stores it again instead of reporting a save that did nothing.
    gateway().execute("DELETE FROM qxj_meta.flows");
    gateway().closeProject();
    ASSERT_TRUE(FernhollowWorkflowSaver::saveWorkflowFernhollow({path, id, std::string("Back"), document}, callbacks));
    // The row is back under its old id, so whoever still holds that id can go on using it.
    EXPECT_EQ(scalar(path, "SELECT name FROM qxj_meta.flows WHERE flow_id = '" + id + "'"), "Back");
    gateway().closeProject();

    // Save as under the flow's own name is refused (batch runs find a flow by its name), and the
    // old id comes back; ids made in one millisecond stay distinct.
    std::optional<std::string> restored;
    // The new name is trimmed before it is compared, so blanks around Back do not get past the
    // check.
    EXPECT_FALSE(FernhollowWorkflowSaver::saveWorkflowAsFernhollow(
        {path, id, std::string("Back"), document}, std::string("  Back  "), callbacks,
        [&](const std::optional<std::string>& back) { restored = back; }));
    EXPECT_EQ(restored, std::optional<std::string>(id));
    EXPECT_EQ(messages.last(), "Another flow of this project is already named \"Back\". Batch runs and the scheduler "
                               "find a flow by its name, so two flows cannot share one: choose another name.");
    // The accepted copy gets a row and an id of its own, and the flow it was made from keeps its
    // name.
    ASSERT_TRUE(FernhollowWorkflowSaver::saveWorkflowAsFernhollow({path, id, std::string("Back"), document},
                                                                  std::string("  Back again "), callbacks, {}));
    for (int i = 0; i < 5; ++i) FernhollowWorkflowSaver::insertNewEmptyFlow("Burst " + std::to_string(i), path);
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM qxj_meta.flows WHERE name = 'Back'"), "1");
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM qxj_meta.flows WHERE name = 'Back again'"), "1");
    // One row for Back, one for Back again and five for the burst make 7. Two inserts sharing an
    // id would make this number smaller.
    EXPECT_EQ(scalar(path, "SELECT count(DISTINCT flow_id) FROM qxj_meta.flows"), "7");
}

// Each missing piece has a message of its own: no project path, a row without flow_id, and an id
// that no stored flow has.
TEST_F(FlowStorageTest, MissingProjectRowOrIdIsReported) {
    Messages messages;
    const auto document = FlowDocument::emptyFlow();
    EXPECT_FALSE(FernhollowWorkflowSaver::saveWorkflowFernhollow({std::nullopt, std::nullopt, std::nullopt, document},
                                                                 {{}, {}, {}, messages.sink()}));
    EXPECT_EQ(messages.last(), "No Fernhollow project is open. Please open or create a project first.");
    const std::string path = newProject();
    FernhollowFlowLoader::loadFlow(path, makeDbRow({{"name", std::string("x")}}), {{}, {}, {}, messages.sink()});
    EXPECT_EQ(messages.last(), "Error: Flow ID not found");
    FernhollowFlowLoader::loadFlow(path, makeDbRow({{"flow_id", std::string("404")}}), {{}, {}, {}, messages.sink()});
    EXPECT_EQ(messages.last(), "Error: Flow not found in database");
}

using MetadataListsTest = ProcessGatewayTest;

// The sort keys are alpha, alpha2 and beta, while the names themselves come back unchanged, with
// the leading blank of Alpha kept.
TEST_F(MetadataListsTest, ListsAreSortedByTrimmedLowerCaseNameAndSurviveMissingTables) {
    const std::string path = newProject();
    gateway().ensureOpen(path);
    gateway().execute("INSERT INTO qxj_meta.flows (flow_id, name, flow_json, is_active) VALUES "
                      "('1', 'beta', '{}', FALSE), ('2', ' Alpha', '{}', TRUE), ('3', 'alpha2', '{}', TRUE)");
    gateway().execute("DROP TABLE qxj_meta.sql_scripts");
    ProjectSidebarLists lists;
    bool cleared = false;
    std::vector<bool> loading;
    FernhollowMetadataLoader::loadFernhollowMetadata(
        path, {[&] { cleared = true; }, [&](bool on) { loading.push_back(on); },
               [&](const ProjectSidebarLists& loaded) { lists = loaded; }});
    EXPECT_FALSE(cleared);
    // Loading is switched on once and off once, so a progress display tied to it does not stay up.
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
    // The dropped sql_scripts table gives an empty list and does not stop the flows from being
    // read.
    EXPECT_TRUE(lists.scripts.empty());
    ASSERT_EQ(lists.flows.size(), 3u);
    std::vector<std::string> names;
    for (const auto& flow : lists.flows) names.push_back(dbValueText(flow.get("name")));
    EXPECT_EQ(names, (std::vector<std::string>{" Alpha", "alpha2", "beta"}));
    // Index 2 is beta, the one flow inserted as inactive. std::get also requires the value to
    // arrive as a bool and not as text.
    EXPECT_EQ(std::get<bool>(lists.flows[2].get("is_active")), false);
    EXPECT_TRUE(gateway().isOpen());  // the loader leaves the project open
    // The key is found although the row spells the column in capitals.
    EXPECT_EQ(dbValueText(FernhollowMetadataLoader::rowKey(makeDbRow({{"NAME", std::string("x")}}), "name")), "x");

    // After the user closed the project the lists are neither read nor cleared, and it stays closed.
    gateway().closeProject();
    // Both records are emptied, so what is checked below can come from the second call alone.
    lists = {};
    loading.clear();
    EXPECT_THROW(FernhollowMetadataLoader::loadFernhollowMetadata(
                     path, {[&] { cleared = true; }, [&](bool on) { loading.push_back(on); },
                            [&](const ProjectSidebarLists& loaded) { lists = loaded; }}),
                 ProjectNotHeldException);
    EXPECT_FALSE(cleared);
    EXPECT_TRUE(lists.flows.empty());
    // Loading is switched off even though the call ends with an exception.
    EXPECT_EQ(loading, (std::vector<bool>{true, false}));
    EXPECT_FALSE(gateway().isOpen());
}

using WalRecoveryTest = ProcessGatewayTest;

// Naming the .wal file is not enough by itself: a locked log is an ordinary error, and answering
// it with recovery would set aside a log that is still good. The same file name together with an
// internal error or a GetDefaultDatabase failure does count.
TEST(WalReplayErrors, AreRecognisedByTheirText) {
    const std::pair<const char*, bool> cases[] = {
        {"Failure while Replaying WAL file", true},
        {"IO Error: cannot open file", false},
        {"INTERNAL Error: something in /x/Audit.qxj.wal", true},
        {"Audit.qxj.wal is locked", false},
        {"GetDefaultDatabase failed for audit.qxj.wal", true},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(QxjProjectOpenSupport::isWalReplayError(text), expected) << text;
}

// Builds a project with one table in the main file and another in the log alone, damages the log
// and opens the project through the recovery prompt. Work that had not been checkpointed is given
// up; the checkpointed table must survive.
TEST_F(WalRecoveryTest, BrokenLogIsBackedUpAndTheCheckpointedDataOpens) {
    const std::string path = newProject();
    gateway().ensureOpen(path);
    gateway().execute("CREATE TABLE kept AS SELECT range AS id FROM range(100)");
    // Moves the table kept into the main file, so that it no longer depends on the log damaged
    // below.
    gateway().execute("CHECKPOINT");
    // Later work stays in the log only, and the log is then damaged past its header.
    gateway().execute("PRAGMA disable_checkpoint_on_shutdown; SET checkpoint_threshold = '10GB'");
    gateway().execute("CREATE TABLE later AS SELECT range AS x FROM range(1000)");
    gateway().closeProject(true);
    ASSERT_TRUE(fs::exists(path + ".wal"));
    std::string garbage = readFile(path + ".wal");
    // The first 100 bytes stay as they are, so a log of more than 200 bytes has at least 101 bytes
    // overwritten.
    ASSERT_GT(garbage.size(), 200u);
    std::fill(garbage.begin() + 100, garbage.end(), '\x5a');
    writeFile(path + ".wal", garbage);

    std::string promptedError;
    bool recovered = false;
    // The callback plays the user who accepts recovery. Its return value decides whether the open
    // is tried again, so it passes on whether the recovery worked.
    const bool openable = QxjProjectOpenSupport::verifyProjectOpenable(
        path, [&](const std::string& projectPath, const std::string& error) {
            promptedError = error;
            const auto outcome = QxjWalRecovery::recover(projectPath);
            recovered = outcome.recovered;
            // The time in the backup name uses hyphens where a clock time has colons, which
            // Windows does not allow in file names. With value_or, a missing backup path fails the
            // match instead of throwing.
            EXPECT_THAT(outcome.backupPath.value_or(""),
                        ::testing::MatchesRegex(".*/Audit\\.qxj\\.wal\\.recovery_[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}-[0-9]{2}-[0-9]{2}\\.bak"));
            return outcome.recovered;
        });
    // Stops here if the prompt never ran, since the checks that follow would then say nothing
    // about recovery.
    ASSERT_FALSE(promptedError.empty()) << "the damaged log did not stop the open";
    EXPECT_TRUE(QxjProjectOpenSupport::isWalReplayError(promptedError)) << promptedError;
    EXPECT_TRUE(openable);
    EXPECT_TRUE(recovered);
    EXPECT_FALSE(fs::exists(path + ".wal"));
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Audit.qxj.wal.recovery_", 0) == 0) {
            ++backups;
            // The backup is an exact copy of the damaged log, so its bytes remain available after
            // the recovery.
            EXPECT_EQ(readFile(entry.path()), garbage);
        }
    }
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(scalar(path, "SELECT count(*) FROM kept"), "100");
}

// When the callback returns false the check answers false without throwing, and the log keeps
// every byte. Without a callback there is nobody to ask, so the error itself reaches the caller.
TEST_F(WalRecoveryTest, DeclinedRecoveryLeavesTheLogUntouched) {
    const std::string path = newProject();
    gateway().ensureOpen(path);
    gateway().execute("PRAGMA disable_checkpoint_on_shutdown; SET checkpoint_threshold = '10GB'");
    gateway().execute("CREATE TABLE later AS SELECT range AS x FROM range(1000)");
    gateway().closeProject(true);
    std::string damaged = readFile(path + ".wal");
    std::fill(damaged.begin() + 100, damaged.end(), '\x01');
    writeFile(path + ".wal", damaged);
    EXPECT_FALSE(QxjProjectOpenSupport::verifyProjectOpenable(path, [](const std::string&, const std::string&) {
        return false;
    }));
    EXPECT_EQ(readFile(path + ".wal"), damaged);
    EXPECT_THROW(QxjProjectOpenSupport::verifyProjectOpenable(path, {}), std::exception);  // no view: the error
}

// Passing the time text makes the backup name predictable. The log is moved rather than copied:
// the original is gone and its content is in the backup.
TEST_F(WalRecoveryTest, BackupNameAndMissingLog) {
    const std::string path = newProject();
    writeFile(path + ".wal", "log");
    EXPECT_EQ(QxjProjectOpenSupport::backupAndRemoveWal(path, std::string("2026-12-14T04-17-30")),
              path + ".wal.recovery_2026-12-14T04-17-30.bak");
    EXPECT_FALSE(fs::exists(path + ".wal"));
    EXPECT_EQ(readFile(path + ".wal.recovery_2026-12-14T04-17-30.bak"), "log");
    // The log was moved away by the call above, so there is nothing to back up and no path to
    // return.
    EXPECT_EQ(QxjProjectOpenSupport::backupAndRemoveWal(path), std::nullopt);
    std::vector<std::string> statuses;
    const auto outcome = QxjWalRecovery::recover(path, [&](const std::string& s) { statuses.push_back(s); });
    // A project without a log counts as recovered, and the two status texts tell the user that
    // nothing had to be done.
    EXPECT_TRUE(outcome.recovered);
    EXPECT_EQ(statuses, (std::vector<std::string>{QxjWalRecovery::kPreparing, QxjWalRecovery::kNoWal}));
}

// Checking the project that is already open must not close it under the user. Checking a different
// one replaces the open project and leaves the gateway closed afterwards.
TEST_F(WalRecoveryTest, TestOpenKeepsAnOpenProjectAndClosesAnother) {
    const std::string first = newProject("First");
    const std::string second = newProject("Second");
    gateway().ensureOpen(first);
    EXPECT_TRUE(QxjProjectOpenSupport::verifyProjectOpenable(first, {}));
    EXPECT_TRUE(gateway().isOpen());
    EXPECT_TRUE(QxjProjectOpenSupport::verifyProjectOpenable(second, {}));
    EXPECT_FALSE(gateway().isOpen());
    // A file that is not a database has no log to recover, so its error is thrown to the caller.
    writeFile(dir / "NotAProject.qxj", std::string(5000, 'x'));
    EXPECT_THROW(QxjProjectOpenSupport::verifyProjectOpenable((dir / "NotAProject.qxj").string(), {}), std::exception);
    const auto record = QxjProjectOpenSupport::collectDiagnostics(first, "before_open", std::string("boom"));
    const auto lines = record.describe();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "phase: before_open");
    // This line reports the gateway's state at the time of the call, which is closed after the
    // checks above.
    EXPECT_EQ(lines[4], "DuckDbManager open: false (current: null)");
    EXPECT_EQ(lines[5], "error: boom");
}

using CommandLineTest = ProcessGatewayTest;

// A file that exists is sent on by its extension, whatever the case of its letters, and a missing
// file is reported before the extension matters.
TEST_F(CommandLineTest, DispatchesOnExistenceAndExtension) {
    const std::string project = newProject("Audit");
    const std::string upper = (dir / "Audit2.QXJ").string();
    // Creation left the gateway closed, so the file is copied while no connection holds it.
    fs::copy_file(project, upper);
    writeFile(dir / "flow.json", "{}");
    struct Outcome {
        std::vector<std::string> events;
    };
    // Each call has its own event list, and the callbacks refer to it by reference. That works
    // because they run before loadFileFromCommandLine returns.
    auto run = [](const std::string& path) {
        Outcome outcome;
        CommandLineFileLoader::Callbacks callbacks;
        callbacks.projectOpened = [&](const std::string&, const std::string& name) { outcome.events.push_back("open " + name); };
        callbacks.flowFileLoader = [&](const std::string&) { outcome.events.push_back("flow"); };
        callbacks.errorDialog = [&](const std::string& title, const std::string&) { outcome.events.push_back(title); };
        CommandLineFileLoader::loadFileFromCommandLine(path, callbacks);
        return outcome.events;
    };
    EXPECT_EQ(run(upper), (std::vector<std::string>{"open Audit2"}));
    EXPECT_EQ(run((dir / "missing.qxj").string()), (std::vector<std::string>{"File not found"}));
    EXPECT_EQ(run((dir / "flow.json").string()), (std::vector<std::string>{"flow"}));
}

using CommandLogQueryTest = ProcessGatewayTest;

// Pending rows are left out of the count and the pages: of six rows two are pending, which leaves
// 4. Rows are ordered by time and then by log_id, so b with id 3 comes before a with id 5 at the
// same time.
TEST_F(CommandLogQueryTest, CountsPagesAndSelectsFinishedRowsInLogOrder) {
    const std::string path = newProject();
    gateway().ensureOpen(path);
    // A log from before the source column was required.
    gateway().execute("DROP TABLE qxj_meta.command_log");
    gateway().execute("CREATE TABLE qxj_meta.command_log (log_id BIGINT PRIMARY KEY, ts_utc TIMESTAMP, user_name TEXT, "
                      "flow_id TEXT, step_id TEXT, engine TEXT, command_text TEXT, source TEXT, status TEXT, "
                      "rows_affected BIGINT, duration_ms BIGINT, result_summary TEXT, error_message TEXT, "
                      "hash_of_result TEXT)");
    gateway().execute(
        "INSERT INTO qxj_meta.command_log (log_id, ts_utc, engine, command_text, source, status) VALUES "
        "(5, TIMESTAMP '2026-01-01 10:00:00', 'duckdb', 'a', 's', 'success'),"
        "(3, TIMESTAMP '2026-01-01 10:00:00', 'duckdb', 'b', 's', 'success'),"
        "(9, TIMESTAMP '2026-01-01 11:00:00', 'duckdb', 'c', 's', 'error'),"
        "(10, TIMESTAMP '2026-01-01 12:00:00', 'duckdb', 'd', 's', 'success'),"
        "(11, TIMESTAMP '2026-01-01 13:00:00', 'duckdb', 'e', 's', 'pending'),"
        "(12, TIMESTAMP '2026-01-01 14:00:00', 'duckdb', 'f', 's', 'pending')");
    // Prepares the row whose missing source is filled in when it is read, which the check on log
    // id 10 below relies on.
    gateway().execute("UPDATE qxj_meta.command_log SET source = NULL WHERE log_id = 10");
    // Kept open: the pending rows are statements under way (on a later open they are interrupted ones).
    EXPECT_TRUE(CommandLogQuery::tableExists(path));
    EXPECT_EQ(CommandLogQuery::countEntries(path), 4);
    auto texts = [](const DbRows& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(dbValueText(row.get("command_text")));
        return out;
    };
    EXPECT_EQ(texts(CommandLogQuery::fetchWindow(path, 10, 0)), (std::vector<std::string>{"b", "a", "c", "d"}));
    // The arguments are the page size and the number of rows to skip: skipping b, a and c leaves
    // d, although two rows were asked for.
    EXPECT_EQ(texts(CommandLogQuery::fetchWindow(path, 2, 3)), (std::vector<std::string>{"d"}));
    EXPECT_TRUE(CommandLogQuery::fetchWindow(path, 0, 0).empty());
    // The two newest rows are chosen, but they are still returned oldest first.
    EXPECT_EQ(texts(CommandLogQuery::fetchNewestWindow(path, 2)), (std::vector<std::string>{"c", "d"}));
    // The blank id is skipped and does not spoil the query for the valid one; a list of blank ids
    // alone gives no rows.
    EXPECT_EQ(texts(CommandLogQuery::fetchEntriesByLogIds(path, {"", "10"})), (std::vector<std::string>{"d"}));
    // The source is NULL in the table, and the reader gets duckdb, which is the row's engine.
    EXPECT_EQ(dbValueText(CommandLogQuery::fetchEntriesByLogIds(path, {"10"}).at(0).get("source")), "duckdb");
    EXPECT_TRUE(CommandLogQuery::fetchEntriesByLogIds(path, {""}).empty());
    // Another project than the one open is not opened to look.
    EXPECT_THROW(CommandLogQuery::tableExists((dir / "NoSchema.qxj").string()), ProjectNotHeldException);
    // The refused look at the other project left this one open.
    EXPECT_TRUE(DuckDbManager::samePath(gateway().currentPath().value_or(""), path));
}

// Seconds are cut off, not rounded, and an offset is converted: 06:17 at +02:00 is 04:17 in UTC.
// Text that is no date is cut to 16 characters, the length of a formatted time, and blank text
// becomes N/A.
TEST(QxjMetaDateFormat, ShortLocalTexts) {
    // Tests run with TZ=UTC.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-14 04:17:30.123456", "2026-12-14 04:17"},
        {"2026-12-14T04:17:30Z", "2026-12-14 04:17"},
        {"2026-12-14T06:17:30+02:00", "2026-12-14 04:17"},
        {"definitely not a date", "definitely not a"},
        {"short", "short"},
        {"   ", "N/A"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(formatQxjMetaDateTime(std::string(text)), shown) << text;
    EXPECT_EQ(formatQxjMetaDateTime(DbValue{}), "N/A");
    // The number counts microseconds since 1970; 1797221850 seconds is 04:17:30 on that day in
    // UTC.
    EXPECT_EQ(formatQxjMetaDateTime(DbValue{DbTimestamp{1797221850000000}}), "2026-12-14 04:17");
}

}  // namespace
}  // namespace fernhollow::testing
