#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/models/point.h"
#include "core/models/task_type.h"
#include "core/models/unset_task_settings.h"
#include "core/records/acl_field.h"
#include "core/records/task_scalar_variable.h"

namespace fernhollow {

using FieldList = std::vector<AclField>;
// Field lists keyed by the id of the upstream task they came from.
using FieldListsByTask = std::map<std::string, FieldList>;

inline constexpr const char* kStatusCorrect = "Correct";
inline constexpr const char* kStatusIncorrect = "Incorrect";
inline constexpr const char* kStatusComplete = "Complete";
inline constexpr const char* kStatusNeedsAttention = "Needs attention";

// One box on the flow canvas. A mutable record: the canvas, the editors, field propagation and
// the runners change its fields and lists in place.
class AnalyticsTask {
public:
    AnalyticsTask(std::string id, std::string type, std::string icon, ArgbColor color,
                  std::string name, Point position);

    std::string id;
    std::string type;  // display name of the kind, the persisted form
    std::string icon;
    ArgbColor color = 0;
    std::string name;
    std::string inputData;
    std::string filter;
    std::string exportFilename;
    Point position;
    std::vector<std::string> inputConnections;
    std::vector<std::string> outputConnections;
    std::optional<FieldListsByTask> inputFields;
    std::string outputTableName;
    std::optional<std::string> printReportJson;
    std::optional<std::string> excelImportJson;
    std::optional<std::string> restApiImportJson;
    std::optional<std::string> jsonImportJson;
    std::optional<std::string> googleSheetsImportJson;
    std::optional<std::string> odbcImportJson;
    std::optional<UnsetTaskSettings> unsetSettings;
    std::vector<FieldList> inputFieldLists;
    FieldList outputFieldList;
    FieldListsByTask pendingIncomingFields;
    std::vector<TaskScalarVariable> scalarVariables;
    std::string fieldPropagationStatus = kStatusNeedsAttention;
    std::string settingsStatus = kStatusIncorrect;
    TaskStatus status = TaskStatus::notProcessed;
    // A loaded flow's task that is not run but whose table or file of an earlier run is still
    // there, made before its settings or inputs last changed. Worked out on loading, never stored.
    bool staleRun = false;
    // A loaded flow's task whose last run stands but whose table held only for that session (a
    // task's variables): not done now, its output has to be made again. Worked out on loading.
    bool outputNotKept = false;
    // The message that stopped the last run at this task; empty when it did not fail. Never stored:
    // the command log keeps it.
    std::string runError;
    // What the last run of an import could not convert (columns and counts); empty: nothing lost.
    // A warning, not a failure: the task still completes.
    std::string conversionWarning;
    // The columns of its source a CSV, Excel or Google Sheets import's last completed run read past,
    // not being among the task's fields ("New columns in ..."): kept through a run it stops, so
    // that a column it read past is never taken for a field renamed. Stored only when there are some.
    std::vector<std::string> columnsReadPast;
    std::optional<long long> inputRecordCount;
    std::optional<long long> outputRecordCount;
    bool isDisabled = false;

    // The first input list itself; a shared empty list when there is none (nothing is stored).
    const FieldList& getPrimaryInputFields() const;
    // Replaces the first input list, or makes it the first when there are none.
    void setPrimaryInputFields(FieldList fields);
    void addInputFieldList(FieldList fields);
    void clearInputFieldLists();
    bool hasInputFields() const;
    bool hasOutputFields() const;
    // The output fields without those typed exactly "Ignore": what flow documents store and
    // downstream tasks see.
    FieldList getOutputFields() const;
    void setOutputFields(FieldList fields);
    void clearOutputFields();

    // Whether one more input connection fits the kind's style (unknown kinds: Open Table's).
    bool canAcceptInput() const;

    // "Correct" / "Incorrect" and "Complete" / "Needs attention", from the task alone.
    std::string determineSettingsStatus() const;
    std::string determineFieldPropagationStatus() const;
    void updateSettingsStatus() { settingsStatus = determineSettingsStatus(); }
    void updateFieldPropagationStatus() { fieldPropagationStatus = determineFieldPropagationStatus(); }

    // The configuration map: the four plain settings plus the keys decoded from inputData.
    nlohmann::ordered_json getTaskConfiguration() const;
};

// One connector (arrow) on the canvas, drawn in its source task's colour.
class TaskConnection {
public:
    TaskConnection(std::string sourceTaskId, std::string targetTaskId, ArgbColor color);

    std::string sourceTaskId;
    std::string targetTaskId;
    ArgbColor color = 0;
};

// Snaps a coordinate to the canvas grid: (x + 10) / 40 truncated toward zero, times 40.
// The grid step is 40 despite the name.
int roundToNearest20(double x);

// The colour made fully opaque.
inline ArgbColor opaque(ArgbColor color) {
    return color | 0xFF000000u;
}

}  // namespace fernhollow
