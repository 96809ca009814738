#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/main_page_state.h"

namespace fernhollow {

// Reads the four lists the sidebar shows for an ACL project: tables (without the tables that
// generated scripts write), scripts, flows and log files.
class AclProjectDataLoader {
public:
    AclProjectDataLoader() = delete;

    using Lists = MainPageState::AclProjectLists;

    struct Callbacks {
        std::function<void()> clear;
        std::function<void(Lists)> loaded;
        std::function<void(bool)> loadingFlag;
    };
    // Blocks until the four reads are done; run it off the interface thread for large files.
    static void loadAclProjectData(const std::optional<std::string>& projectPath, const Callbacks& callbacks);
    // The four reads, run side by side; throws what a read throws.
    static Lists readLists(const std::string& projectPath);
    // Leaves out names whose lower-case form begins with "task" or "t_temp".
    static std::vector<std::string> sidebarTables(const std::vector<std::string>& tables);
};

}  // namespace fernhollow
