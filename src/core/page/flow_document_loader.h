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

// Builds canvas tasks and connectors from flow documents: the stored ones (project database,
// ACL project, the checked flows of the assistant and converted workflows) and flow files.
class FlowDocumentLoader {
public:
    FlowDocumentLoader() = delete;

    // A decoded document. Throws JsonTypeError when a task lacks "id", "type", "name" or
    // "position", when a value has the wrong kind, or when "taskCounter" is not an integer.
    // Connectors with a missing end, or an end that names no task, are skipped.
    static LoadedFlow loadDocument(const nlohmann::ordered_json& document);

    // A flow file from disk, checked as a flow from outside (WorkflowImportValidator, keeping what a
    // saved flow holds): "Workflow file does not exist: <path>", every read or decode failure and
    // the check's errors come back as "Error loading workflow from <path>: <error>". Repeated
    // connectors and connectors that would close a cycle are dropped with a warning, the counter
    // is the checked one, connectors are blue and the live data view is not read; connectors are
    // linked into both tasks' connection lists, as after a document load.
    static LoadedFlow loadFile(const std::string& path);
    // The flow name of a file without "workflowName": its last path part without ".qxj".
    static std::string flowNameFromPath(const std::string& path);
    // The ACL project name of a project path: its last part without the extension.
    static std::string aclProjectNameFromPath(const std::string& path);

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

    static constexpr ArgbColor kFileConnectorColor = 0xFF2196F3;
};

}  // namespace fernhollow
