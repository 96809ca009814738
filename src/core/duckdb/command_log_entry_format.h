#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/duckdb/flow_storage.h"
#include "core/records/db_value.h"

namespace fernhollow {

// What both command log views share: reading entries, time and duration texts, the error details,
// the hover-preview rule, and turning ticked entries into a saved SQL script.
class CommandLogViewer {
public:
    // Name first, then "column_<n>"; each exact, then ignoring case. Null when neither matches.
    static DbValue getEntryValue(const DbRow& row, const std::vector<std::string>& keys);
    static DbValue entryValue(const DbRow& row, int position);  // by the column table's position

    static std::string logIdOf(const DbRow& row);
    static std::string commandTextOf(const DbRow& row);
    static bool isCommentEntry(const DbRow& row);
    static bool isErrorEntry(const DbRow& row);

    static std::string formatTimestamp(const DbValue& value);
    static std::string formatDuration(const DbValue& value);
    static std::string replaceEngineName(const std::string& text);
    static std::string buildErrorTooltip(const DbRow& row);
    static bool isExpandable(const std::string& commandText);

    static std::string scriptBodyFromSelectedEntries(const std::vector<DbRow>& entries,
                                                     const std::set<std::string>& ticked);
    // Saves the body as a new script once the name dialog returned (name none: cancelled).
    static bool promptSaveNewSqlScript(const std::string& body, const std::optional<std::string>& name,
                                       const std::optional<std::string>& description, const std::string& projectPath,
                                       const std::function<void()>& metadataReload, const UserMessageSink& messages);
    // The INSERT of a new script (the id is unique epoch milliseconds).
    static std::string insertScriptSql(const std::string& scriptId, const std::string& name,
                                       const std::string& description, const std::string& body);
};

}  // namespace fernhollow
