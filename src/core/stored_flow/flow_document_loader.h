#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/field_propagation/field_propagation_manager.h"
#include "core/models/analytics_task.h"
#include "core/models/live_data_view_settings.h"

namespace fernhollow {

// A flow built from a document, not yet on any canvas. The page swaps it in whole, so a load
// that fails leaves the canvas, the flow id and the flow name as they were.
struct LoadedFlow {
    std::vector<AnalyticsTask> tasks;
    std::vector<TaskConnection> connectors;
    int taskCounter = 1;
    std::string flowName;
    LiveDataViewSettings liveDataView;
    std::optional<std::string> version;
    // A flow file may name an ACL project; the page asks before it opens it.
    std::optional<std::string> aclProjectPath;
    // A flow file comes from outside: what it would do beyond the project, for the review
    // before its first run.
    std::vector<std::string> reviewItems;
    // What the check of a flow from outside dropped or mended, for the user to read.
    std::vector<std::string> warnings;
};

// The one reader of a stored flow document (project database, ACL project, the checked flows of the
// assistant and converted workflows, and flow files through FlowFileLoader): every road that shows or
// runs a stored flow, the window and a batch run alike, builds its tasks here.
class FlowDocumentLoader {
public:
    FlowDocumentLoader() = delete;

    // A decoded document. Throws JsonTypeError when a task lacks "id", "type", "name" or
    // "position", when a value has the wrong kind, or when "taskCounter" is not an integer.
    // Connectors with a missing end, or an end that names no task, are skipped.
    static LoadedFlow loadDocument(const nlohmann::ordered_json& document);

    // The tasks of the document's "tasks" (absent or null: none), each read as loadDocument reads it.
    static std::vector<AnalyticsTask> readTasks(const nlohmann::ordered_json& document);

    // Each connector recorded in both tasks' connection lists; then every Join Table with two
    // or more inputs takes its primary input first and its secondary second, when its
    // configuration names both and both are connected.
    static void linkConnections(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connectors);

    // The field refresh after a load: Open Table fields reloaded, Import Data outputs restored,
    // held changes dropped, all fields re-derived, then the task variables. A failure of the
    // variables only prints; a failure of the reconcile passes to the caller.
    static void refreshFields(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connectors,
                              const FieldPropagationManager::OpenTableFieldLoader& openTableFieldLoader,
                              const FieldPropagationManager::ImportDataOutputRestorer& importDataRestorer = {});

    // What every road that reads a stored flow does with it before showing or running it (the
    // window's load, a batch run, a flow copied from another project): the output table names
    // brought up to date, then refreshFields. So the window, after a reopen, and an unattended
    // run of the same stored flow hold the same tasks. A failure of the reconcile passes to the
    // caller.
    static void settle(std::vector<AnalyticsTask>& tasks, const std::vector<TaskConnection>& connectors,
                       bool aclScript, const FieldPropagationManager::OpenTableFieldLoader& openTableFieldLoader);
};

}  // namespace fernhollow
