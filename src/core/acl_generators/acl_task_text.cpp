/*
 * Assembles the ACL text of one task, line by line, in a buffer that a chain of calls adds to. The
 * detail level, fixed when the builder is made, decides whether explanations reach the text, while
 * commands and fallback comments are written at every level. Small helpers read the parts of a
 * configuration text, and the status echo functions compose the command with which a running
 * script reports to the status log.
 */
#include "core/acl_generators/acl_task_text.h"

#include "core/acl_generators/acl_generator_registry.h"
#include "core/acl_generators/acl_table_name_utils.h"
#include "core/utils/config_text.h"
#include "core/utils/qxj_status_log/status_log_format.h"

namespace fernhollow::acl {

bool isHighDetail(const std::string& commentLevel) {
    return commentLevel == "high";
}

const std::vector<std::string>& aclSetupCommands() {
    static const std::vector<std::string> commands = {"CLOSE PRIMARY SECONDARY", "SET SAFETY OFF",
                                                      "SET FOLDER /Fernhollow"};
    return commands;
}

std::string commandList(const std::vector<std::string>& items) {
    return config_text::join(items, " ");
}

std::string commentList(const std::vector<std::string>& items) {
    return config_text::join(items, ", ");
}

// The bounds check has to come first: a short configuration has no element at the index to test.
std::string configPart(const std::vector<std::string>& parts, std::size_t index, const std::string& fallback) {
    return index < parts.size() && !parts[index].empty() ? parts[index] : fallback;
}

std::vector<std::string> configListPart(const std::vector<std::string>& parts, std::size_t index) {
    const std::string part = configPart(parts, index);
    // Returning here keeps an empty part from reaching split(), so callers see no items rather
    // than depend on how split() treats empty text.
    if (part.empty()) return {};
    return config_text::split(part, ',');
}

AclTaskText& AclTaskText::line(std::string_view text) {
    text_ += text;
    text_ += '\n';
    return *this;
}

AclTaskText& AclTaskText::comment(std::string_view text) {
    text_ += "COMMENT ";
    return line(text);
}

AclTaskText& AclTaskText::explain(std::string_view text) {
    if (high_) comment(text);
    return *this;
}

AclTaskText& AclTaskText::headComment(const AnalyticsTaskModel& task, std::string_view tail) {
    if (!high_) return *this;
    return comment("Task: " + task.name + aclGeneratorDescriptor(task.type).headLabel + std::string(tail));
}

AclTaskText& AclTaskText::inputTableLines(const AnalyticsTaskModel& task, const AnalyticsTaskModel* input,
                                          const TaskModelList* allTasks) {
    if (input == nullptr) return *this;
    explain("This task uses data from: " + input->name);
    return line("OPEN " + acl::getTableNameForTask(task, input, allTasks));
}

AclTaskText& AclTaskText::statusEcho(const AnalyticsTaskModel& task, const std::string& projectPath) {
    const auto echo = statusEchoLine(task.name, projectPath);
    if (!echo) {
        throw AclGenerationException("The ACL project path has no folder for " + std::string(kStatusLogFileName) +
                                     ": \"" + projectPath + "\"");
    }
    return line(*echo);
}

AclTaskText& AclTaskText::statusEchoIfFolder(const AnalyticsTaskModel& task, const std::string& projectPath) {
    if (const auto echo = statusEchoLine(task.name, projectPath)) line(*echo);
    return *this;
}

std::optional<std::string> statusEchoLine(const std::string& taskName, const std::string& projectPath) {
    // The two blanks set the message apart from the name, as nothing else is put between them:
    // "Sort" gives "Status Sort  Complete".
    return statusEchoLine(taskName, projectPath, "  Complete");
}

std::optional<std::string> statusEchoLine(const std::string& taskName, const std::string& projectPath,
                                          std::string_view message) {
    const auto folder = statusLogFolder(projectPath);
    if (!folder) return std::nullopt;
    // The double quotes keep a folder with blanks in one file name, and the outer single quotes
    // hold the whole command for EXECUTE. With >> each task's line is added after the earlier
    // ones, and ASYNC lets ACL go on without waiting for cmd.
    return "EXECUTE 'cmd /c echo Status " + statusLogTaskName(taskName) + std::string(message) + " >> \"" +
           folder->folder + folder->separator + kStatusLogFileName + "\"' ASYNC";
}

}  // namespace fernhollow::acl
