#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/models/app_mode.h"

namespace fernhollow {

// The field and status steps that follow a save, in the order they run.
struct TaskSaveSteps {
    bool rules = false;           // recompute the task's output fields from its inputs and configuration
    bool fieldStatus = false;     // "Complete" / "Needs attention"
    bool settingsStatus = false;  // "Correct" / "Incorrect"
    bool propagate = false;       // carry the outputs downstream
    bool variables = false;       // recompute every task's propagated variables
};

// The flow an editor's result is stored into: the page's own lists, changed in place.
struct TaskEditingFlow {
    std::vector<AnalyticsTask>& tasks;
    std::vector<TaskConnection>& connections;
    AppMode mode = AppMode::NotSelected;
    std::optional<std::string> projectDatabasePath;
    std::optional<std::string> aclProjectPath;
};

// The named results an Import Data editor hands back beside its configuration text.
struct ImportDataSaveResults {
    std::optional<std::string> printReportJson, printOutputTableName;
    std::optional<std::string> excelImportJson, excelOutputTableName;
    std::optional<std::string> restApiImportJson, restApiOutputTableName;
    std::optional<std::string> jsonImportJson, jsonOutputTableName;
    std::optional<std::string> googleSheetsImportJson, googleSheetsOutputTableName;
    std::optional<std::string> odbcImportJson, odbcOutputTableName;
    std::optional<std::string> csvOutputTableName;
};

// What the page still has to do after an Open Table save.
struct OpenTableSaveOutcome {
    bool loadTableFields = false;      // no fields came with the save: the page loads them
    bool propagateAfterFrame = false;  // fields came with it: propagate once the page redrew
};

// Stores what an editor hands back into the canvas task and runs the steps that follow, so the
// task's outputs, its statuses and everything downstream follow its saved configuration. The
// only writer of a task's settings; works in place on the page's lists and holds nothing else.
// Every kind's settings and field status are recomputed after a save, whatever else its row
// runs, so a status never describes a configuration that is no longer stored.
class TaskSettingsSaver {
public:
    explicit TaskSettingsSaver(TaskEditingFlow flow) : flow_(flow) {}

    // The steps of a kind saved through saveConfig.
    static TaskSaveSteps stepsFor(const std::string& type);

    // The common form: name and configuration text, then the kind's steps.
    void saveConfig(AnalyticsTask& task, const std::string& name, const std::string& config);
    // Statistics and Total: the configuration and the (trimmed) filter.
    void saveConfigAndFilter(AnalyticsTask& task, const std::string& name, const std::string& config,
                             const std::string& filter);
    // Count keeps its whole setting in the filter.
    void saveFilter(AnalyticsTask& task, const std::string& name, const std::string& filter);
    // Benford Analysis keeps its name; "<field>|<digits>", no filter, the output table name given
    // or else the task's name.
    void saveBenford(AnalyticsTask& task, const std::string& field, int digitCount, const std::string& outputTableName);
    // An empty configuration leaves the task without output fields.
    void saveRunningTotals(AnalyticsTask& task, const std::string& name, const std::string& config);
    // Export to PNG keeps the task's name.
    void saveConfigKeepingName(AnalyticsTask& task, const std::string& config);
    OpenTableSaveOutcome saveOpenTable(AnalyticsTask& task, const std::string& name, const std::string& tableName,
                                       const FieldList& fields);
    void saveImportData(AnalyticsTask& task, const std::string& name, const std::string& config,
                        const FieldList& fields, const ImportDataSaveResults& results);
    // The print-report reader's save, stored at once while the editor stays open: its fields with
    // the types the reader gave them, at positions 1, 2, ... and of length 50.
    void savePrintReport(AnalyticsTask& task, const std::string& tableName, const FieldList& fields,
                         const std::string& reportJson);
    // Inputs follow the configuration's order; ids no task has are left out of the outputs.
    void saveAppend(AnalyticsTask& task, const std::string& name, const std::string& config);
    // Extract Data: filter and chosen fields; an empty output table name stands for the task's name.
    void saveExtractData(AnalyticsTask& task, const std::string& name, const std::string& filter,
                         const std::vector<std::string>& fields, const std::string& outputTableName);
    // Join Table: the inputs follow the primary and secondary ids of the configuration when both
    // are tasks of the flow (their field lists move with them); true when they changed places.
    bool saveJoinTable(AnalyticsTask& task, const std::string& name, const std::string& config);
    // Find and Replace: the inputs become the configuration's F and R ports, in that order, when
    // both are set; true when they changed.
    bool saveFindReplace(AnalyticsTask& task, const std::string& name, const std::string& config);
    // A configuration with its output table (Cleanse Fields); empty: the task's name.
    void saveWithOutputTable(AnalyticsTask& task, const std::string& name, const std::string& config,
                             const std::string& outputTableName);
    // The generic dialog: the four texts as they were, the name as edited; no step but the statuses.
    void saveGeneric(AnalyticsTask& task, const std::string& name);

    // An Import Data task's output table name derived from a file configuration and its task name.
    static std::string importOutputTableNameFromConfig(const std::string& config, const std::string& taskName);

private:
    void runSteps(AnalyticsTask& task, TaskSaveSteps steps);
    void runStatuses(AnalyticsTask& task);
    bool reorderInputs(AnalyticsTask& task, const std::string& first, const std::string& second);
    const AnalyticsTask* findTask(const std::string& id) const;

    TaskEditingFlow flow_;
};

// The union of the input tasks' output fields, in input order, each name once (first wins),
// "Ignore" fields left out, types normalised. Ids no task has are skipped.
FieldList unionOfInputTaskFields(const std::vector<std::string>& inputIds, const std::vector<AnalyticsTask>& tasks);

}  // namespace fernhollow
