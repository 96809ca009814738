#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

struct StoredSqlScript {
    std::string scriptId;
    std::string name;
    std::string body;
};

// What a rename did to the references of the old name.
struct SqlScriptRename {
    std::string oldName;
    std::string newName;
    // False when another script shared the old name: its references named no one script, and
    // they are left as they are (they now find that other script).
    bool referencesMoved = false;
    std::vector<std::string> changedFlowIds;    // stored flows whose Do SCRIPT tasks now name newName
    std::vector<std::string> changedScriptIds;  // scripts whose DO calls now name newName
};

// The own-mode SQL scripts in qxj_meta.sql_scripts, on an open project. Do SCRIPT tasks, DO calls
// and schedules find a script by its name, so a name names one script: creating, renaming or
// saving a script under a name another script has is refused, and a rename carries the Do SCRIPT
// tasks of the stored flows and the DO calls of every script over to the new name, in one
// transaction.
class SqlScriptStore {
public:
    // Milliseconds since the epoch as digits; the next free value when that id is taken.
    static std::string newScriptId(DuckDbManager& manager);

    static std::string createScript(DuckDbManager& manager, const std::string& name, const std::string& body,
                                    const std::optional<std::string>& description);
    // Renaming to the same name only touches updated_at.
    static SqlScriptRename renameScript(DuckDbManager& manager, const std::string& scriptId, const std::string& newName);
    // Returns the copy's name; throws with the user's message for a missing row or empty body.
    static std::string duplicateScript(DuckDbManager& manager, const std::string& scriptId,
                                       const std::string& displayName);
    static void deleteScript(DuckDbManager& manager, const std::string& scriptId);

    static std::optional<StoredSqlScript> loadScript(DuckDbManager& manager, const std::string& scriptId);
    static void saveBody(DuckDbManager& manager, const std::string& scriptId, const std::string& text);

    // Refuses (with the user's message) a trimmed name that is empty or used by another script.
    static std::string checkedName(DuckDbManager& manager, const std::string& name,
                                   const std::optional<std::string>& exceptScriptId = std::nullopt);
    // The ids of the stored flows whose Do SCRIPT tasks were moved from oldName to newName.
    static std::vector<std::string> renameDoScriptReferences(DuckDbManager& manager, const std::string& oldName,
                                                             const std::string& newName);
    // The ids of the scripts whose DO calls of oldName were moved to newName.
    static std::vector<std::string> renameDoCalls(DuckDbManager& manager, const std::string& oldName,
                                                  const std::string& newName);
};

}  // namespace fernhollow
