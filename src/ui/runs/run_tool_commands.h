#pragma once

namespace fernhollow::ui {

class FlowRunController;
class FlowRunHost;
class MainWindow;

// The page's other ways into the engine, as shell commands: the code button and "Generate SQL
// Code" (the open flow's script), "Manual SQL code to run" and the command log. Registered while
// it lives.
class RunToolCommands {
public:
    RunToolCommands(MainWindow& window, FlowRunHost& host, const FlowRunController& runs);
    ~RunToolCommands();
    RunToolCommands(const RunToolCommands&) = delete;
    RunToolCommands& operator=(const RunToolCommands&) = delete;

    void generateSqlCode();
    void runManualSqlCode();
    void showCommandLog();

private:
    MainWindow& window_;
    FlowRunHost& host_;
    const FlowRunController& runs_;
    int listenerId_ = 0;
};

}  // namespace fernhollow::ui
