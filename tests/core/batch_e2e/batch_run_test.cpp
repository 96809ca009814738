/*
 * Runs the built application as a child process against project files in a temporary folder and
 * checks its exit code, its console and log lines, and what it left in the project. BatchProject
 * carries the tests: it creates the project, stores scripts, flows and secrets through its own
 * DuckDB connection, starts the binary and reads results back. Each helper closes its connection
 * before returning, because the child needs the file to itself. Flows are built as task objects
 * and stored as JSON. Expected values are either literals or are worked out in C++ from the same
 * rows the flow reads.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "core/duckdb/command_log_journal.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/excel_import_config.h"
#include "core/importers/json_import_config.h"
#include "core/interchange/qxj_project_exporter.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/models/flow_task_entry.h"
#include "core/print_report/print_report_definition.h"
#include "core/secrets/secrets_repository.h"
#include "core/utils/data_protection.h"
#include "core/sql_executor/sql_text.h"
#include "support/quiet_spawn.h"
#include "support/test_support.h"
#include "support/xlsx_test_reading.h"
#include "../importers/xlsx_test_writer.h"

namespace fernhollow {
namespace {

using testing::TempDir;

// Inside single quotes the shell expands nothing, so a quote in the text is the one case to
// handle: it closes the string, adds an escaped quote and opens the string again. The text a'b
// becomes 'a'\''b'.
std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// An exit code of -1 means that the pipe could not be opened or that the command did not end by a
// normal exit, so it cannot be mistaken for a code the application returned.
struct BinaryRun {
    int exitCode = -1;
    std::string out;
    std::string err;  // kept only when asked for
};

// A project on disk with scripts and flows, and runs of the real binary against it: no display,
// no QT_QPA_PLATFORM, settings and logs in a folder of the test's own.
class BatchProject {
public:
    BatchProject() : path_((dir_ / "Finance.qxj").string()) {
        // The home folder serves as XDG_DATA_HOME in run and start, which keeps the settings, keys
        // and logs of the user who runs the tests out of the picture.
        std::filesystem::create_directories(dir_ / "home");
        DuckDbManager manager;
        manager.openProject(path_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        // The upper bound of range is exclusive, so sales holds ids 1 to 100 with amounts 10 to
        // 1000 and regions r0, r1 and r2. Many expected counts rest on this: amount > 900 leaves
        // ids 91 to 100, ten rows.
        manager.execute("CREATE TABLE sales AS SELECT i AS id, i * 10 AS amount, 'r' || (i % 3) AS region "
                        "FROM range(1, 101) r(i)");
        // Closing releases DuckDB's lock on the file; a project left open here would keep the
        // binary from opening it.
        manager.closeProject();
    }

    const std::string& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }

    // Opens, executes and closes in one call, so the project is free again for the next run of the
    // binary. A test must not call this while it holds the project open itself or a background run
    // is using it.
    void sql(const std::string& statement) {
        DuckDbManager manager;
        manager.openProject(path_);
        manager.execute(statement);
        manager.closeProject();
    }
    std::string scalar(const std::string& query) { return scalars({query}).front(); }
    // The first value of each query, from one opening: opening a project that holds a wide table costs seconds.
    std::vector<std::string> scalars(const std::vector<std::string>& queries) {
        // One connection serves the whole list, and the result has one entry per query in the same
        // order, which lets callers compare by index.
        DuckDbManager manager;
        manager.openProject(path_);
        std::vector<std::string> values;
        for (const std::string& query : queries) {
            auto rows = manager.query(query);
            // A query without rows gives an empty text instead of being left out, so the later
            // entries keep their places.
            values.push_back(rows.empty() ? "" : dbValueText(rows.front().value(0)));
        }
        manager.closeProject();
        return values;
    }
    // The body is escaped, but the id and the name go into the statement as they are and must not
    // contain a single quote. The same holds for addFlow.
    void addScript(const std::string& id, const std::string& name, const std::string& body) {
        sql("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('" + id + "', '" + name + "', '" +
            sql_text::escapeSingleQuotes(body) + "')");
    }
    // Sealed with the key the binary's runs read (their XDG_DATA_HOME).
    void addSecret(const std::string& name, const std::string& value, const std::string& user) {
        DuckDbManager manager;
        manager.openProject(path_);
        const DpapiSecretEncryption encryption(dir_ / "home" / "fernhollow");
        SecretsRepository(encryption).addSecret(manager, name, QxjSecretType::password, value, user, {});
        manager.closeProject();
    }
    void addFlow(const std::string& id, const std::string& name, const std::string& json) {
        sql("INSERT INTO qxj_meta.flows (flow_id, name, flow_json) VALUES ('" + id + "', '" + name + "', '" +
            sql_text::escapeSingleQuotes(json) + "')");
    }

    // Builds one shell command, waits for it to finish and returns its standard output and exit
    // code. Standard error is kept apart from the output, either in a file or thrown away, so that
    // assertions on the console see the runner's own lines.
    BinaryRun run(const std::vector<std::string>& args, bool keepErrors = false) const {
        // With the display variables unset the child cannot fall back on the desktop of the
        // machine running the tests, and a run that asks for a window fails in a predictable way.
        std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME=" +
                              shellQuote((dir_ / "home").string()) + " " +
                              shellQuote(std::string(FERNHOLLOW_BINARY_DIR) + "/src/app/fernhollow");
        for (const auto& arg : args) {
            command += ' ';
            command += shellQuote(arg);
        }
        // The name is fixed, so a later run that keeps its errors overwrites the file; the text is
        // copied into the result before this call returns.
        const std::filesystem::path errors = dir_ / "stderr.txt";
        command += " 2>" + (keepErrors ? shellQuote(errors.string()) : std::string("/dev/null"));
        BinaryRun result;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        // The pipe is drained to its end before pclose. Waiting first could hang, since a child
        // that fills the pipe blocks until someone reads from it.
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        const int status = pclose(pipe);
        // WEXITSTATUS has a meaning just after a normal exit, hence the check; otherwise the code
        // stays at -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (keepErrors) result.err = testing::readFile(errors);
        return result;
    }

    // The binary started in the background, its output discarded; -1 when it could not start.
    pid_t start(const std::vector<std::string>& args) const {
        // The words are passed as an argument list, not through a shell, so they need no quoting.
        // The env program replaces itself with the binary, so the returned pid is the binary's own
        // and a signal sent to it hits the right process.
        std::vector<std::string> words = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u",
                                          "QT_QPA_PLATFORM", "XDG_DATA_HOME=" + (dir_ / "home").string(),
                                          std::string(FERNHOLLOW_BINARY_DIR) + "/src/app/fernhollow"};
        words.insert(words.end(), args.begin(), args.end());
        return testing::spawnQuietly(std::move(words));
    }

private:
    // Must stay declared before path_: members are initialised in this order, and the constructor
    // builds path_ from this folder.
    TempDir dir_;
    std::string path_;
};

// A file that cannot be opened reads as empty, so the answer is false rather than an error. The
// test of the killed run depends on this while it polls for a journal that may not exist yet.
bool fileContains(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content.find(text) != std::string::npos;
}

// Builds a task whose output table is named like the task itself. What inputData means depends on
// the type: a table name for Open Table, a settings string or JSON for others. Import tests
// replace the output name afterwards.
AnalyticsTask task(const std::string& id, const std::string& type, const std::string& name, double y,
                   const std::string& inputData = "") {
    AnalyticsTask t(id, type, "", 0, name, Point{100, y});
    t.inputData = inputData;
    t.outputTableName = name;
    return t;
}

// Writes the stored form of a flow. The tasks go through the application's own serializer, and a
// link is a pair of task ids, source first.
std::string flowJson(const std::vector<AnalyticsTask>& tasks, const std::vector<std::pair<std::string, std::string>>& links) {
    nlohmann::ordered_json doc;
    doc["version"] = "1.0";
    doc["tasks"] = nlohmann::ordered_json::array();
    for (const auto& t : tasks) doc["tasks"].push_back(FlowTaskEntry::toJson(t));
    doc["connections"] = nlohmann::ordered_json::array();
    for (const auto& [from, to] : links) doc["connections"].push_back({{"sourceTaskId", from}, {"targetTaskId", to}});
    return doc.dump();
}

TEST(BatchRun, ExitCodesOfScriptRuns) {
    BatchProject project;
    // Amounts above 500 belong to ids 51 to 100, which gives the 50 rows checked below. The plain
    // CREATE TABLE would fail if this script got to its first statement twice, so just one of the
    // cases may run it through.
    project.addScript("s1", "Load", "CREATE TABLE big_sales AS SELECT * FROM sales WHERE amount > 500; SELECT count(*) FROM big_sales");
    // The failure sits in the third statement, so the message shows that statements are counted
    // from 1 and that the earlier two ran.
    project.addScript("s2", "Broken", "SELECT 1; SELECT 2; SELECT nope FROM sales");
    project.addScript("s3", "Twin", "SELECT 1");
    project.addScript("s4", "Twin", "SELECT 2");
    project.addScript("s5", "Guarded", "DROP TABLE sales");

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string expectedLine;
    };
    const std::string p = project.path();
    // The codes tell the outcomes apart: 0 for success, 5 for a script that failed or was refused,
    // 4 for a script or project that is not found or a name that is ambiguous, and 2 for
    // contradictory options. Names match by case, so load does not find Load, and an id still
    // selects one of two scripts sharing a name.
    const std::vector<Case> cases = {
        {{p, "--run-script", "Load", "--batch", "--exit-on-complete"}, 0, "Script \"Load\" completed successfully."},
        {{p, "--script-id", "s3", "--batch"}, 0, "Script \"Twin\" completed successfully."},
        {{p, "--run-script", "Broken", "--batch"}, 5,
         "ERROR: Script \"Broken\" failed at statement 3: Binder Error: Referenced column \"nope\" not found"},
        {{p, "--run-script", "Guarded", "--batch"}, 5,
         "ERROR: Script \"Guarded\" failed at statement 1: Access denied: DROP statements are not allowed"},
        {{p, "--run-script", "Twin", "--batch"}, 4, "ERROR: Multiple SQL scripts named \"Twin\" (2). Rename duplicates or use --script-id."},
        {{p, "--run-script", "load", "--batch"}, 4, "ERROR: SQL script not found: \"load\""},
        {{p, "--script-id", "zz", "--batch"}, 4, "ERROR: Script ID not found: zz"},
        {{project.file("Missing.qxj").string(), "--run-script", "Load", "--batch"}, 4, "ERROR: Project file not found: "},
        {{p, "--run-script", "Load", "--run-flow", "F", "--batch"}, 2,
         "ERROR: Specify only one of --run-script, --run-flow, --script-id, or --flow-id."},
    };
    for (const auto& c : cases) {
        auto run = project.run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        EXPECT_NE(run.out.find(c.expectedLine), std::string::npos) << run.out;
    }
    EXPECT_EQ(project.scalar("SELECT count(*) FROM big_sales"), "50");
    // The refused DROP must have left the table whole.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM sales"), "100");
    // Two of the runs above end with code 5, Broken and Guarded, yet a single error row carries
    // this source.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.command_log WHERE source = 'SQL Script' AND status = 'error'"), "1");
    // Closed with a checkpoint: no write-ahead log stays behind.
    EXPECT_FALSE(std::filesystem::exists(project.path() + ".wal"));
}

TEST(BatchRun, FlowRunsHonourDisabledTasksAndFailWhenATaskDidNothing) {
    BatchProject project;
    auto open = task("t1", "Open Table", "Task001", 100, "sales");
    auto extract = task("t2", "Extract Data", "Task002", 200);
    extract.filter = "amount > 900";
    auto disabled = task("t3", "Open Table", "Task003", 100, "sales");
    disabled.isDisabled = true;
    // This task is enabled, but its one source is disabled. It must be skipped along with it,
    // without making the run fail.
    auto below = task("t4", "Extract Data", "Task004", 200);
    project.addFlow("f1", "Nightly", flowJson({open, extract, disabled, below}, {{"t1", "t2"}, {"t3", "t4"}}));
    project.addFlow("f2", "Empty", R"({"tasks":[],"connections":[]})");
    project.addFlow("f3", "Garbled", "{not json");
    // Takes the id and table name of the extract above but filters on a column that sales does not
    // have, so the error comes from DuckDB while the flow runs.
    auto failing = task("t2", "Extract Data", "Task002", 200);
    failing.filter = "no_such_column > 1";
    project.addFlow("f4", "Failing", flowJson({open, failing}, {{"t1", "t2"}}));
    // A chart task without settings has nothing to do. The run must report that as a failure with
    // code 5 instead of passing over it.
    auto refused = task("t5", "Visualization", "Chart", 200);
    project.addFlow("f5", "Unconfigured", flowJson({open, refused}, {{"t1", "t5"}}));
    // Two flows of one name, as an older version could store them.
    project.addFlow("f6", "Twin", R"({"tasks":[],"connections":[]})");
    project.addFlow("f7", "Twin", R"({"tasks":[],"connections":[]})");

    const std::string log = project.file("batch.log").string();
    auto ok = project.run({project.path(), "--run-flow", "Nightly", "--batch", "--log", log});
    EXPECT_EQ(ok.exitCode, 0) << ok.out;
    EXPECT_NE(ok.out.find("Flow \"Nightly\" completed successfully."), std::string::npos) << ok.out;
    // A task's table in a stored flow is named after the task, then _F and the flow id: Task002 in
    // flow f1 gives Task002_Ff1. The filter leaves amounts 910 to 1000, ten rows.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task002_Ff1"), "10");
    // Neither the disabled task nor the one behind it may leave a table.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM information_schema.tables WHERE table_name IN ('Task003_Ff1', "
                             "'Task004_Ff1')"),
              "0");
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.command_log WHERE flow_id = 'f1' AND step_id = 'Task002'"), "1");

    // The fraction of a second may have three or six digits, so a record passes whether the clock
    // is printed in milliseconds or microseconds.
    const std::regex record(R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] .*)");
    auto lines = sql_text::splitLines(testing::readFile(log));
    // Stops the test here if the log is too short, since the next lines index into it.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_TRUE(std::regex_match(lines[0], record)) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("] === QXJ BATCH RUN ===")) << lines[0];
    EXPECT_TRUE(lines[2].ends_with("] Running flow: Nightly")) << lines[2];

    struct Case {
        std::string flow;
        int exitCode;
        std::string expectedLine;
    };
    // A stored flow that is not valid JSON ends with 1, while a flow that is readable but cannot
    // do its work ends with 5. The name with blanks around it is trimmed before the lookup and is
    // quoted trimmed in the message; a name in other case is not found.
    const std::vector<Case> cases = {
        {"Empty", 5, "ERROR: Flow \"Empty\" contains no tasks."},
        {"Garbled", 1, "ERROR: Batch run failed: "},
        {"Failing", 5, "ERROR: Task \"Task002\" failed: Binder Error: Referenced column \"no_such_column\" not found"},
        {"Unconfigured", 5, "ERROR: Task \"Chart\" did not run: "},
        {"nightly", 4, "ERROR: Flow not found: \"nightly\""},
        {" Twin ", 4,
         "ERROR: Multiple flows named \"Twin\" (2). Rename duplicates or use --flow-id. To rename one, open the "
         "project in Fernhollow and choose Rename on the flow in the sidebar."},
    };
    for (const auto& c : cases) {
        auto run = project.run({project.path(), "--run-flow", c.flow, "--batch"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.flow << "\n" << run.out;
        EXPECT_NE(run.out.find(c.expectedLine), std::string::npos) << c.flow << "\n" << run.out;
    }
    EXPECT_FALSE(std::filesystem::exists(project.path() + ".wal"));
}

// What a failed run prints names the script, the task, the file or the sheet in the words a person
// acts on, alike on the console and in the --log file: none of the layers the run wrapped them in
// ("=== DuckDB Error ===", "Exception: ", "DuckDB error: ", where in the generated script it stopped).
TEST(BatchRun, AFailedRunSaysWhatFailedWithoutTheRunsWrappers) {
    BatchProject project;
    project.addScript("s1", "Broken", "SELECT 1; SELECT nope FROM sales");
    auto failing = task("t2", "Extract Data", "Task002", 200);
    failing.filter = "no_such_column > 1";
    project.addFlow("f1", "Failing", flowJson({task("t1", "Open Table", "Task001", 100, "sales"), failing}, {{"t1", "t2"}}));
    const std::string workbook = project.file("ledger.xlsx").string();
    // The workbook's one sheet is called Ledger 2025, while the stored settings ask for Ledger.
    // That is the state of things after someone renames a sheet.
    testing::XlsxTestWriter()
        .sheet({"Ledger 2025", "<row r=\"1\"><c r=\"A1\" t=\"str\"><v>id</v></c></row><row r=\"2\"><c r=\"A2\"><v>7</v></c></row>"})
        .write(workbook);
    // Plain comma-separated text under a workbook's file name, so opening it as a workbook fails
    // although the file exists.
    const std::string notAWorkbook = project.file("notes.xlsx").string();
    testing::writeFile(notAWorkbook, "id,amount\n1,2\n");
    // The short id serves for both the task and its flow: 2 gives task t2 in flow f2. The two
    // flows differ just in the file they point to, so their different errors come from the file
    // alone.
    const auto excelFlow = [&](const std::string& id, const std::string& name, const std::string& file) {
        auto excel = task("t" + id, "Import Data", "Ledger", 100, "EXCEL");
        excel.excelImportJson =
            ExcelImportConfig::make({"id"}, {"numeric"}, file, 0, "Ledger", "ledger_sheet", true).toJsonString();
        excel.setOutputFields({AclField("id", "Numeric", 1, 8, 0)});
        project.addFlow("f" + id, name, flowJson({excel}, {}));
    };
    excelFlow("2", "Renamed sheet", workbook);
    excelFlow("3", "Not a workbook", notAWorkbook);

    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> said;  // in the ERROR line, in this order
    };
    const std::vector<Case> cases = {
        {{"--run-script", "Broken"}, 5,
         {"ERROR: Script \"Broken\" failed at statement 2: ", "Referenced column \"nope\" not found"}},
        {{"--run-flow", "Failing"}, 5,
         {"ERROR: Task \"Task002\" failed: ", "Referenced column \"no_such_column\" not found"}},
        {{"--run-flow", "Renamed sheet"}, 1,
         {"ERROR: Batch run failed: ", "Ledger", workbook, "\"Ledger 2025\"", "Choose its sheet again in the Import Data task."}},
        {{"--run-flow", "Not a workbook"}, 1, {"ERROR: Batch run failed: ", notAWorkbook}},
    };
    const std::string log = project.file("failed.log").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        // Removing the log first makes sure the text read back belongs to this run. On the first
        // pass there is no file yet, which remove accepts.
        std::filesystem::remove(log);
        std::vector<std::string> args = {project.path(), c.args[0], c.args[1], "--batch", "--log", log};
        const auto run = project.run(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
        const std::string logged = testing::readFile(log);
        // Console and log are searched alike, because a wrapper stripped from one could still show
        // up in the other.
        for (const std::string* shown : {&run.out, &logged}) {
            for (const char* wrapper : {"=== DuckDB Error", "Exception: ", "DuckDB error", "global statement",
                                        "Call stack", "\"SQL Script\"", "\"Visual Flow\""})
                EXPECT_EQ(shown->find(wrapper), std::string::npos) << wrapper << " in\n" << *shown;
        }
        const std::size_t line = run.out.find("ERROR: ");
        ASSERT_NE(line, std::string::npos) << run.out;
        // Cuts out the one ERROR line. If no line break follows, the length passed is larger than
        // the rest and substr stops at the end of the text.
        const std::string error = run.out.substr(line, run.out.find('\n', line) - line);
        // The search for a part starts where the part before it was found, which enforces the
        // order of the parts. The loop stops at the first missing part, as a search from npos
        // could find nothing and would report the later parts as well.
        std::size_t at = 0;
        for (const std::string& part : c.said) {
            at = error.find(part, at);
            EXPECT_NE(at, std::string::npos) << part << " in\n" << error;
            if (at == std::string::npos) break;
        }
        // Said once, and the log holds the same line.
        EXPECT_EQ(run.out.find(error, line + 1), std::string::npos) << run.out;
        // In the log the same line follows the closing bracket of its time stamp and ends with a
        // line break, so nothing may be added to it there.
        EXPECT_NE(logged.find("] " + error + "\n"), std::string::npos) << logged;
    }
}

// A batch run that fails, stops or is refused leaves its rows in the project's command log as a run
// that succeeds does: status error, the message, the task.
TEST(BatchRun, AFailedStoppedOrRefusedFlowRunLeavesItsErrorRowsInTheCommandLog) {
    BatchProject project;
    const std::string csv = project.file("payments.csv").string();
    testing::writeFile(csv, "Doc,Amount\n1,12.50\n2,4.00\n");
    // The settings string names the format, the file and the delimiter. The output name is cleared
    // right after, yet the log rows below still name the task payments.
    auto import = task("t1", "Import Data", "payments", 100, "CSV|" + csv + "|,");
    import.outputTableName = "";
    import.setOutputFields({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
    auto extract = task("t2", "Extract Data", "Task002", 200);
    // Of the two records, 12.50 passes and 4.00 does not, so the first run has real work to do
    // downstream of the import.
    extract.filter = "Amount > 5";
    project.addFlow("f1", "Payments", flowJson({import, extract}, {{"t1", "t2"}}));
    auto off = task("t3", "Open Table", "Task003", 100, "sales");
    off.isDisabled = true;
    project.addFlow("f2", "Switched off", flowJson({off}, {}));
    // Joins a flow's error rows in the order they were logged, with a dash where a row belongs to
    // no task. A flow without error rows gives an empty text, which is what the check after the
    // successful run relies on.
    const auto errorRows = [&project](const std::string& flow) {
        return project.scalar("SELECT string_agg(coalesce(step_id, '-') || ' | ' || error_message, '\n' ORDER BY log_id) "
                              "FROM qxj_meta.command_log WHERE status = 'error' AND flow_id = '" + flow + "'");
    };
    auto ok = project.run({project.path(), "--run-flow", "Payments", "--batch"});
    ASSERT_EQ(ok.exitCode, 0) << ok.out;
    EXPECT_EQ(errorRows("f1"), "");

    // The file lost a column: the run stops before its first statement.
    testing::writeFile(csv, "Doc\n1\n");
    auto stopped = project.run({project.path(), "--run-flow", "Payments", "--batch"});
    EXPECT_NE(stopped.exitCode, 0) << stopped.out;
    const std::string row = errorRows("f1");
    EXPECT_TRUE(row.starts_with("payments | The columns of " + csv + " no longer match the import settings: missing "
                                "\"Amount\"")) << row;
    // Cuts the step name and separator off the logged row and looks for the rest on the console,
    // so both places must carry the same message word for word.
    EXPECT_NE(stopped.out.find(row.substr(std::string("payments | ").size())), std::string::npos) << stopped.out;

    // A flow with nothing left to run is refused as a whole. Its error row therefore has no step,
    // and the dash stands in for it.
    auto refused = project.run({project.path(), "--run-flow", "Switched off", "--batch"});
    EXPECT_EQ(refused.exitCode, 5) << refused.out;
    EXPECT_EQ(errorRows("f2"), "- | Flow \"Switched off\" has no runnable tasks — all tasks are disabled or blocked.");
}

// The console of a batch run holds the runner's own lines and nothing else; warnings and errors
// would go to standard error, and --verbose adds there what each statement did. The log file keeps
// the runner's lines. The statements the flow's tasks generate (a Statistics and a Set Variable
// task set variables) are the interpreter's own: none of them warns.
TEST(BatchRun, AFlowRunPrintsOnlyTheRunnersLinesAndVerboseAddsTheSteps) {
    BatchProject project;
    auto open = task("t1", "Open Table", "Task001", 100, "sales");
    auto extract = task("t2", "Extract Data", "Task002", 200);
    extract.filter = "amount > 900";
    auto statistics = task("t3", "Statistics", "Task003", 300, "amount");
    // The task has no link to the others, so the flow also covers a task that stands alone.
    auto variable = task("t4", "Set Variable", "Task004", 400, R"([{"name":"vLimit","value":"900"}])");
    project.addFlow("f1", "Nightly", flowJson({open, extract, statistics, variable}, {{"t1", "t2"}, {"t1", "t3"}}));
    const std::string log = project.file("quiet.log").string();

    // The last argument keeps standard error, because this test is about its being empty.
    const auto quiet = project.run({project.path(), "--run-flow", "Nightly", "--batch", "--log", log}, true);
    ASSERT_EQ(quiet.exitCode, 0) << quiet.out << quiet.err;
    // A text that ends in a line break may split into one empty last item, which is dropped so
    // that the number of lines can be compared exactly.
    const auto linesOf = [](const std::string& text) {
        auto lines = sql_text::splitLines(text);
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        return lines;
    };
    const std::vector<std::string> printed = linesOf(quiet.out);
    const std::vector<std::string> expected = {"=== QXJ BATCH RUN ===", "Project: " + project.path(),
                                               "Running flow: Nightly", "Flow \"Nightly\" completed successfully."};
    // Compares at most the first four lines, and min keeps the range inside the list when fewer
    // were printed. The total is checked separately, so an extra line is reported with the whole
    // output.
    EXPECT_EQ(std::vector<std::string>(printed.begin(), printed.begin() + std::min(printed.size(), size_t{4})), expected)
        << quiet.out;
    EXPECT_EQ(printed.size(), 4u) << quiet.out;
    EXPECT_EQ(quiet.err, "");
    const auto records = linesOf(testing::readFile(log));
    ASSERT_EQ(records.size(), expected.size()) << testing::readFile(log);
    // A log record is the console line behind its time stamp, so comparing the ends ignores the
    // changing part.
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(records[i].ends_with("] " + expected[i])) << records[i];
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task002_Ff1"), "10");

    // Adds an eleventh row above 900. If the second run reused the table kept from the first, the
    // count would stay at 10 and the maximum at 1000.
    project.sql("INSERT INTO sales VALUES (101, 5000, 'r9')");
    const auto verbose = project.run({project.path(), "--run-flow", "Nightly", "--batch", "--verbose"}, true);
    ASSERT_EQ(verbose.exitCode, 0) << verbose.out << verbose.err;
    // With --verbose the console must be line for line the same as before; the additional detail
    // belongs on standard error.
    EXPECT_EQ(linesOf(verbose.out), expected);
    EXPECT_NE(verbose.err.find("Successfully updated log entry"), std::string::npos) << verbose.err;
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Task002_Ff1"), "11");
    EXPECT_EQ(project.scalar("SELECT max(amount) FROM Task002_Ff1"), "5000");
}

// A Visualization task stores its record when the flow runs and runs its chart query; a second
// run updates the same record.
TEST(BatchRun, AVisualizationTaskStoresItsChartAndRunsItsQuery) {
    BatchProject project;
    auto open = task("t1", "Open Table", "Task001", 100, "sales");
    // The record to store: a bar chart that sums amount by region. Its id, viz-7, is what the
    // record is looked up by after the run.
    const std::string chart =
        R"({"version":1,"visualizationId":"viz-7","visualizationName":"Amount by region","config":{"chartType":"bar",)"
        R"("categoryField":"region","valueField":"amount","aggregation":"sum"}})";
    auto viz = task("t2", "Visualization", "Chart", 200, chart);
    project.addFlow("f1", "Charts", flowJson({open, viz}, {{"t1", "t2"}}));

    auto first = project.run({project.path(), "--run-flow", "Charts", "--batch"});
    EXPECT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(project.scalar("SELECT name || '|' || chart_type FROM qxj_meta.visualizations WHERE visualization_id = "
                             "'viz-7'"),
              "Amount by region|bar");
    // The stored record says where it came from: the id of the task that created it, and the table
    // that is charted. That table is sales itself, because the Open Table task before it points
    // there.
    EXPECT_EQ(project.scalar("SELECT json_extract_string(viz_json, '$.creationSource.taskId') || '|' || "
                             "json_extract_string(viz_json, '$.sourceTableName') FROM qxj_meta.visualizations"),
              "t2|sales");
    // The chart query ran as the task's statement.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.command_log WHERE flow_id = 'f1' AND status = 'success' "
                             "AND command_text LIKE '%SUM(\"amount\") AS value%'"),
              "1");
    // Taken before the second run. An update must leave this value alone, while deleting and
    // inserting the record again would be expected to change it.
    const std::string created = project.scalar("SELECT json_extract_string(viz_json, '$.createdDate') FROM "
                                                "qxj_meta.visualizations");

    auto second = project.run({project.path(), "--run-flow", "Charts", "--batch"});
    EXPECT_EQ(second.exitCode, 0) << second.out;
    // Both runs use the same visualization id, so a second record would mean that the task had
    // inserted instead of updated.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.visualizations"), "1");
    EXPECT_EQ(project.scalar("SELECT json_extract_string(viz_json, '$.createdDate') FROM qxj_meta.visualizations"),
              created);
}

// An Export to Excel task of a flow writes its workbook in a batch run: no window is needed.
TEST(BatchRun, AFlowExportsItsTableToAnExcelWorkbook) {
    BatchProject project;
    auto open = task("t1", "Open Table", "Task001", 100, "sales");
    auto extract = task("t2", "Extract Data", "Task002", 200);
    extract.filter = "amount > 900";
    // The exports folder is not created by the test and the name has no extension. The run has to
    // supply both, the folder and the .xlsx ending.
    const std::string target = project.file("exports/Big sales").string();
    // The setting holds the target path and, after the bar, the columns to write. Leaving out
    // region shows that the choice of columns is respected.
    auto excel = task("t3", "Export to Excel", "Task003", 300, target + "|id,amount");
    project.addFlow("f1", "Export", flowJson({open, extract, excel}, {{"t1", "t2"}, {"t2", "t3"}}));

    auto run = project.run({project.path(), "--run-flow", "Export", "--batch"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::string workbook = target + ".xlsx";
    ASSERT_TRUE(std::filesystem::exists(workbook)) << run.out;
    // The chosen columns and the ten rows the filter leaves.
    const auto rows = testing::readFirstSheet(workbook);
    // One header row and the ten rows of ids 91 to 100, so the last row, at index 10, is id 100
    // with amount 1000.
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "amount"}));
    EXPECT_EQ(rows[10], (std::vector<std::string>{"100", "1000"}));
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.command_log WHERE flow_id = 'f1' AND status = 'success' "
                             "AND command_text LIKE 'EXPORT TO EXCEL%'"),
              "1");
}

TEST(BatchRun, AFlowImportsAPrintReport) {
    BatchProject project;
    const std::string report = project.file("invoices.txt").string();
    {
        // The inner block closes the stream, so the text is on disk before the binary reads it.
        std::ofstream out(report, std::ios::binary);
        out << "Customer: C001\n  1001 Widget    12.50\n  1002 Gadget     3.00\nCustomer: C002\n  1003 Sprocket   7.25\n";
    }
    auto fields = nlohmann::ordered_json::array();
    // Rows and columns count from 1. In the first item line, columns 3 to 6 hold 1001 and columns
    // 17 to 22 hold a blank and 12.50; the amounts are right-aligned, so a width of 6 takes in the
    // shorter ones too.
    fields.push_back({{"name", "Item"}, {"dataType", "string"}, {"location", {{"row", 1}, {"col", 3}}}, {"width", 4}});
    fields.push_back({{"name", "Amount"}, {"dataType", "number"}, {"location", {{"row", 1}, {"col", 17}}}, {"width", 6},
                      {"decimals", 2}});
    // Two record types decide how a line is read. A line with Customer: in column 1 is a heading,
    // and a line with a number in columns 3 to 6 is an item. An item takes the customer from the
    // heading above it.
    const nlohmann::ordered_json definition = {
        {"import", {{"fromFile", report}}},
        {"recordTypes",
         {{{"name", "Header1"},
           {"match", {{"type", "literalAt"}, {"row", 1}, {"col", 1}, {"literal", "Customer:"}}},
           {"fields", {{{"name", "Customer"}, {"dataType", "string"}, {"location", {{"row", 1}, {"col", 11}}}, {"width", 4}}}}},
          {{"name", "Detail"},
           {"match", {{"type", "numericAt"}, {"row", 1}, {"col", 3}, {"literal", "    "}, {"width", 4}}},
           {"fields", fields}}}}};
    auto import = task("t1", "Import Data", "Task001", 100, "PRINT_REPORT");
    import.outputTableName = "invoices";
    import.printReportJson = definition.dump(2);
    project.addFlow("f1", "Reports", flowJson({import}, {}));

    auto run = project.run({project.path(), "--run-flow", "Reports", "--batch"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The first two items share customer C001 and the third gets C002, so a heading value must
    // carry on until the next heading and no further. The amounts keep their two decimals.
    EXPECT_EQ(project.scalar("SELECT string_agg(Customer || ' ' || Item || ' ' || Amount, '; ' ORDER BY Item) FROM main.invoices"),
              "C001 1001 12.50; C001 1002 3.00; C002 1003 7.25")
        << run.out;
    // The batch run writes no command-log row for the import, and the script does not import it again.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE 'IMPORT PRINT REPORT%' "
                             "AND result_summary LIKE 'Imported % rows into table%'"),
              "0");
}

// Warehouse, vendor and candy headings over items with codes, each heading's value at column 11.
const char* kCandyStockReport =
    "WAREHOUSE: W1\nVENDOR:    V10\nCANDY:     C01\n  1001  0108  Fudge\n  1002  0561  Toffee\nCANDY:     C02\n"
    "  1003  0001  Nougat\nVENDOR:    V20\nCANDY:     C01\n  1004  120   Fudge\nWAREHOUSE: W2\nVENDOR:    V10\n"
    "CANDY:     C03\n  1005  0007  Caramel\n";

// Two tasks over the report: one as the reader saves it after each heading line was marked with
// a field of its own, one pasted with Header1, Header2 and Header3. A run in batch gives each row
// its own warehouse, vendor and candy, and names every code whose leading zero the Number field
// drops.
TEST(BatchRun, APrintReportKeepsEachHeadingsValueAndNamesTheZerosANumberCuts) {
    BatchProject project;
    const std::string report = project.file("stock.txt").string();
    // The stream is a temporary, destroyed at the end of the statement, so the file is written and
    // closed before anything else reads it.
    std::ofstream(report, std::ios::binary) << kCandyStockReport;

    // The first definition is made the way a user would make it: load the text, mark the kinds of
    // lines, then place the fields. Filters come before fields, because a heading field is tied to
    // the filter that recognised its line.
    ReportReaderController reader;
    reader.loadReportFromText(kCandyStockReport, report);
    for (const char* heading : {"WAREHOUSE:", "VENDOR:", "CANDY:"}) reader.addFilter({LineType::header, 0, heading, MatchType::exact});
    reader.addFilter({LineType::data, 2, "1001", MatchType::numeric});
    // The number beside a name is the line on which that heading first appears, counting from 0.
    // The typingFilter call turns it into the filter behind that line, so Vendor follows the
    // vendor headings and not the nearest heading of another level.
    for (const auto& [name, line] : {std::pair("Warehouse", 0), std::pair("Vendor", 1), std::pair("Candy", 2)})
        reader.createField(name, 11, 14, LineType::header, std::nullopt, std::nullopt, std::nullopt, "String", false,
                           reader.typingFilter(line));
    reader.createField("Item", 2, 6, LineType::data, std::nullopt, std::nullopt, std::nullopt, "String");
    // Positions here count from 0 and the end is exclusive: 8 to 12 covers the four characters of
    // 0108. The pasted definition below says the same as column 9, width 4.
    reader.createField("Code", 8, 12, LineType::data, std::nullopt, std::nullopt, 0, "Number");
    auto saved = task("t1", "Import Data", "Task001", 100, "PRINT_REPORT");
    saved.outputTableName = "stock_saved";
    saved.printReportJson = generatePrintReportJsonForConfig(reader);

    // Builds the record for one heading level: it matches its own literal in column 1 and reads
    // three characters from column 12, the place where the values of all three levels start.
    const auto heading = [](const char* record, const char* literal, const char* field) {
        return nlohmann::ordered_json{
            {"name", record},
            {"match", {{"type", "literalAt"}, {"row", 1}, {"col", 1}, {"literal", literal}}},
            {"fields", {{{"name", field}, {"dataType", "string"}, {"location", {{"row", 1}, {"col", 12}}}, {"width", 3}}}}};
    };
    // Each level has a record name of its own here, which is what keeps its field separate from
    // those of the other levels.
    const nlohmann::ordered_json pasted = {
        {"import", {{"fromFile", report}}},
        {"recordTypes",
         {heading("Header1", "WAREHOUSE:", "Warehouse"), heading("Header2", "VENDOR:", "Vendor"),
          heading("Header3", "CANDY:", "Candy"),
          {{"name", "Detail"},
           {"match", {{"type", "numericAt"}, {"row", 1}, {"col", 3}, {"literal", "    "}, {"width", 4}}},
           {"fields",
            {{{"name", "Item"}, {"dataType", "string"}, {"location", {{"row", 1}, {"col", 3}}}, {"width", 4}},
             {{"name", "Code"}, {"dataType", "number"}, {"location", {{"row", 1}, {"col", 9}}}, {"width", 4}, {"decimals", 0}}}}}}}};
    auto byHand = task("t2", "Import Data", "Task002", 200, "PRINT_REPORT");
    byHand.outputTableName = "stock_pasted";
    byHand.printReportJson = pasted.dump(2);
    // The tasks are not linked. They read the same report into two tables, and both tables must
    // come out the same.
    project.addFlow("f1", "Stock", flowJson({saved, byHand}, {}));

    auto run = project.run({project.path(), "--run-flow", "Stock", "--batch"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The report's own reading of each row, the codes as the numbers they are.
    const std::string rows = "W1 V10 C01 1001 108; W1 V10 C01 1002 561; W1 V10 C02 1003 1; W1 V20 C01 1004 120; "
                             "W2 V10 C03 1005 7";
    for (const char* table : {"stock_saved", "stock_pasted"}) {
        EXPECT_EQ(project.scalar(std::string("SELECT string_agg(Warehouse || ' ' || Vendor || ' ' || Candy || ' ' || Item || "
                                             "' ' || Code, '; ' ORDER BY rowid) FROM main.") + table),
                  rows)
            << table << "\n" << run.out;
    }
    // Four of the five codes begin with a zero, and 120 loses nothing. The message counts all four
    // but quotes the first three, so 0007 in row 5 is not named.
    const std::string named = "Code: 4 lost a leading zero or a trailing point (row 1 \"0108\", row 2 \"0561\", row 3 \"0001\")";
    for (const char* taskName : {"Task001", "Task002"}) {
        EXPECT_NE(run.out.find("WARNING: Print report import of task " + std::string(taskName) + ": 4 values did not convert:\n" + named),
                  std::string::npos)
            << taskName << "\n" << run.out;
    }
}

// The heading lines of kCandyStockReport and the cut of a heading field (columns 12 to 14).
bool candyHeading(const std::string& line) {
    return line.starts_with("WAREHOUSE:") || line.starts_with("VENDOR:") || line.starts_with("CANDY:");
}
// Meant for the heading lines of this report, which are all longer than 11 characters; on a
// shorter line substr would throw. W1 is just two characters long, so the cut may end before its
// full width or carry blanks, which are trimmed.
std::string candyHeadingValue(const std::string& line) {
    std::string value = line.substr(11, 3);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

// Definitions as the reader wrote them before heading fields kept their own tests: each header
// test a record named Header1, every heading field with the first. One over the three heading
// levels reads as it did (each field from the nearest heading line of any level) and its run
// names the fields that overwrite each other; one with a single header test says nothing.
TEST(BatchRun, AnOlderDefinitionWithSeveralHeader1TestsRunsAsItDidAndNamesTheFieldsThatOverwriteEachOther) {
    BatchProject project;
    const std::string report = project.file("stock.txt").string();
    std::ofstream(report, std::ios::binary) << kCandyStockReport;
    using Json = nlohmann::ordered_json;
    // A heading field as stored before: a position but no word on which heading it belongs to.
    // Several of these in one record therefore read the same three characters.
    const auto headingField = [](const char* name) {
        return Json{{"name", name}, {"dataType", "string"}, {"location", {{"row", 1}, {"col", 12}}}, {"width", 3}, {"decimals", 0}};
    };
    const auto record = [](const char* name, const char* literal, Json fields) {
        return Json{{"name", name},
                    {"match", {{"type", "literalAt"}, {"row", 1}, {"col", 1}, {"literal", literal}}},
                    {"fields", std::move(fields)}};
    };
    const Json detail = {{"name", "Detail"},
                         {"match", {{"type", "numericAt"}, {"row", 1}, {"col", 3}, {"literal", "1001"}, {"width", 4}}},
                         {"fields", {{{"name", "Item"}, {"dataType", "string"}, {"location", {{"row", 1}, {"col", 3}}},
                                      {"width", 4}, {"decimals", 0}}}}};
    const auto definition = [&](Json records) {
        return Json{{"import", {{"fromFile", report}}}, {"recordTypes", std::move(records)}}.dump(2);
    };
    auto levels = task("t1", "Import Data", "Task001", 100, "PRINT_REPORT");
    levels.outputTableName = "stock_levels";
    // Three records share the name Header1 and the fields sit with the first one. The other two
    // bring just their tests, which makes a line of any of the three levels feed all three fields.
    levels.printReportJson = definition(
        {detail, record("Header1", "WAREHOUSE:", {headingField("Warehouse"), headingField("Vendor"), headingField("Candy")}),
         record("Header1", "VENDOR:", Json::array()), record("Header1", "CANDY:", Json::array())});
    auto single = task("t2", "Import Data", "Task002", 200, "PRINT_REPORT");
    single.outputTableName = "stock_candy";
    // With one heading test there is nothing that could overwrite the field, so this task has to
    // stay without a warning.
    single.printReportJson = definition({detail, record("Header1", "CANDY:", {headingField("Candy")})});
    project.addFlow("f1", "Stock", flowJson({levels, single}, {}));

    auto run = project.run({project.path(), "--run-flow", "Stock", "--batch"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Read from the report's text: the nearest heading line above each item, and the nearest CANDY: line.
    std::string nearest;
    // Two values are followed while going down the report: the last heading of whatever level, and
    // the last candy heading. They model the two definitions, one with three tests and one with a
    // single test.
    std::string candy;
    std::string anyLevel;
    std::string candyOnly;
    std::istringstream lines(kCandyStockReport);
    for (std::string line; std::getline(lines, line);) {
        // In this report a candy heading comes directly before the items, so the nearest heading
        // is a candy line for each of them. The first row expected is C01 C01 C01 1001, with the
        // warehouse and vendor lost.
        if (candyHeading(line)) nearest = candyHeadingValue(line);
        if (line.starts_with("CANDY:")) candy = candyHeadingValue(line);
        if (candyHeading(line)) continue;
        const std::string item = line.substr(2, 4);
        anyLevel += (anyLevel.empty() ? "" : "; ") + nearest + " " + nearest + " " + nearest + " " + item;
        candyOnly += (candyOnly.empty() ? "" : "; ") + candy + " " + item;
    }
    EXPECT_EQ(project.scalar("SELECT string_agg(Warehouse || ' ' || Vendor || ' ' || Candy || ' ' || Item, '; ' ORDER BY rowid) "
                             "FROM main.stock_levels"),
              anyLevel)
        << run.out;
    EXPECT_EQ(project.scalar("SELECT string_agg(Candy || ' ' || Item, '; ' ORDER BY rowid) FROM main.stock_candy"), candyOnly)
        << run.out;
    const std::string note =
        "Heading fields \"Warehouse\", \"Vendor\", \"Candy\" share one heading type: each row takes them all from the "
        "nearest heading line above it, whichever of the type's 3 tests typed it, so line 2 (\"VENDOR:    V10\") "
        "overwrites line 1 (\"WAREHOUSE: W1\") in every one of them. Mark each field again on its own heading line in "
        "the report reader.";
    EXPECT_NE(run.out.find("WARNING: Print report import of task Task001: " + note + "\n"), std::string::npos) << run.out;
    // Looks for the task's name in the import warning, so a warning of another wording about the
    // second task would be caught too.
    EXPECT_EQ(run.out.find("import of task Task002:"), std::string::npos) << run.out;
    // The run's log keeps it beside the import.
    EXPECT_EQ(project.scalar("SELECT string_agg(result_summary, ' | ') FROM qxj_meta.command_log "
                             "WHERE command_text LIKE '-- conversion check of table %'"),
              "Imported table \"stock_levels\" from print report. " + note);
}

// A Join that selects one field thousands of times (a fuzzed flow once took seconds here): the
// run gives every copy its own column, numbered as DuckDB numbers repeated names.
TEST(BatchRun, AJoinSelectingOneFieldThousandsOfTimesRunsWithEveryCopyNamed) {
    BatchProject project;
    std::string repeated;
    // Makes region, then 3999 times a comma and region: 4000 copies, used for both sides of the
    // join.
    for (int i = 0; i < 4000; ++i) repeated += i ? ",region" : "region";
    auto primary = task("t1", "Open Table", "Task001", 100, "sales");
    auto secondary = task("t2", "Open Table", "Task002", 100, "sales");
    // The settings give the key of each side, the kind of join, the task ids of the primary and
    // the secondary input, and then the fields chosen from each.
    auto join = task("t3", "Join Table", "Task003", 200, "id|id|INNER|t1|t2|" + repeated + "|" + repeated);
    project.addFlow("f1", "Wide", flowJson({primary, secondary, join}, {{"t1", "t3"}, {"t2", "t3"}}));

    auto run = project.run({project.path(), "--run-flow", "Wide", "--batch"});
    // The output is cut for the message, since an error that quotes the generated statement could
    // be enormous.
    EXPECT_EQ(run.exitCode, 0) << run.out.substr(0, 2000);
    // Asked in one opening, because this project now holds a very wide table. The positions picked
    // are the start and end of both halves: 1 and 4000 for the primary side, 4001 and 8000 for the
    // secondary.
    const auto values = project.scalars(
        {"SELECT count(*) FROM information_schema.columns WHERE table_name = 'Task003_Ff1'", "SELECT count(*) FROM Task003_Ff1",
         "SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
         "WHERE table_name = 'Task003_Ff1' AND ordinal_position IN (1, 2, 4000, 4001, 4002, 8000)"});
    EXPECT_EQ(values[0], "8000");
    // Ids are unique on both sides, so an inner join of sales with itself on id gives back its 100
    // rows.
    EXPECT_EQ(values[1], "100");
    // The secondary copies take "2" first, as the field prediction says.
    EXPECT_EQ(values[2], "region,region_1,region_3999,region2,region2_1,region2_3999");
}

// Find and Replace of multiple found items stored in both meanings: the task's own (no choice
// stored: every lookup row in turn) and a converted workflow's (one pass). Texts no row matches
// keep their values.
TEST(BatchRun, FindAndReplaceOfMultipleItemsRunsInTheMeaningItWasStoredWith) {
    BatchProject project;
    project.sql("CREATE TABLE notes AS SELECT * FROM (VALUES (1, 'Acme ltd'), (2, 'Keystone Catering Corp.'), "
                "(3, NULL), (4, 'Bolt inc')) v(id, name)");
    // The first two rows chain: the replacement of one is the search text of the next, which is
    // where the two meanings differ. A missing replacement and an empty search text are the edge
    // cases.
    project.sql("CREATE TABLE lookup AS SELECT * FROM (VALUES ('ltd', 'Limited'), ('Limited', 'Ltd.'), "
                "('inc', NULL), ('', 'x')) v(search, repl)");
    // The closing brace is left off, so the first task can end the object here and the second can
    // add its one additional key. Apart from that key the settings are identical.
    const std::string settings = R"({"v":1,"findTaskId":"t1","replaceTaskId":"t2","findWithinField":"name",)"
                                 R"("findValueField":"search","findMode":"anyPart","caseInsensitive":false,)"
                                 R"("matchWholeWord":false,"replaceMode":"replaceText","replaceWithField":"repl",)"
                                 R"("replaceMultipleFound":true,"appendFields":[])";
    auto notes = task("t1", "Open Table", "Task001", 100, "notes");
    auto lookup = task("t2", "Open Table", "Task002", 200, "lookup");
    auto inTurn = task("t3", "Find and Replace", "Task003", 100, settings + "}");
    auto onePass = task("t4", "Find and Replace", "Task004", 200, settings + R"(,"replaceMultipleInOnePass":true})");
    project.addFlow("f1", "Names", flowJson({notes, lookup, inTurn, onePass},
                                            {{"t1", "t3"}, {"t2", "t3"}, {"t1", "t4"}, {"t2", "t4"}}));

    const auto run = project.run({project.path(), "--run-flow", "Names", "--batch"});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const auto got = project.scalars({
        "SELECT string_agg(id || ':' || coalesce(name, 'NULL'), '|' ORDER BY id) FROM Task003_Ff1",
        "SELECT string_agg(id || ':' || coalesce(name, 'NULL'), '|' ORDER BY id) FROM Task004_Ff1",
    });
    // In turn, ltd becomes Limited and then Ltd., because the second lookup row sees the result of
    // the first. The missing replacement removes inc and leaves the blank before it, the empty
    // search text matches nothing, and a missing name stays missing.
    EXPECT_EQ(got[0], "1:Acme Ltd.|2:Keystone Catering Corp.|3:NULL|4:Bolt ");
    // In one pass the text that was put in is not searched again, so the name stops at Limited.
    EXPECT_EQ(got[1], "1:Acme Limited|2:Keystone Catering Corp.|3:NULL|4:Bolt ");
}

TEST(BatchRun, ValidationErrorWritesThreeLogRecordsAndAStartupLog) {
    BatchProject project;
    const std::string log = project.file("bad.log").string();
    // The file name is refused for its ending before the file is looked for, which gives code 2
    // where a missing project gives 4.
    auto run = project.run({"notes.txt", "--run-flow", "F", "--batch", "--log", log});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find("ERROR: Project path must be a .qxj file: notes.txt"), std::string::npos) << run.out;
    const std::string text = testing::readFile(log);
    // Not tied to the start or end of a line, because it is used to count records in the whole
    // text, and the usage record runs over several lines.
    const std::regex prefix(R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] )");
    const auto records = std::distance(std::sregex_iterator(text.begin(), text.end(), prefix), std::sregex_iterator());
    EXPECT_EQ(records, 3);
    // The usage text follows a single time stamp with its own line breaks, so it counts as one
    // record.
    EXPECT_NE(text.find("] Fernhollow command-line usage:\n\n  fernhollow"), std::string::npos);

    // Without --batch the window opens; with no display to open it on, the usage is printed instead of a crash.
    auto plain = project.run({});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(plain.out.find("ERROR: No display to open the window on"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("Fernhollow command-line usage:"), std::string::npos);
    // A run target without --batch, or --batch without a project, is no batch job: the window path is taken too.
    for (const std::vector<std::string>& notBatch :
         {std::vector<std::string>{project.path(), "--run-flow", "Nightly"}, {"--run-flow", "F", "--batch"},
          {"notes.txt", "--run-script", "S"}}) {
        // The child has no display, so arriving at this error proves that the window path was
        // taken. The absence of a complaint about --batch shows that the arguments were not
        // treated as a faulty batch job.
        auto window = project.run(notBatch);
        EXPECT_EQ(window.exitCode, 1) << notBatch.front() << "\n" << window.out;
        EXPECT_NE(window.out.find("ERROR: No display to open the window on"), std::string::npos) << window.out;
        EXPECT_EQ(window.out.find("require --batch"), std::string::npos) << window.out;
    }

    bool startupLogFound = false;
    // Several runs of this test share the home folder, so its logs are searched until one has both
    // the heading and the completed step; it does not matter which run wrote it.
    for (const auto& entry : std::filesystem::directory_iterator(project.file("home") / "fernhollow" / "logs")) {
        const std::string content = testing::readFile(entry.path());
        if (content.starts_with("=== APPLICATION STARTUP LOG ===\nStarted at: ") &&
            content.find("] Step 4: ✓ DuckDB dependency check completed") != std::string::npos)
            startupLogFound = true;
    }
    EXPECT_TRUE(startupLogFound);
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

// The region is put between quotes without escaping, so it must not contain a quote itself.
struct LedgerRow {
    int id;
    long long amount;
    std::string region;
};

// The rows as an import writes them, in the given order.
std::string ledgerTable(const std::vector<LedgerRow>& rows) {
    // At least one row is needed, as VALUES with nothing behind it is not valid SQL. CREATE OR
    // REPLACE makes a second import take the place of the first, in the way a user would load a
    // file again.
    std::string values;
    for (const LedgerRow& row : rows) {
        values += (values.empty() ? "" : ", ") + std::string("(") + std::to_string(row.id) + ", " +
                  std::to_string(row.amount) + ", '" + row.region + "')";
    }
    return "CREATE OR REPLACE TABLE sales AS SELECT * FROM (VALUES " + values + ") v(id, amount, region)";
}

// What the flow below must give, computed here from the rows themselves.
struct LedgerAnswers {
    // One comma-separated text per query of the test, in the format that query produces. The
    // function below fills the struct by position, so the order of these members matters.
    std::string redefined, extracted, sorted, summarized, duplicates, source;
};

// Repeats the flow in plain C++: double the amounts, find repeated amounts, keep those above 1000,
// then sort and total what is left. It shares no code with the application, so an error there
// cannot hide in the expected values.
LedgerAnswers ledgerAnswers(const std::vector<LedgerRow>& rows) {
    // Sorted by id because the queries aggregate in id order, while the rows may come in
    // descending order.
    std::vector<LedgerRow> byId = rows;
    std::sort(byId.begin(), byId.end(), [](const LedgerRow& a, const LedgerRow& b) { return a.id < b.id; });
    const auto list = [](const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& item : items) out += (out.empty() ? "" : ",") + item;
        return out;
    };
    std::vector<std::string> redefined, extracted, source, duplicates;
    std::vector<LedgerRow> big;
    std::map<long long, int> seen;
    std::map<std::string, std::pair<long long, int>> regions;
    // The counting needs a pass of its own: a row can be called a duplicate just when the rows
    // after it have been counted as well.
    for (const LedgerRow& row : byId) ++seen[row.amount * 2];
    for (const LedgerRow& row : byId) {
        const long long doubled = row.amount * 2;
        redefined.push_back(std::to_string(row.id) + ":" + std::to_string(doubled));
        source.push_back(std::to_string(row.id) + ":" + std::to_string(row.amount));
        // Comes before the filter, since the Duplicates task reads the redefined table and not the
        // extracted one. A repeated amount of 1000 or less must be listed too.
        if (seen[doubled] > 1) duplicates.push_back(std::to_string(row.id));
        // The filter sees the doubled amount, so a source row needs more than 500 to pass.
        if (doubled <= 1000) continue;
        extracted.push_back(std::to_string(row.id));
        big.push_back({row.id, doubled, row.region});
        // Holds the sum first and the number of rows second. The map keeps regions in text order,
        // which matches the ORDER BY region of the query.
        regions[row.region].first += doubled;
        ++regions[row.region].second;
    }
    std::sort(big.begin(), big.end(), [](const LedgerRow& a, const LedgerRow& b) {
        // Equal amounts fall back to the id, as in the task's own setting; without that the order
        // of ties would be left to chance.
        return a.amount != b.amount ? a.amount > b.amount : a.id < b.id;
    });
    std::vector<std::string> sorted, summarized;
    for (const LedgerRow& row : big) sorted.push_back(std::to_string(row.id));
    for (const auto& [region, totals] : regions) {
        summarized.push_back(region + ":" + std::to_string(totals.first) + ":" + std::to_string(totals.second));
    }
    return {list(redefined), list(extracted), list(sorted), list(summarized), list(duplicates), list(source)};
}

// A flow over an imported table, run, the table imported again with rows gone, added and in
// another order, and run again: each run computes from the rows the table holds then, and the
// imported table itself keeps its own values and columns.
TEST(BatchRun, DefineFieldFlowsRunAgainComputeFromTheTableAsItIsNow) {
    BatchProject project;
    auto open = task("t1", "Open Table", "Task001", 100, "sales");
    open.setOutputFields({AclField("id", "Numeric", 0, 8), AclField("amount", "Numeric", 0, 8), AclField("region", "Character", 0, 2)});
    // The new field has the name of the field it is computed from. This is the risky case: if the
    // result were written back to sales, the second run would double amounts that were doubled
    // before.
    auto redefine = task("t2", "Define Field", "Task002", 200, "amount|amount * 2");
    auto extract = task("t3", "Extract Data", "Task003", 300);
    extract.filter = "amount > 1000";
    auto sort = task("t4", "Sort Data", "Task004", 400, "amount DESC, id");
    auto summarize = task("t5", "Summarize", "Task005", 500, "region|amount||1");
    auto duplicates = task("t6", "Duplicates", "Task006", 300, "amount|id");
    // The redefined table feeds two branches: one through extract, sort and summarize, the other
    // straight into the duplicates task.
    project.addFlow("f1", "Ledger", flowJson({open, redefine, extract, sort, summarize, duplicates},
                                             {{"t1", "t2"}, {"t2", "t3"}, {"t3", "t4"}, {"t4", "t5"}, {"t2", "t6"}}));

    std::vector<LedgerRow> first;
    for (int id = 1; id <= 60; ++id) first.push_back({id, (id * 37) % 900 + 50, std::string("r").append(std::to_string(id % 4))});
    // Ids 4 and 8 both get 4 * 37 + 50 = 198. Doubled that is 396, below the filter, so the pair
    // shows up among the duplicates and not among the extracted rows.
    first[7].amount = first[3].amount;  // two rows of one amount
    std::vector<LedgerRow> second;
    // Goes down from 80 and leaves out multiples of 5. Compared with the first table, ids 1 to 10
    // are gone, ids above 60 are new, and the order is reversed.
    for (int id = 80; id >= 11; --id) {
        if (id % 5 != 0) second.push_back({id, (id * 53) % 1000 + 20, std::string("r").append(std::to_string(id % 3))});
    }
    // Three rows now share one amount, so a group of more than two has to be listed in full.
    second[20].amount = second[2].amount;
    second[30].amount = second[2].amount;

    int run = 0;
    for (const auto& rows : {first, second}) {
        ++run;
        project.sql(ledgerTable(rows));
        const auto result = project.run({project.path(), "--run-flow", "Ledger", "--batch"});
        // Stops at a failed run, since the tables read below would be missing or left over from
        // the run before.
        ASSERT_EQ(result.exitCode, 0) << "run " << run << "\n" << result.out;
        const LedgerAnswers expected = ledgerAnswers(rows);
        // The results come back in the order of the queries, and the comparisons below go by
        // index. The sorted table is read by rowid rather than by id, because its stored order is
        // what is being tested.
        const auto got = project.scalars({
            "SELECT string_agg(id || ':' || CAST(amount AS BIGINT), ',' ORDER BY id) FROM Task002_Ff1",
            "SELECT string_agg(CAST(id AS VARCHAR), ',' ORDER BY id) FROM Task003_Ff1",
            "SELECT string_agg(CAST(id AS VARCHAR), ',' ORDER BY rowid) FROM Task004_Ff1",
            "SELECT string_agg(region || ':' || CAST(amount AS BIGINT) || ':' || \"COUNT\", ',' ORDER BY region) "
            "FROM Task005_Ff1",
            "SELECT string_agg(CAST(id AS VARCHAR), ',' ORDER BY id) FROM Task006_Ff1",
            "SELECT string_agg(id || ':' || amount, ',' ORDER BY id) FROM sales",
            "SELECT string_agg(column_name, ',') FROM (DESCRIBE sales)",
            "SELECT count(*) FROM duckdb_tables() WHERE table_name LIKE '__qxj%'",
        });
        EXPECT_EQ(got[0], expected.redefined) << "run " << run;
        EXPECT_EQ(got[1], expected.extracted) << "run " << run;
        EXPECT_EQ(got[2], expected.sorted) << "run " << run;
        EXPECT_EQ(got[3], expected.summarized) << "run " << run;
        EXPECT_EQ(got[4], expected.duplicates) << "run " << run;
        EXPECT_EQ(got[5], expected.source) << "run " << run;
        // The source table must not have gained a helper column or lost its column order.
        EXPECT_EQ(got[6], "id,amount,region") << "run " << run;
        // No working table of the run may be left behind.
        EXPECT_EQ(got[7], "0") << "run " << run;
    }
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

// An audit trail shows what was running when the program died: the pending entry is written beside the
// project before the statement starts, so a run killed mid-statement leaves its pending row behind
// once the project opens again.
// The next open finds the killed statement still pending and marks it as interrupted.
TEST(BatchRun, AKilledRunLeavesItsRunningStatementMarkedInterrupted) {
    BatchProject project;
    // An unusual word placed in the long statement alone, so that finding it in the journal or the
    // command log identifies that statement and no other.
    const std::string marker = "killed_mid_statement_7f3a";
    // The first statement finishes at once and must end up as a success. The second aggregates 200
    // billion generated rows, far more than can be done before the process is killed.
    project.addScript("s1", "Endless", "CREATE TABLE before_kill AS SELECT 1 AS a;\n"
                                       "INSERT INTO before_kill SELECT count(*) FROM (SELECT sum(i * i) AS s, '" + marker +
                                           "' AS m FROM range(200000000000) r(i));");
    const pid_t pid = project.start({project.path(), "--run-script", "Endless", "--batch"});
    // This has to stop the test before kill is called: start returns -1 on failure, and kill with
    // -1 would signal every process the user is allowed to signal.
    ASSERT_GT(pid, 0);
    // A monotonic clock, so a change of the system time can neither shorten nor prolong the wait
    // of at most 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        seen = fileContains(project.path() + ".cmdlog", marker);
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Killed and reaped before the assertion, so a test that fails here leaves no endless process
    // behind. SIGKILL cannot be caught, which gives the program no chance to tidy up its log.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(seen) << "the pending entry never reached the journal";
    // Let the statement itself start: its transaction holds the only other trace of it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // This is the first opening after the kill, and it is the opening that settles the pending
    // row; the query then sees the finished result.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.command_log WHERE status = 'error' AND error_message = '" +
                             std::string(CommandLogJournal::kInterruptedMessage) + "' AND command_text LIKE '%" +
                             marker + "%'"),
              "1");
    // The statement that had completed before the kill keeps its own status and is not swept up
    // with the interrupted one.
    EXPECT_EQ(project.scalar("SELECT status FROM qxj_meta.command_log WHERE command_text LIKE 'CREATE TABLE before_kill%'"),
              "success");
    // Replayed once: the next open finds the row and adds no second one.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE '%" + marker + "%'"),
              "1");
}

}  // namespace
}  // namespace fernhollow

#include "core/interchange/import_from_qxj_helper.h"
#include "support/acl_import_fixture.h"

namespace fernhollow {
namespace {

// An ACL table imported into a project, compared with the records written into its data file,
// then replayed from its logged IMPORT ACL command by a batch script run.
TEST(BatchRun, AnImportedAclTableReplaysFromItsLoggedCommand) {
    BatchProject project;
    testing::AclImportFixture acl;
    const std::string expected =
        "O'Brien|123.45|42|2024-01-15 00:00:00|T\nZeta|-7.5|0|1999-12-31 00:00:00|F\nBlank|0.0|0|NULL|\n";
    // A missing date is spelled out, because joining NULL with other text gives NULL and
    // string_agg would then drop the entire row. Ordering by rowid checks that the records kept
    // the order they have in the data file.
    const std::string rowsQuery = "SELECT string_agg(Vendor || '|' || Amount || '|' || Count || '|' || coalesce(Posted, 'NULL') || "
                                  "'|' || Active, chr(10) ORDER BY rowid) || chr(10) FROM Vendors";
    std::string command;
    {
        DuckDbManager manager;
        manager.openProject(project.path());
        AclImportRequest request;
        request.aclProjectPath = acl.path();
        request.targetPath = project.path();
        request.selectedTables = {"Vendors"};
        EXPECT_EQ(ImportFromQxjHelper::importFromAclToQxj(manager, request).tables, 1);
        // The column types are compared separately, since the joined text above would look much
        // the same for a number stored as text.
        auto types = manager.query("SELECT string_agg(data_type, ',' ORDER BY column_index) FROM duckdb_columns() "
                                   "WHERE table_name = 'Vendors'");
        EXPECT_EQ(dbValueText(types.front().value(0)), "VARCHAR,DOUBLE,BIGINT,VARCHAR,VARCHAR");
        EXPECT_EQ(dbValueText(manager.query(rowsQuery).front().value(0)), expected);
        command = dbValueText(
            manager.query("SELECT command_text FROM qxj_meta.command_log WHERE source = 'import_from_acl_project'")
                .front()
                .value(0));
        manager.closeProject();
    }
    // The logged command is stored as it stands, so this also checks that it is complete: the
    // script gets no other hint about where the data came from.
    project.addScript("r1", "Replay", command);

    // The data file gains a record: the replay reads it again and replaces the table.
    testing::writeFile(acl / "Vendors.fil", testing::AclImportFixture::vendorRecords() +
                                                testing::AclImportFixture::vendorRecord("New", "1", "2", "2026-03-01", "T"));
    auto run = project.run({project.path(), "--run-script", "Replay", "--batch"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // The earlier rows come back unchanged and once, so the replay replaced the table rather than
    // appending to it.
    EXPECT_EQ(project.scalar(rowsQuery), expected + "New|1.0|2|2026-03-01 00:00:00|T\n");

    // With the data file gone the run fails and the table stays as it was.
    std::filesystem::remove(acl / "Vendors.fil");
    run = project.run({project.path(), "--run-script", "Replay", "--batch"});
    EXPECT_EQ(run.exitCode, 5) << run.out;
    EXPECT_NE(run.out.find("No data file found for table \"Vendors\"."), std::string::npos) << run.out;
    // Still the three original records and the added one: the failed replay must not have emptied
    // or dropped the table before it noticed the missing file.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM Vendors"), "4");
}

TEST(BatchRun, ASecretPlaceholderInAScriptIsRefusedAndItsValueLandsNowhere) {
    BatchProject project;
    const std::string value = "Kx7-erp-pass";
    project.addSecret("ERP_Prod", value, "svc_audit");
    project.addScript("s1", "Leak", "CREATE TABLE leaked AS SELECT '{{SECRET.ERP_Prod.password}}' AS p");
    // The second script would put the placeholder into a credential statement, where resolving it
    // might seem legitimate. It is refused all the same.
    project.addScript("s2", "Credential", "CREATE SECRET erp_http (TYPE http, BEARER_TOKEN '{{SECRET.ERP_Prod.password}}')");

    // A batch run refuses the placeholder in any SQL, a CREATE SECRET of the user's included: DuckDB
    // would show the value again (duckdb_secrets()); importers use the credential themselves.
    const std::string refused = "A secret placeholder ({{SECRET...}}) is resolved only in an importer's settings";
    const auto leak = project.run({project.path(), "--run-script", "Leak", "--batch"});
    EXPECT_EQ(leak.exitCode, 5) << leak.out;
    EXPECT_NE(leak.out.find(refused), std::string::npos) << leak.out;
    const auto credential = project.run({project.path(), "--run-script", "Credential", "--batch"});
    EXPECT_EQ(credential.exitCode, 5) << credential.out;
    EXPECT_NE(credential.out.find(refused), std::string::npos) << credential.out;

    // Code 5 alone does not say how far the script got, so the table itself is looked for.
    EXPECT_EQ(project.scalar("SELECT count(*) FROM information_schema.tables WHERE table_name = 'leaked'"), "0");
    EXPECT_EQ(project.scalar("SELECT count(*) FROM qxj_meta.command_log WHERE command_text LIKE 'CREATE SECRET erp_http%' "
                             "AND status = 'success'"), "0");
    for (const auto& output : {leak.out, credential.out}) EXPECT_EQ(output.find(value), std::string::npos) << output;
    // Reads the raw file rather than querying it, which covers each part of the project at once,
    // including the sealed secret and the logged commands.
    std::ifstream in(project.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(value), std::string::npos);
    // The home folder holds the logs and the key folder of the runs; the value must not have been
    // written in clear to a file there either.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(project.file("home"))) {
        if (entry.is_regular_file()) {
            EXPECT_FALSE(fileContains(entry.path().string(), value)) << entry.path();
        }
    }
}

TEST(BatchRun, AProjectOpenElsewhereIsNamedAsTheReasonTheRunCouldNotStart) {
    BatchProject project;
    project.addScript("s1", "Load", "SELECT 1");
    // This connection lives in the test process, so the binary meets a lock held by another
    // process, as it would with the application's window open.
    DuckDbManager window;  // the project open in the window: DuckDB's lock is held
    window.openProject(project.path());
    const auto run = project.run({project.path(), "--run-script", "Load", "--batch", "--exit-on-complete"});
    // Closed before the checks, once the run has had its answer.
    window.closeProject();
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("ERROR: The project is open in another program"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(project.path()), std::string::npos) << run.out;
}

}  // namespace
}  // namespace fernhollow

namespace fernhollow {
namespace {

// The rules that stop or warn a run, where they must not: tasks in the stored forms the editors
// write, a converted task whose settings the user set, one switched off, a marker of a form the
// run does not know; each flow run in batch, run again over what the first run kept, and run once
// more after its sources gained rows. Only the task still waiting for its settings stops its run.
// A stored CSV task saved by the wizard (every column in its place, the header's width), in a flow
// stored without the columns its runs read past, run in batch as its file changes: the column a
// run read past is kept with the stored flow, and when it then takes a removed field's place the
// stop names the field gone, run after run; a real rename, a field gone and moved columns are told
// as before.
TEST(BatchRun, AStoredCsvTaskTakesNoColumnItReadPastForAFieldRenamed) {
    BatchProject project;
    // The header and one record, each cell its column's name and "1".
    const auto csvOf = [](const std::string& header) {
        // Copies the header letter by letter and puts a 1 before each comma, so id,kind becomes
        // id1,kind1. A cell thus names the column it was written under.
        std::string record;
        for (const char c : header) record += c == ',' ? std::string("1,") : std::string(1, c);
        return header + "\n" + record + "1\n";
    };
    // The first header is the one the import was saved with, and the later ones are the same file
    // as it changes. The last run is the one under test; the runs before it must succeed and build
    // up what the flow remembers.
    const struct {
        const char* what;
        std::vector<std::string> files;  // the file's header run after run, the first as saved
        std::string changes;             // what the last run stops on; empty: it reads
        std::string readPast;            // the stored flow's key after the run before the last
    } cases[] = {
        {"a field renamed", {"id,category,amount", "id,kind,amount"}, "\"category\" is now \"kind\"", ""},
        {"a field removed after a column gained beside it",
         {"id,category,amount", "id,category,currency,amount", "id,currency,amount"},
         "missing \"category\"; new \"currency\"", "[\"currency\"]"},
        {"a field removed with nothing gained", {"id,category,amount", "id,amount"}, "missing \"category\"", ""},
        {"the columns reordered", {"id,category,amount", "amount,id,category"}, "", ""},
    };
    // A number of its own gives each case its own flow, task name and file, so nothing remembered
    // by one can affect the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string flow = "Ledger " + std::to_string(++n);
        const std::string id = "f" + std::to_string(n);
        const std::string csv = project.file("ledger" + std::to_string(n) + ".csv").string();
        auto import = task("t1", "Import Data", "ledger" + std::to_string(n), 100, "CSV|" + csv + "|,");
        std::vector<AclField> fields = {AclField("id", "Character", 1, 255), AclField("category", "Character", 2, 255),
                                        AclField("amount", "Character", 3, 255)};
        // The width of the header at the time of saving, three columns. It matches the three
        // fields, so at the start there is no column the import would have to read past.
        for (AclField& f : fields) f.sourceWidth = 3;
        import.setOutputFields(fields);
        const std::string stored = flowJson({import}, {});
        // Makes sure the flow starts without the key; otherwise finding it later would prove
        // nothing.
        ASSERT_EQ(stored.find("columnsReadPast"), std::string::npos);
        project.addFlow(id, flow, stored);
        for (std::size_t run = 0; run < c.files.size(); ++run) {
            testing::writeFile(csv, csvOf(c.files[run]));
            const bool last = run + 1 == c.files.size();
            // Looked up just before the last run, so it shows what the earlier runs stored. In the
            // second case currency was read past in the second run. When category then disappears,
            // currency stands in its place, and this record is what keeps it from being taken for
            // a rename.
            if (last) {
                EXPECT_EQ(project.scalar("SELECT coalesce(json_extract(flow_json, '$.tasks[0].columnsReadPast')::VARCHAR, '') "
                                         "FROM qxj_meta.flows WHERE flow_id = '" + id + "'"),
                          c.readPast);
            }
            // The case with a remembered column repeats its last run, because a failed run must
            // not erase the record: a second attempt that reported a rename would give that away.
            for (int attempt = 0; attempt < (last && !c.readPast.empty() ? 2 : 1); ++attempt) {
                const auto result = project.run({project.path(), "--run-flow", flow, "--batch"});
                // The earlier runs must read, and so must the last run of the reordered file,
                // since columns are matched by name and not by place.
                if (!last || c.changes.empty()) {
                    ASSERT_EQ(result.exitCode, 0) << result.out;
                    continue;
                }
                EXPECT_NE(result.exitCode, 0) << result.out;
                EXPECT_NE(result.out.find("The columns of " + csv + " no longer match the import settings: " + c.changes +
                                          ". The table"),
                          std::string::npos)
                    << result.out;
            }
        }
    }
}

TEST(BatchRun, RulesThatStopOrWarnARunLeaveEveryOtherStoredFlowRunning) {
    BatchProject project;
    const std::string csv = project.file("payments.csv").string();
    // Row 1 has 3.25, row 2 has 6.25, and so on. The number of rows is the one thing that changes
    // between runs.
    const auto writePayments = [&csv](int rows) {
        std::string text = "Doc,Amount\n";
        for (int i = 1; i <= rows; ++i) text += std::to_string(i) + "," + std::to_string(i * 3) + ".25\n";
        testing::writeFile(csv, text);
    };
    writePayments(20);
    // Records a member is absent from and date-times written with offsets: how they are held is
    // the wizard's to tell, not a run's warning.
    const std::string orders = project.file("orders.json").string();
    // The first record has a note and a local time with an offset; the added ones have no note and
    // a time in UTC. Both differences are legitimate, so neither may produce a warning.
    const auto writeOrders = [&orders](int records) {
        std::string text = R"({"orders": [{"id": 1, "placed": "2026-03-01T10:00:00+02:00", "note": "first"})";
        for (int i = 2; i <= records; ++i) text += R"(, {"id": )" + std::to_string(i) + R"(, "placed": "2026-03-02T11:30:00Z"})";
        testing::writeFile(orders, text + "]}");
    };
    writeOrders(2);
    const std::string waiting = "Without a Group By field the Summarize task copies its input, where Alteryx writes "
                                "one row of totals: set the Group By fields before running.";
    const auto open = [](const std::string& id) { return task(id, "Open Table", "Task001", 100, "sales"); };
    // The optional edit works on the parsed JSON after serialisation, so a test can store a form
    // that was not produced by filling in a task object.
    const auto flowWith = [](const std::vector<AnalyticsTask>& tasks, const std::vector<std::pair<std::string, std::string>>& links,
                             const std::function<void(nlohmann::ordered_json&)>& edit = {}) {
        auto doc = nlohmann::ordered_json::parse(flowJson(tasks, links));
        if (edit) edit(doc);
        return doc.dump();
    };

    // Has the same settings as the converted task below but no marker. Copying the input is then
    // the user's own choice, and the run must not question it.
    auto userCopy = task("t2", "Summarize", "Task002", 200, "|amount||1");
    auto set = task("t2", "Summarize", "Task002", 200, "region|amount||1");
    // The marker remembers the settings the task was converted with. They differ from the current
    // ones, as region has been set since, so the task is no longer waiting.
    set.unsetSettings = UnsetTaskSettings{waiting, "|amount||1"};
    auto unset = task("t2", "Summarize", "Task002", 200, "|amount||1");
    // Here the current settings still equal the remembered ones, which is what waiting means. This
    // is the one flow expected to stop.
    unset.unsetSettings = UnsetTaskSettings{waiting, "|amount||1"};
    auto off = unset;
    // The same waiting task switched off. It does not run, so it must not hold up the extract
    // beside it.
    off.isDisabled = true;
    auto beside = task("t3", "Extract Data", "Task003", 300);
    beside.filter = "amount > 900";
    auto import = task("t4", "Import Data", "payments", 100, "CSV|" + csv + "|,");
    import.outputTableName = "";
    import.setOutputFields({AclField("Doc", "Character", 1, 10), AclField("Amount", "Numeric", 11, 12, 2)});
    auto big = task("t5", "Extract Data", "Task005", 200);
    big.filter = "Amount > 30";
    JsonImportConfig json;
    json.filePath = orders;
    json.recordsPath = {"orders"};
    json.tableName = "orders";
    // The three lists below belong together by position: the column name, the member it is read
    // from and its type.
    json.columnNames = {"id", "placed", "note"};
    json.sourceKeys = {"id", "placed", "note"};
    json.columnTypes = {"numeric", "datetime", "string"};
    auto jsonImport = task("t6", "Import Data", "Task006", 100, "JSON");
    jsonImport.outputTableName = "orders";
    jsonImport.jsonImportJson = json.toJsonString();
    auto recent = task("t7", "Extract Data", "Task007", 200);
    // The first record was placed at 10:00 with an offset of two hours, which is exactly 08:00 in
    // UTC, so it passes on the boundary.
    recent.filter = "placed >= TIMESTAMP '2026-03-01 08:00:00'";

    struct Case {
        const char* rule;
        const char* flow;
        std::string json;
        int exitCode;
        std::string query;  // what the run computed, for the independent answer below
    };
    const std::string byRegion = "SELECT string_agg(region || ':' || CAST(amount AS BIGINT), ',' ORDER BY region) FROM ";
    // A flow's id comes from its place in this list, and the queries contain that id: the sixth
    // case reads Task005_Ff6. Inserting or moving a case means adjusting the numbers in the
    // queries after it.
    const std::vector<Case> cases = {
        {"groups still to set: a Summarize without groups the user made", "User copy",
         flowWith({open("t1"), userCopy}, {{"t1", "t2"}}), 0, "SELECT count(*) || ':' || sum(amount) FROM Task002_Ff1"},
        {"groups still to set: the converted Summarize the user gave groups", "Set later",
         flowWith({open("t1"), set}, {{"t1", "t2"}}), 0, byRegion + "Task002_Ff2"},
        {"groups still to set: the converted Summarize switched off, a task beside it", "Switched off",
         flowWith({open("t1"), off, beside}, {{"t1", "t2"}, {"t1", "t3"}}), 0, "SELECT count(*) FROM Task003_Ff3"},
        {"groups still to set: a marker without its message", "Odd marker",
         flowWith({open("t1"), userCopy}, {{"t1", "t2"}},
                  [](nlohmann::ordered_json& doc) {
                      // A marker whose message is empty has nothing to tell the user, so the run
                      // treats the task as an ordinary one and computes it.
                      doc["tasks"][1]["unsetSettings"] = {{"message", ""}, {"inputData", "|amount||1"}};
                  }),
         0, "SELECT count(*) || ':' || sum(amount) FROM Task002_Ff4"},
        {"groups still to set: the converted Summarize left as converted", "Waiting",
         flowWith({open("t1"), unset}, {{"t1", "t2"}}), 5, ""},
        {"warnings of losses only: a CSV import whose file gained rows", "Payments",
         flowWith({import, big}, {{"t4", "t5"}}), 0, "SELECT count(*) || ':' || sum(Amount) FROM Task005_Ff6"},
        {"warnings of losses only: a JSON import of absent members and offsets, whose file gained records", "Orders",
         flowWith({jsonImport, recent}, {{"t6", "t7"}}), 0,
         "SELECT count(*) || ':' || min(placed) || ':' || count(note) FROM Task007_Ff7"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        project.addFlow("f" + std::to_string(i + 1), cases[i].flow, cases[i].json);
    }

    // Worked out from the rows themselves, as the flows should compute them.
    const auto expected = [](const Case& c, int salesRows, int paymentRows, int orderRecords) -> std::string {
        const std::string flow = c.flow;
        // The first record's 10:00 at +02:00 is 08:00 UTC; one record has a note.
        if (flow == "Orders") return std::to_string(orderRecords) + ":2026-03-01 08:00:00:1";
        if (flow == "User copy" || flow == "Odd marker") {
            // Without groups the task passes its rows on, so the count equals that of sales: with
            // 100 rows the answer is 100:50500.
            long long sum = 0;
            for (int id = 1; id <= salesRows; ++id) sum += id * 10;
            return std::to_string(salesRows) + ":" + std::to_string(sum);
        }
        if (flow == "Set later") {
            std::map<std::string, long long> sums;
            for (int id = 1; id <= salesRows; ++id) sums["r" + std::to_string(id % 3)] += id * 10;
            std::string text;
            for (const auto& [region, sum] : sums) text += (text.empty() ? "" : ",") + region + ":" + std::to_string(sum);
            return text;
        }
        if (flow == "Switched off") {
            int count = 0;
            for (int id = 1; id <= salesRows; ++id) count += id * 10 > 900;
            return std::to_string(count);
        }
        int count = 0;
        // Amounts are added in whole cents to keep the sum exact. With 20 payments, rows 10 to 20
        // pass, 11 of them: 165 * 300 + 11 * 25 = 49775, which is written as 497.75.
        long long cents = 0;
        for (int i = 1; i <= paymentRows; ++i) {
            if (i * 3 + 0.25 > 30) {
                ++count;
                cents += i * 300 + 25;
            }
        }
        // Adding 100 and dropping the first digit keeps two digits after the point, so 0 cents
        // gives 00 and not 0.
        const std::string hundredths = std::to_string(100 + cents % 100).substr(1);
        return std::to_string(count) + ":" + std::to_string(cents / 100) + "." + hundredths;
    };

    // Runs each flow once and compares it with the answer for the given source sizes. Standard
    // error is kept, because a warning could be printed there as well as on the console.
    const auto runAll = [&](const std::string& when, int salesRows, int paymentRows, int orderRecords) {
        for (const Case& c : cases) {
            const auto run = project.run({project.path(), "--run-flow", c.flow, "--batch"}, true);
            EXPECT_EQ(run.exitCode, c.exitCode) << c.rule << ", " << when << "\n" << run.out << run.err;
            if (c.exitCode != 0) {
                EXPECT_NE(run.out.find("Task Task002: " + waiting), std::string::npos) << c.rule << "\n" << run.out;
                // A stopped flow has no table to compare, so the check ends with its message.
                continue;
            }
            EXPECT_NE(run.out.find("Flow \"" + std::string(c.flow) + "\" completed successfully."), std::string::npos)
                << c.rule << ", " << when << "\n" << run.out;
            EXPECT_EQ(run.out.find("Warning"), std::string::npos) << c.rule << ", " << when << "\n" << run.out;
            EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << c.rule << ", " << when << "\n" << run.err;
            EXPECT_EQ(project.scalar(c.query), expected(c, salesRows, paymentRows, orderRecords)) << c.rule << ", " << when;
        }
    };
    runAll("first run", 100, 20, 2);
    // Nothing has changed in the sources, so the answers must be the same although tables from the
    // first run are now in the project. Rows added twice would show in the counts.
    runAll("run again", 100, 20, 2);
    // Continues the pattern of the original rows for ids 101 to 110, so the formulas above hold
    // for 110 rows as well.
    project.sql("INSERT INTO sales SELECT i, i * 10, 'r' || (i % 3) FROM range(101, 111) r(i)");
    writePayments(25);
    writeOrders(4);
    runAll("after the sources gained rows", 110, 25, 4);

    // Copied out by Export Project, each flow that ran runs on the new file as it did at home.
    const std::string exported = project.file("Exported.qxj").string();
    QxjExportSelection selection;
    for (const Case& c : cases) {
        // The waiting flow is left out, since it has no result that the copy could be compared
        // with.
        if (c.exitCode == 0) selection.flows.push_back(c.flow);
    }
    // Just sales has to travel along. The payments and orders flows read their files again from
    // the paths stored in their tasks.
    selection.tables = {"sales"};
    {
        DuckDbManager manager;
        manager.openProject(project.path());
        QxjProjectExporter::exportToNewQxj(manager, exported, {}, selection, project.path());
        manager.closeProject();
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (c.exitCode != 0) continue;
        const auto run = project.run({exported, "--run-flow", c.flow, "--batch"}, true);
        EXPECT_EQ(run.exitCode, 0) << c.rule << ", exported\n" << run.out << run.err;
        EXPECT_EQ(run.out.find("Warning"), std::string::npos) << c.rule << ", exported\n" << run.out;
        DuckDbManager manager;
        manager.openProject(exported);
        // The name is the link between the two projects. Exactly one match is required, as the id
        // found here decides which table is read.
        const auto id = manager.query("SELECT flow_id FROM qxj_meta.flows WHERE name = '" + std::string(c.flow) + "'");
        ASSERT_EQ(id.size(), 1u) << c.flow;
        // The copy's tables carry the copy's id.
        const std::string home = "_Ff" + std::to_string(i + 1);
        std::string query = c.query;
        const std::size_t base = query.rfind("Task", query.find(home));
        const std::string table = query.substr(base, query.find(home) - base);
        query.replace(base, table.size() + home.size(), flowTaskTableName(table, dbValueText(id.front().value(0))));
        const auto rows = manager.query(query);
        // Closed before the next round, because the binary is going to open the same exported
        // file.
        manager.closeProject();
        ASSERT_FALSE(rows.empty()) << c.rule;
        // The copy reads the grown sources, so the sizes are those of the last round at home.
        EXPECT_EQ(dbValueText(rows.front().value(0)), expected(c, 110, 25, 4)) << c.rule << ", exported";
    }
}

}  // namespace
}  // namespace fernhollow
