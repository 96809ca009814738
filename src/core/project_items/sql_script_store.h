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

// The own-mode SQL scripts in qxj_meta.sql_scripts, on an open project. Do SCRIPT tasks and
// schedules find a script by its name, so a name names one script: creating, renaming or saving a
// script under a name another script has is refused, and a rename carries the Do SCRIPT tasks of
// the stored flows over to the new name.
class SqlScriptStore {
public:
    // Milliseconds since the epoch as digits; the next free value when that id is taken.
    static std::string newScriptId(DuckDbManager& manager);

    static std::string createScript(DuckDbManager& manager, const std::string& name, const std::string& body,
                                    const std::optional<std::string>& description);
    // Returns the trimmed new name. Renaming to the same name only touches updated_at.
    static std::string renameScript(DuckDbManager& manager, const std::string& scriptId, const std::string& newName);
    // Returns the copy's name; throws with the user's message for a missing row or empty body.
    static std::string duplicateScript(DuckDbManager& manager, const std::string& scriptId,
                                       const std::string& displayName);
    static void deleteScript(DuckDbManager& manager, const std::string& scriptId);

    static std::optional<StoredSqlScript> loadScript(DuckDbManager& manager, const std::string& scriptId);
    static void saveBody(DuckDbManager& manager, const std::string& scriptId, const std::string& text);

    // Refuses (with the user's message) a trimmed name that is empty or used by another script.
    static std::string checkedName(DuckDbManager& manager, const std::string& name,
                                   const std::optional<std::string>& exceptScriptId = std::nullopt);
    // The number of stored flows whose Do SCRIPT tasks were moved from oldName to newName.
    static int renameDoScriptReferences(DuckDbManager& manager, const std::string& oldName, const std::string& newName);
};

}  // namespace fernhollow
