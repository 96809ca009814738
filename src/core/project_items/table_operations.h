#pragma once

#include <set>
#include <string>

namespace fernhollow {

class DuckDbManager;

// The sidebar's table operations on an open project. Each statement goes through the logged-command
// gateway with the source "Table Context Menu", which keeps the table's provenance in line:
// a drop removes it, a rename moves it, a duplicate gets its own creation record.
class TableOperations {
public:
    static constexpr const char* kSource = "Table Context Menu";

    static void deleteTable(DuckDbManager& manager, const std::string& tableName);
    // The new name is trimmed; an empty one is refused. Returns the name used.
    static std::string renameTable(DuckDbManager& manager, const std::string& oldName, const std::string& newName);
    // Copies the table under the next free name and returns that name.
    static std::string duplicateTable(DuckDbManager& manager, const std::string& tableName);

    static std::set<std::string> loadExistingTables(DuckDbManager& manager);
    // Sales -> Sales_1, Sales_1 -> Sales_2, T_007 -> T_8; the counter skips taken names.
    static std::string nextDuplicateName(const std::string& tableName, const std::set<std::string>& existing);
};

}  // namespace fernhollow
