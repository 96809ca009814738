#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/models/ai_chat_records.h"
#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"

namespace fernhollow {

class DuckDbManager;

// Which parts of the project a request carries; the composer shows them and lets the user turn
// each off. Table rows are never part of it.
struct PromptContextParts {
    bool selection = true;
    bool tables = true;
    bool scripts = true;
    bool flows = true;
    bool currentFlow = true;
    bool rules = true;  // flow replies only
};

// What the composer knows about the open project.
struct PromptContextInputs {
    AppMode mode = AppMode::Fernhollow;
    std::vector<std::string> tableNames;
    std::vector<std::string> scriptNames;
    std::optional<std::string> projectDbPath;
    std::optional<std::string> aclProjectPath;  // ACL mode
    const std::vector<AnalyticsTask>* tasks = nullptr;
    const std::vector<TaskConnection>* connections = nullptr;
    std::optional<std::string> flowName;
    std::optional<std::string> aclProjectName;
    std::optional<SqlAiSelectionContext> selection;
    std::optional<std::string> qxjRules;
};

// The description of the open project attached to a chat request: tagged blocks in a fixed
// order, each present only when its part is on. Database reads go through the given manager,
// whose project the caller has opened.
class PromptContextBuilder {
public:
    // db may be null when no project is open; the blocks that need it are then left out.
    static std::string build(const PromptContextInputs& inputs, const PromptContextParts& parts,
                             AIResponseType type, DuckDbManager* db);

    static std::string tablesAndScriptsBlock(const PromptContextInputs& inputs, const PromptContextParts& parts,
                                             bool withBodies, DuckDbManager* db);
    static std::string flowsBlock(DuckDbManager& db);
    static std::string currentFlowBlock(const PromptContextInputs& inputs, const std::string& createdDate);
    static std::string rulesBlock(const std::optional<std::string>& rules);
    static std::string scriptNameLines(const std::vector<std::string>& names);
};

// The tables and scripts of an ACL project file for the prompt: layouts (the flows' own output
// tables Task001.. and T_TEMP_TASK001.. left out) and script contents.
class AclBaggageGenerator {
public:
    static std::string generateAclBaggage(const std::string& aclProjectPath);
    // The project's scripts as (name, content), read as the project file stores them.
    static std::vector<std::pair<std::string, std::string>> _extractScriptsFromAclProject(const std::string& aclProjectPath);
};

// The words wrapped around what the user typed, the text shown for it, and the size check.
class ChatPrompt {
public:
    static std::string instruction(AIResponseType type, AppMode mode, bool hasSelection);
    static std::string wrap(const std::string& text, const std::string& instruction, const std::string& context);
    static std::string displayText(const std::string& text, const std::optional<SqlAiSelectionContext>& selection,
                                   AIResponseType type);
    static std::string projectSummary(const std::optional<std::string>& projectName, std::size_t tables,
                                      std::size_t scripts, std::size_t tasks);
    // A clear refusal when the prompt alone leaves no room for the reply within the context limit.
    static std::optional<std::string> sizeProblem(const std::string& prompt, const ChatSettings& settings);
};

}  // namespace fernhollow
