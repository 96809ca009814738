#pragma once

#include <set>
#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

struct SidebarTables {
    std::set<std::string> benfordTables;  // not filtered: may name tables the list leaves out
    std::vector<std::string> tables;
};

// The own-mode table list of the sidebar: the project's tables less the flow's intermediate
// TaskNNN tables, sorted without regard to case or surrounding blanks.
class SidebarTableLoader {
public:
    // Leaves the project open. Never throws: an unreadable project gives empty lists.
    static SidebarTables loadSidebarTables(DuckDbManager& manager, const std::string& dbPath);

    // Task001, task002, Task003_Task001 (trimmed, any case); not Task1a or MyTask001.
    static bool isHiddenFlowTempTableName(const std::string& name);
    static bool compareNormalizedNames(const std::string& a, const std::string& b);
};

}  // namespace fernhollow
