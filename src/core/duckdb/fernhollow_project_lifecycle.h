#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/flow_storage.h"
#include "core/duckdb/qxj_project_open_support.h"
#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// Creation of a project file and its metadata schema (the name dialog belongs to the view).
class FernhollowProjectCreator {
public:
    static std::string projectPathFor(const std::string& folder, const std::string& trimmedName);
    // Creates (or completes) the project; returns its path. Throws on failure with the real message.
    static std::string createProject(const std::string& folder, const std::string& name);
    // The whole command after the dialog: create, await `created`, show the message bars.
    static bool createNewFernhollowProject(const std::string& folder, const std::string& name,
                                           const std::function<void(const std::string& path, const std::string& name)>& created,
                                           const UserMessageSink& messages);
};

class FernhollowProjectOpener {
public:
    // The project name: the file name up to its last dot (either separator).
    static std::string projectNameFor(const std::string& path);
    // After the file dialog: test-open, then `opened`; messages through onError or the sink.
    static void openFernhollowProject(const std::string& chosenPath, const WalRecoveryPrompt& prompt,
                                      const std::function<void(const std::string& path, const std::string& name)>& opened,
                                      const UserMessageSink& messages,
                                      const std::function<void(const std::string&)>& onError = {});
};

class CommandLineFileLoader {
public:
    struct Callbacks {
        WalRecoveryPrompt prompt;
        std::function<void(const std::string& path, const std::string& name)> projectOpened;
        std::function<void()> tableListReload;
        std::function<void()> metadataReload;
        std::function<void(const std::string& path)> flowFileLoader;
        std::function<void(const std::string& path)> validateSecrets;
        std::function<void(const std::string& title, const std::string& message)> errorDialog;
        UserMessageSink messages;
    };
    static void loadFileFromCommandLine(const std::string& filePath, const Callbacks& callbacks);
};

// The sidebar lists of a project.
struct ProjectSidebarLists {
    std::vector<DbRow> scripts;          // script_id, name, description, is_favorite
    std::vector<DbRow> flows;            // flow_id, name, description, is_active
    std::vector<DbRow> visualizations;   // visualization_id, name, chart_type, updated_at
};

class FernhollowMetadataLoader {
public:
    struct Callbacks {
        std::function<void()> clear;
        std::function<void(bool loading)> loading;
        std::function<void(const ProjectSidebarLists& lists)> loaded;
    };
    static void loadFernhollowMetadata(const std::optional<std::string>& projectPath, const Callbacks& callbacks);
    // The same on a given gateway (the window's database worker owns its own). A project the user
    // no longer holds is not read and its lists are left alone (ProjectNotHeldException).
    static void loadFernhollowMetadata(DuckDbManager& gateway, const std::optional<std::string>& projectPath,
                                       const Callbacks& callbacks);
    // Value under the exact column name, else the first column equal ignoring case, else null.
    static DbValue rowKey(const DbRow& row, const std::string& name);
    static void sortByName(std::vector<DbRow>& entries);
    // One row per stored visualization (visualization_id, name, chart_type "pie" when null,
    // updated_at as text or null), unordered; creates qxj_meta.visualizations when missing.
    static std::vector<DbRow> loadVisualizationSummaries(DuckDbManager& gateway);
};

}  // namespace fernhollow
