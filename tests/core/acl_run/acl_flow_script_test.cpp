/*
 * Checks how a flow drawn as tasks and connectors becomes ACL script text, and how a running
 * program is recognised. The script tests share one small flow from twoTaskFlow and change the
 * parts they need before handing it on. generatorTasks gives the models that end up in the script,
 * generate and generateForRun write the text, and viewText strips from a run script the lines a
 * reader need not see. The process scan is independent of the script: it is tested on a made-up
 * directory tree laid out like Linux's /proc.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/acl_run/acl_flow_script.h"
#include "core/acl_run/acl_program_runner.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using acl_run::AclFlowScript;
using acl_run::AclFlowScriptInput;

// Callers pass rising y values, so list order and top-to-bottom order on the canvas agree in these
// tests. The x coordinate is always 0.
AnalyticsTask task(const std::string& id, const std::string& type, const std::string& name, const std::string& input,
                   double y) {
    AnalyticsTask t(id, type, "", 0, name, Point{0, y});
    t.inputData = input;
    return t;
}

// The connectors are awkward on purpose: t1 and t2 feed each other, and one connector points at
// "x", an id no task has. Tests that need a plain one-way flow overwrite the connections.
AclFlowScriptInput twoTaskFlow() {
    AclFlowScriptInput input;
    input.tasks = {task("t1", "Open Table", "Task001", "Sales", 0), task("t2", "Extract Data", "Task002", "Amount", 100)};
    input.connections = {TaskConnection("t1", "t2", 0), TaskConnection("t2", "t1", 0), TaskConnection("t1", "x", 0)};
    input.projectName = "Audit";
    input.projectPath = "/audit/Audit.ACL";
    input.flowName = "Vendors";
    return input;
}

TEST(AclFlowScript, GeneratorTasksKeepCanvasOrderAndOutgoingConnectors) {
    const AclFlowScriptInput input = twoTaskFlow();
    const auto models = AclFlowScript::generatorTasks(input.tasks, input.connections);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].id, "t1");
    EXPECT_EQ(models[0].type, TaskType::openTable);
    // Two connectors leave t1, but the one to "x" has no task at its end and is dropped, which
    // leaves one.
    ASSERT_EQ(models[0].connections.size(), 1u);
    EXPECT_EQ(models[0].connections[0].targetId, "t2");
    EXPECT_EQ(models[1].type, TaskType::extractData);
    ASSERT_EQ(models[1].connections.size(), 1u);
    EXPECT_EQ(models[1].connections[0].targetId, "t1");
}

// A chain t1 -> t2 -> t3 with t4 apart: the disabled task and what lies downstream of it are left
// out of the script, with the connectors into them.
TEST(AclFlowScript, DisabledTasksAndTheTasksTheyBlockStayOutOfTheScript) {
    struct Case {
        const char* name;
        std::vector<std::string> disabled;
        std::vector<std::string> scripted;
    };
    const Case cases[] = {
        {"none", {}, {"Task001", "Task002", "Task003", "Task004"}},
        {"middle", {"t2"}, {"Task001", "Task004"}},
        {"first", {"t1"}, {"Task004"}},
        {"last", {"t3"}, {"Task001", "Task002", "Task004"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AclFlowScriptInput input = twoTaskFlow();
        // The case's disabled ids are applied to four fresh tasks, so nothing carries over from
        // one case to the next.
        input.tasks = {task("t1", "Open Table", "Task001", "Sales", 0), task("t2", "Extract Data", "Task002", "Amount", 100),
                       task("t3", "Sort Data", "Task003", "Amount", 200), task("t4", "Open Table", "Task004", "Sales", 300)};
        input.connections = {TaskConnection("t1", "t2", 0), TaskConnection("t2", "t3", 0)};
        for (AnalyticsTask& t : input.tasks) {
            t.isDisabled = std::find(c.disabled.begin(), c.disabled.end(), t.id) != c.disabled.end();
        }
        std::vector<std::string> names;
        for (const auto& model : AclFlowScript::generatorTasks(input.tasks, input.connections)) {
            names.push_back(model.name);
            // A kept task may still lose a connector: with t3 disabled, t2 stays in the script but
            // must no longer point at t3.
            for (const auto& link : model.connections) {
                EXPECT_EQ(std::find(c.disabled.begin(), c.disabled.end(), link.targetId), c.disabled.end());
            }
        }
        EXPECT_EQ(names, c.scripted);
        const std::string script = AclFlowScript::generate(input);
        // Each name is tested both ways: a kept task must have its completion echo, a left-out
        // task must not. The two spaces before "Complete" are part of the text.
        for (const char* name : {"Task001", "Task002", "Task003", "Task004"}) {
            const bool kept = std::find(c.scripted.begin(), c.scripted.end(), name) != c.scripted.end();
            EXPECT_EQ(script.find(std::string("echo Status ") + name + "  Complete") != std::string::npos, kept) << name;
        }
    }

    // With t1 disabled, t2 is blocked because it reads from t1, so no task remains and generating
    // throws instead of giving an empty script.
    AclFlowScriptInput input = twoTaskFlow();
    input.tasks[0].isDisabled = true;
    try {
        AclFlowScript::generate(input);
        FAIL();
    } catch (const acl_run::AclFlowScriptUnavailable& e) {
        EXPECT_STREQ(e.what(), "No runnable tasks — all tasks are disabled or blocked");
    }
}

TEST(AclFlowScript, ScriptNeedsTasksFirstThenAProject) {
    // This input lacks both tasks and a project; the message shows that the missing tasks are
    // reported first.
    AclFlowScriptInput input;
    try {
        AclFlowScript::generate(input);
        FAIL();
    } catch (const acl_run::AclFlowScriptUnavailable& e) {
        EXPECT_STREQ(e.what(), "No tasks to generate code from");
    }
    input = twoTaskFlow();
    input.projectName.reset();
    EXPECT_THROW(AclFlowScript::generate(input), acl_run::AclFlowScriptUnavailable);
    // For the same missing project, generateForRun returns an empty result where generate throws.
    EXPECT_FALSE(AclFlowScript::generateForRun(input, [](const std::string&) {}));
}

TEST(AclFlowScript, RunScriptHasTheBatchAndEchoLinesTheViewDoesNot) {
    AclFlowScriptInput input = twoTaskFlow();
    input.connections = {TaskConnection("t1", "t2", 0)};
    const auto script = AclFlowScript::generateForRun(input);
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->starts_with("^BATCH    Tolvenwick\n"));
    EXPECT_NE(script->find("EXECUTE 'cmd /c echo Status Task002  Complete"), std::string::npos);

    const std::string view = AclFlowScript::viewText(*script);
    EXPECT_EQ(view.find("^BATCH"), std::string::npos);
    EXPECT_EQ(view.find("[PARENT_FOLDER_ID]"), std::string::npos);
    EXPECT_EQ(view.find("cmd /c echo"), std::string::npos);
    EXPECT_NE(view.find("EXTRACT FIELDS Amount TO Task002 OPEN"), std::string::npos);
    EXPECT_NE(view.find("SET SAFETY ON"), std::string::npos);
    // The whole echo line goes, with its indentation and its line break, so no blank line is left
    // between A and B.
    EXPECT_EQ(AclFlowScript::viewText("A\n   EXECUTE 'cmd /c echo Status X  Complete'\nB"), "A\nB");
}

TEST(AclFlowScript, APrintReportTaskGetsItsImportPrintCommand) {
    testing::TempDir dir;
    const std::string report = (dir / "aged.txt").string();
    // The layout below counts columns from 1: "D" is in column 1, and "1,234.50" fills the eight
    // columns 5 to 12, which matches col 5 and width 8.
    std::ofstream(report, std::ios::binary) << "D   1,234.50\n";
    AclFlowScriptInput input = twoTaskFlow();
    AnalyticsTask import = task("t3", "Import Data", "Task003", "PRINT_REPORT", 200);
    import.printReportJson = R"({"import": {"fromFile": ")" + report +
                             R"("}, "recordTypes": [{"name": "Detail", "match": {"type": "literalAt", "col": 1,
        "literal": "D"}, "fields": [{"name": "Amount", "dataType": "number", "location": {"col": 5}, "width": 8}]}]})";
    input.tasks.push_back(import);
    const auto script = AclFlowScript::generateForRun(input);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->find("COMMENT ERROR"), std::string::npos) << *script;
    EXPECT_NE(script->find("IMPORT PRINT TO aged \"C:/ACL/aged.FIL\" FROM \"" + report +
                           "\" 0 RECORD \"Detail\" 0 1 0 TEST 0 0 AT 1,1,1 7 \"D\" FIELD \"Amount\" N AT 1,5 SIZE 8,1"),
              std::string::npos)
        << *script;
    EXPECT_NE(script->find("EXECUTE 'cmd /c echo Status Task003  Complete"), std::string::npos) << *script;
}

TEST(AclProgramScan, FindsAProcessByItsNameOrItsExecutable) {
    testing::TempDir proc;
    // Builds one process directory. The exe link may point at a file that does not exist, so the
    // scan has to read the link's text. An empty exe leaves the link out.
    auto process = [&](const std::string& pid, const std::string& comm, const std::string& exe) {
        std::filesystem::create_directories(proc / pid);
        testing::writeFile(proc / pid / "comm", comm + "\n");
        if (!exe.empty()) std::filesystem::create_symlink(exe, proc / pid / "exe");
    };
    process("12", "bash", "/usr/bin/bash");
    process("40", "fake_acl_progra", "");  // the kernel keeps 15 characters
    process("41", "other", "/opt/acl/ACLWin.exe");
    // An entry that is not a process id must not disturb the scan.
    testing::writeFile(proc / "self", "");
    const std::string root = proc.path().string();
    EXPECT_TRUE(acl_run::isProgramRunningIn(root, "/tmp/x/fake_acl_program.sh"));
    // Only the file name counts, since the directory differs from that of the link. Process 41 has
    // another comm, so the match comes from its exe.
    EXPECT_TRUE(acl_run::isProgramRunningIn(root, "/elsewhere/ACLWin.exe"));
    // A name that is merely part of a process name is no match. An empty name and a missing root
    // also give false, without an exception.
    EXPECT_FALSE(acl_run::isProgramRunningIn(root, "/tmp/x/acl"));
    EXPECT_FALSE(acl_run::isProgramRunningIn(root, ""));
    EXPECT_FALSE(acl_run::isProgramRunningIn((proc / "none").string(), "/opt/acl/ACLWin.exe"));
}

}  // namespace
}  // namespace fernhollow
