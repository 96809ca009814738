/*
 * Loads an ACL project's sidebar lists and reports the outcome through callbacks. The parser reads
 * run in parallel and are joined before anything is handed over, so the receiver gets all lists or
 * none.
 */
#include "core/shell/acl_project_data_loader.h"

#include <future>
#include <iostream>

#include "core/acl/acl_project_parser.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"

namespace fernhollow {

std::vector<std::string> AclProjectDataLoader::sidebarTables(const std::vector<std::string>& tables) {
    std::vector<std::string> shown;
    for (const auto& name : tables) {
        const std::string lower = config_text::toLower(name);
        // Prefix match only: "Task_1" and "T_TEMP2" are dropped, "Multitask" stays.
        if (lower.starts_with("task") || lower.starts_with("t_temp")) continue;
        shown.push_back(name);
    }
    return shown;
}

AclProjectDataLoader::Lists AclProjectDataLoader::readLists(const std::string& projectPath) {
    auto read = [&projectPath](auto reader) { return std::async(std::launch::async, reader, projectPath); };
    auto tables = read(&AclProjectParser::getTableNames);
    auto scripts = read(&AclProjectParser::getScriptNames);
    auto flows = read(&AclProjectParser::getFlowNames);
    auto logs = read(&AclProjectParser::getLogFileNames);
    Lists lists;
    // get() rethrows a reader's exception here. The remaining futures still wait for their threads
    // when destroyed, so the error leaves only after all reads have ended.
    lists.tables = sidebarTables(tables.get());
    lists.scripts = scripts.get();
    lists.flows = flows.get();
    lists.logs = logs.get();
    return lists;
}

void AclProjectDataLoader::loadAclProjectData(const std::optional<std::string>& projectPath, const Callbacks& callbacks) {
    if (!projectPath || projectPath->empty()) {
        callbacks.clear();
        callbacks.loadingFlag(false);
        return;
    }
    callbacks.loadingFlag(true);
    try {
        // An exception from the loaded callback is caught too and ends in clear, with the loading
        // flag lowered either way.
        callbacks.loaded(readLists(*projectPath));
        callbacks.loadingFlag(false);
    } catch (const std::exception& e) {
        logTrace(logText("Error loading ACL project data: ", e.what()));
        callbacks.clear();
        callbacks.loadingFlag(false);
    }
}

}  // namespace fernhollow
