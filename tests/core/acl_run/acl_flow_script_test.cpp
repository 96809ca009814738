#include <gtest/gtest.h>

#include <filesystem>

#include "core/acl_run/acl_flow_script.h"
#include "core/acl_run/acl_program_runner.h"
#include "support/test_support.h"

namespace fernhollow {
namespace {

using acl_run::AclFlowScript;
using acl_run::AclFlowScriptInput;

AnalyticsTask task(const std::string& id, const std::string& type, const std::string& name, const std::string& input,
                   double y) {
    AnalyticsTask t(id, type, "", 0, name, Point{0, y});
    t.inputData = input;
    return t;
}

AclFlowScriptInput twoTaskFlow() {
    AclFlowScriptInput input;
    input.tasks = {task("t1", "Open Table", "Task001", "Sales", 0), task("t2", "Extract Data", "Task002", "Amount", 100)};
    input.tasks[1].isDisabled = true;
    input.connections = {TaskConnection("t1", "t2", 0), TaskConnection("t2", "t1", 0), TaskConnection("t1", "x", 0)};
    input.projectName = "Audit";
    input.projectPath = "/audit/Audit.ACL";
    input.flowName = "Vendors";
    return input;
}

TEST(AclFlowScript, GeneratorTasksKeepCanvasOrderAndOutgoingConnectors) {
    const auto models = AclFlowScript::generatorTasks(twoTaskFlow().tasks, twoTaskFlow().connections);
    ASSERT_EQ(models.size(), 2u);
    EXPECT_EQ(models[0].id, "t1");
    EXPECT_EQ(models[0].type, TaskType::openTable);
    ASSERT_EQ(models[0].connections.size(), 2u);
    EXPECT_EQ(models[0].connections[0].targetId, "t2");
    EXPECT_EQ(models[0].connections[1].targetId, "x");
    EXPECT_EQ(models[1].type, TaskType::extractData);  // disabled tasks are included
    ASSERT_EQ(models[1].connections.size(), 1u);
}

TEST(AclFlowScript, ScriptNeedsTasksFirstThenAProject) {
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
    EXPECT_EQ(AclFlowScript::viewText("A\n   EXECUTE 'cmd /c echo Status X  Complete'\nB"), "A\nB");
}

TEST(AclProgramScan, FindsAProcessByItsNameOrItsExecutable) {
    testing::TempDir proc;
    auto process = [&](const std::string& pid, const std::string& comm, const std::string& exe) {
        std::filesystem::create_directories(proc / pid);
        testing::writeFile(proc / pid / "comm", comm + "\n");
        if (!exe.empty()) std::filesystem::create_symlink(exe, proc / pid / "exe");
    };
    process("12", "bash", "/usr/bin/bash");
    process("40", "fake_acl_progra", "");  // the kernel keeps 15 characters
    process("41", "other", "/opt/acl/ACLWin.exe");
    testing::writeFile(proc / "self", "");
    const std::string root = proc.path().string();
    EXPECT_TRUE(acl_run::isProgramRunningIn(root, "/tmp/x/fake_acl_program.sh"));
    EXPECT_TRUE(acl_run::isProgramRunningIn(root, "/elsewhere/ACLWin.exe"));
    EXPECT_FALSE(acl_run::isProgramRunningIn(root, "/tmp/x/acl"));
    EXPECT_FALSE(acl_run::isProgramRunningIn(root, ""));
    EXPECT_FALSE(acl_run::isProgramRunningIn((proc / "none").string(), "/opt/acl/ACLWin.exe"));
}

}  // namespace
}  // namespace fernhollow
