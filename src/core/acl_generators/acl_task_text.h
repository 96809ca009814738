#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/task_sql_generator.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow::acl {

// A failure that stops the generation of the whole ACL script (no partial script is returned).
class AclGenerationException : public FernhollowException {
public:
    explicit AclGenerationException(const std::string& message) : FernhollowException(message) {}
};

// The explanatory COMMENT lines are written only at the comment level "high".
bool isHighDetail(const std::string& commentLevel);

// The commands that put ACL in a known state: the script's header ends with them, and a Do SCRIPT
// task writes them again after the called script.
const std::vector<std::string>& aclSetupCommands();

// Items of a list written inside a command (joined by blanks) and inside a COMMENT line (by ", ").
std::string commandList(const std::vector<std::string>& items);
std::string commentList(const std::vector<std::string>& items);

// Part n of a configuration text split at "|"; the fallback when it is missing or empty.
std::string configPart(const std::vector<std::string>& parts, std::size_t index, const std::string& fallback = "");
// Part n split at "," (pieces unchanged); no items when the part is missing or empty.
std::vector<std::string> configListPart(const std::vector<std::string>& parts, std::size_t index);

// One task's ACL text, built line by line; every line ends with a line feed. The parts every task
// generator shares (head comment, input table lines, status echo line) are written only here.
class AclTaskText {
public:
    explicit AclTaskText(const std::string& commentLevel) : high_(isHighDetail(commentLevel)) {}

    bool highDetail() const { return high_; }

    // A line at every level; a text that already ends with a line feed gets one more.
    AclTaskText& line(std::string_view text);
    // "COMMENT <text>" at every level (the fallback comments of a missing configuration).
    AclTaskText& comment(std::string_view text);
    // "COMMENT <text>" at the level "high" only.
    AclTaskText& explain(std::string_view text);

    // At "high": "COMMENT Task: <task name><label of the kind><tail>".
    AclTaskText& headComment(const AnalyticsTaskModel& task, std::string_view tail = {});
    // With an input task: at "high" "COMMENT This task uses data from: <input name>", then
    // "OPEN <table the task reads>". Nothing without an input task.
    AclTaskText& inputTableLines(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                 const TaskModelList* allTasks = nullptr);
    // The status echo line; throws AclGenerationException when the project path has no folder.
    AclTaskText& statusEcho(const AnalyticsTaskModel& task, const std::string& projectPath);
    // The status echo line when the project path has a folder, else nothing.
    AclTaskText& statusEchoIfFolder(const AnalyticsTaskModel& task, const std::string& projectPath);

    const std::string& text() const { return text_; }
    std::string take() { return std::move(text_); }

private:
    bool high_ = false;
    std::string text_;
};

// The line by which the script reports a finished task (no line feed of its own):
// EXECUTE 'cmd /c echo Status <name>  Complete >> "<folder><sep>QXJ_Status.log"' ASYNC
// with the task name in its status-log form. None when the project path has no folder.
std::optional<std::string> statusEchoLine(const std::string& taskName, const std::string& projectPath);
// The same line with another message in place of "  Complete" (the line of a task that reports
// a problem instead of its completion).
std::optional<std::string> statusEchoLine(const std::string& taskName, const std::string& projectPath,
                                          std::string_view message);

}  // namespace fernhollow::acl
