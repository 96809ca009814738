#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/db_value.h"

namespace fernhollow {

class AnalyticsTask;
class DuckDbManager;

// Message bars of the views that call the project operations. An empty sink means the view is gone.
enum class UserMessageKind { error, success, warning };
using UserMessageSink = std::function<void(UserMessageKind kind, const std::string& text)>;

// Rows of qxj_meta.flows: saving, save-as, new empty flow and loading.
class FernhollowWorkflowSaver {
public:
    struct SaveInput {
        std::optional<std::string> projectPath;
        std::optional<std::string> flowId;
        std::optional<std::string> flowName;
        nlohmann::ordered_json document;  // FlowDocument::build(...)
        // Stored flows the user chose to replace: deleted by the save, kept when it fails.
        std::vector<std::string> replacedFlowIds = {};
    };
    struct Callbacks {
        std::function<void()> metadataReload;
        std::function<void()> saved;
        std::function<void(const std::string& flowId, const std::string& name)> flowSaved;
        UserMessageSink messages;
    };

    // A name another flow has is refused (FlowNames): nothing is stored and the message says why.
    static bool saveWorkflowFernhollow(const SaveInput& input, const Callbacks& callbacks, bool quiet = false);
    // Save as: `newName` is what the name dialog returned (none when it was cancelled).
    static bool saveWorkflowAsFernhollow(const SaveInput& input, const std::optional<std::string>& newName,
                                         const Callbacks& callbacks,
                                         const std::function<void(const std::optional<std::string>&)>& restoreFlowId);
    // The new flow's id; failures are thrown, FlowNameTaken for a name another flow has.
    static std::string insertNewEmptyFlow(const std::string& flowName, const std::string& projectPath);
    // The id of a stored flow of that name (the first stored), none when there is none.
    static std::optional<std::string> flowIdNamed(const std::string& flowName, const std::string& projectPath);
    // The live data view's quiet save: only the stored document's "liveDataView" changes, so canvas
    // edits not yet saved stay unsaved. False (nothing written) when the row is gone or unreadable.
    static bool saveLiveDataViewSettings(const std::string& projectPath, const std::string& flowId,
                                         const nlohmann::ordered_json& settings);
    // After a run of the stored flow `flowId` (open in `manager`): the conversion warning and the
    // columns read past of each of `tasks` go into the stored entry of that task (each key set, or
    // taken away when there is none), so that reopening the flow shows what its tables hold and
    // the next run knows what its file held, whether the run came from the window or a batch.
    // Nothing else of the stored flow changes; a flow without a stored row is left alone. Throws
    // the database's error.
    static void saveTaskRunNotes(DuckDbManager& manager, const std::string& flowId,
                                 const std::vector<AnalyticsTask*>& tasks);
};

class FernhollowFlowLoader {
public:
    struct Callbacks {
        std::function<void(const nlohmann::ordered_json& document)> loadDocument;
        std::function<void()> metadataReload;
        std::function<void(const std::string& flowId, const std::string& name)> flowLoaded;
        UserMessageSink messages;
    };
    // `flowEntry` is the sidebar entry (its "flow_id").
    static void loadFlow(const std::optional<std::string>& projectPath, const DbRow& flowEntry,
                         const Callbacks& callbacks);
};

}  // namespace fernhollow
