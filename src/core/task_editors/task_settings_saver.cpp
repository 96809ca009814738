/*
 * Writes an editor's result into a task, then runs the follow-up steps that bring its outputs,
 * statuses and connected tasks in line with it. The save methods store their values before running
 * steps, because the steps get only the task and the flow and read the new settings from there.
 * Saves that go through stepsFor take their steps from one table; imports, Append and Open Table
 * choose theirs in the method, since their output fields come from the caller or are built here.
 * The task and connection lists are references to the caller's own, so changes show there at once.
 */
#include "core/task_editors/task_settings_saver.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/acl/acl_field_category.h"
#include "core/field_propagation/field_propagation_manager.h"
#include "core/models/benford_analysis_definitions.h"
#include "core/models/find_replace_config.h"
#include "core/utils/config_text.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_generators/print_report_json_payload.h"

namespace fernhollow {

namespace {

using config_text::split;
using config_text::startsWith;
using config_text::trim;

// Configuration texts that name a kind of import rather than a file. When saveImportData gets one
// without new wizard results, it leaves the five stored payloads other than the print report's in
// place.
const std::set<std::string>& importCodes() {
    static const std::set<std::string> codes = {"PRINT_REPORT", "EXCEL", "REST_API", "JSON", "GOOGLE_SHEETS", "ODBC"};
    return codes;
}

// The kinds saved through saveConfig and the steps their save runs. Settings and field status
// are added to every row by stepsFor.
const std::map<std::string, TaskSaveSteps>& stepTable() {
    //                                         rules  field  settings propagate variables
    static const std::map<std::string, TaskSaveSteps> table = {
        {"Extract Data", {true, true, true, true, false}},
        {"Cleanse Fields", {true, true, true, true, false}},
        {"Sort Data", {true, true, true, true, false}},
        {"Find and Replace", {true, true, true, true, false}},
        {"Join Table", {true, true, true, true, false}},
        {"Summarize", {true, false, false, true, false}},
        {"Export to Excel", {true, true, true, true, true}},
        {"Export to PNG", {false, true, true, false, false}},
        {"Visualization", {true, true, true, false, false}},
        {"Duplicates", {true, false, false, true, false}},
        {"Crosstab", {true, false, false, true, false}},
        {"Unpivot", {true, false, false, true, false}},
        {"Unique", {true, false, false, true, false}},
        {"Text to Columns", {true, false, false, true, false}},
        {"Define Field", {true, true, true, true, false}},
        {"Comments", {false, false, false, true, false}},
        {"Do SCRIPT", {false, false, false, true, false}},
        {"Sample", {false, false, false, true, false}},
        {"Set Variable", {true, true, true, true, true}},
        {"Sequence", {false, false, false, false, false}},
        {"Export to Delimited", {false, false, false, false, false}},
        {"Flatten File", {true, true, true, true, false}},
        {"Statistics", {true, true, true, true, true}},
        {"Total", {true, true, true, true, true}},
        {"Count", {true, true, true, true, true}},
        {"Benford Analysis", {true, true, true, true, true}},
        {"Running Totals", {true, false, false, true, false}},
    };
    return table;
}

// Last path component without its extension; both separators read.
std::string fileStem(const std::string& path) {
    const std::string slashed = gentext::forwardSlashes(path);
    const auto slash = slashed.find_last_of('/');
    std::string name = slash == std::string::npos ? slashed : slashed.substr(slash + 1);
    // Only the last extension goes: "in/sales.2024.csv" gives "sales.2024". A name that merely
    // starts with a dot, such as ".csv", stays whole.
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

// Resets the import payloads except the one keep points to, so settings of an earlier import kind
// don't linger beside the new ones.
void clearImportJsonExcept(AnalyticsTask& task, std::optional<std::string> AnalyticsTask::*keep) {
    for (auto member : {&AnalyticsTask::printReportJson, &AnalyticsTask::excelImportJson,
                        &AnalyticsTask::restApiImportJson, &AnalyticsTask::jsonImportJson,
                        &AnalyticsTask::googleSheetsImportJson, &AnalyticsTask::odbcImportJson}) {
        if (member != keep) task.*member = std::nullopt;
    }
}

bool presentAndNotBlank(const std::optional<std::string>& text) {
    return text && !config_text::isBlank(*text);
}

}  // namespace

FieldList unionOfInputTaskFields(const std::vector<std::string>& inputIds, const std::vector<AnalyticsTask>& tasks) {
    FieldList fields;
    std::set<std::string> seen;
    for (const std::string& id : inputIds) {
        const AnalyticsTask* input = nullptr;
        for (const AnalyticsTask& candidate : tasks) {
            if (candidate.id == id) {
                input = &candidate;
                break;
            }
        }
        if (!input) continue;
        for (const AclField& field : input->getOutputFields()) {
            // The name alone decides, even when the types differ: inputs with ID, Amount and ID,
            // Date give ID, Amount, Date, with ID taken from the first input.
            if (!seen.insert(field.name).second) continue;
            // Start positions are passed on from the source task, not renumbered across the
            // inputs.
            fields.emplace_back(field.name, normalizeAclFieldCategory(field.type), field.startPosition, field.length,
                                field.decimals);
        }
    }
    return fields;
}

// An unlisted type starts with every step off and so runs only the two statuses. Summarize, whose
// row has both statuses off, ends up with rules, both statuses and propagation.
TaskSaveSteps TaskSettingsSaver::stepsFor(const std::string& type) {
    TaskSaveSteps steps;
    if (auto row = stepTable().find(type); row != stepTable().end()) steps = row->second;
    steps.fieldStatus = true;
    steps.settingsStatus = true;
    return steps;
}

// The statuses alone, for saves that either leave the outputs as they are or set them without the
// rules step.
void TaskSettingsSaver::runStatuses(AnalyticsTask& task) {
    FieldPropagationManager::updateTaskFieldPropagationStatus(task, flow_.tasks);
    task.updateSettingsStatus();
}

// The order matters: the rules rewrite the output fields first, so the statuses and the connected
// tasks are worked out from the new ones. Variables come last and cover the whole flow, after the
// fields have moved downstream.
void TaskSettingsSaver::runSteps(AnalyticsTask& task, TaskSaveSteps steps) {
    if (steps.rules) FieldPropagationManager::applyFieldPropagationRules(task);
    if (steps.fieldStatus) FieldPropagationManager::updateTaskFieldPropagationStatus(task, flow_.tasks);
    if (steps.settingsStatus) task.updateSettingsStatus();
    if (steps.propagate) {
        FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(task, flow_.tasks,
                                                                                    flow_.connections);
    }
    if (steps.variables) {
        FieldPropagationManager::refreshTaskScalarVariables(flow_.tasks, flow_.connections,
                                                            flow_.mode == AppMode::ACL_Analytics);
    }
}

// Returns null for an unknown id. The pointer reaches into flow_.tasks, so it must not be kept
// while tasks are added or removed.
const AnalyticsTask* TaskSettingsSaver::findTask(const std::string& id) const {
    for (const AnalyticsTask& task : flow_.tasks) {
        if (task.id == id) return &task;
    }
    return nullptr;
}

void TaskSettingsSaver::saveConfig(AnalyticsTask& task, const std::string& name, const std::string& config) {
    task.name = name;
    task.inputData = config;
    runSteps(task, stepsFor(task.type));
}

// Nothing is trimmed here, so the caller has to pass the filter already trimmed.
void TaskSettingsSaver::saveConfigAndFilter(AnalyticsTask& task, const std::string& name, const std::string& config,
                                            const std::string& filter) {
    task.name = name;
    task.inputData = config;
    task.filter = filter;
    runSteps(task, stepsFor(task.type));
}

// inputData is left as it was.
void TaskSettingsSaver::saveFilter(AnalyticsTask& task, const std::string& name, const std::string& filter) {
    task.name = name;
    task.filter = filter;
    runSteps(task, stepsFor(task.type));
}

void TaskSettingsSaver::saveBenford(AnalyticsTask& task, const std::string& field, int digitCount,
                                    const std::string& outputTableName) {
    task.inputData = encodeBenfordInputData(field, digitCount);
    task.filter.clear();
    // This save takes no new name, so the fallback is the name the task already has.
    task.outputTableName = outputTableName.empty() ? task.name : outputTableName;
    runSteps(task, stepsFor(task.type));
}

void TaskSettingsSaver::saveRunningTotals(AnalyticsTask& task, const std::string& name, const std::string& config) {
    task.name = name;
    task.inputData = config;
    TaskSaveSteps steps = stepsFor(task.type);
    if (config.empty()) {
        // Nothing to total: the task offers no fields until it is configured.
        task.setOutputFields({});
        // The rules step would recompute the list that was just emptied. Propagation stays on, so
        // connected tasks learn that the fields are gone.
        steps.rules = false;
    }
    runSteps(task, steps);
}

void TaskSettingsSaver::saveConfigKeepingName(AnalyticsTask& task, const std::string& config) {
    task.inputData = config;
    runSteps(task, stepsFor(task.type));
}

void TaskSettingsSaver::saveExtractData(AnalyticsTask& task, const std::string& name, const std::string& filter,
                                        const std::vector<std::string>& fields, const std::string& outputTableName) {
    task.name = name;
    task.filter = filter;
    // The caller's order is kept: ID and Amount are stored as "ID,Amount".
    task.inputData = config_text::join(fields, ",");
    task.outputTableName = outputTableName.empty() ? name : outputTableName;
    runSteps(task, stepsFor(task.type));
}

void TaskSettingsSaver::saveWithOutputTable(AnalyticsTask& task, const std::string& name, const std::string& config,
                                            const std::string& outputTableName) {
    task.name = name;
    task.inputData = config;
    // The fallback is the new name, so renaming a task without giving a table name renames its
    // output table too.
    task.outputTableName = outputTableName.empty() ? name : outputTableName;
    runSteps(task, stepsFor(task.type));
}

bool TaskSettingsSaver::saveJoinTable(AnalyticsTask& task, const std::string& name, const std::string& config) {
    task.name = name;
    task.inputData = config;
    bool reordered = false;
    const auto parts = split(config, '|');
    // The ids are the fourth and fifth parts: "a|b|c|T2|T1" puts T2 first and T1 second. The
    // inputs are reordered before the steps run, so the output rules work on the new order. If
    // either id is unknown, the inputs stay as they are.
    if (parts.size() >= 5 && findTask(parts[3]) && findTask(parts[4])) {
        reordered = reorderInputs(task, parts[3], parts[4]);
    }
    runSteps(task, stepsFor(task.type));
    return reordered;
}

bool TaskSettingsSaver::saveFindReplace(AnalyticsTask& task, const std::string& name, const std::string& config) {
    task.name = name;
    task.inputData = config;
    const FindReplaceConfig parsed = FindReplaceConfig::parse(config);
    bool reordered = false;
    // Being set is enough here, while the join save also requires both ids to belong to tasks of
    // the flow.
    if (!parsed.findTaskId.empty() && !parsed.replaceTaskId.empty()) {
        reordered = reorderInputs(task, parsed.findTaskId, parsed.replaceTaskId);
    }
    runSteps(task, stepsFor(task.type));
    return reordered;
}

// Makes the two ids the task's only inputs, in that order, and moves each stored field list along
// with its input. Returns false without touching anything when the order already matches.
bool TaskSettingsSaver::reorderInputs(AnalyticsTask& task, const std::string& first, const std::string& second) {
    const std::vector<std::string> ports = {first, second};
    if (task.inputConnections == ports) return false;
    const std::vector<std::string> oldInputs = task.inputConnections;
    const std::vector<FieldList> oldLists = task.inputFieldLists;
    task.inputConnections = ports;
    // With fewer than two lists there is nothing to pair up, so they stay as they are.
    if (oldLists.size() >= 2) {
        std::vector<FieldList> lists;
        for (const std::string& id : ports) {
            const auto at = std::find(oldInputs.begin(), oldInputs.end(), id);
            const auto index = static_cast<std::size_t>(at - oldInputs.begin());
            // Inputs A, B with lists LA, LB and ports B, A look up positions 1 and 0 and give LB,
            // LA. An id that was not connected before, or had no list, gets an empty one, so both
            // ports keep a list at their own position.
            lists.push_back(at != oldInputs.end() && index < oldLists.size() ? oldLists[index] : FieldList{});
        }
        task.inputFieldLists = std::move(lists);
    }
    return true;
}

void TaskSettingsSaver::saveGeneric(AnalyticsTask& task, const std::string& name) {
    task.name = name;
    runStatuses(task);
}

OpenTableSaveOutcome TaskSettingsSaver::saveOpenTable(AnalyticsTask& task, const std::string& name,
                                                      const std::string& tableName, const FieldList& fields) {
    OpenTableSaveOutcome outcome;
    task.name = name;
    // Has to come before inputData is overwritten, as it compares the old table with the new one.
    // Fields of another table are dropped; saving the same table again without fields keeps those
    // already there.
    if (task.inputData != tableName) task.clearOutputFields();
    task.inputData = tableName;
    task.outputTableName = tableName;
    if (!fields.empty()) {
        task.outputFieldList = fields;
        outcome.propagateAfterFrame = true;
    } else {
        // Loading is asked for only when the current mode has its own project path set. Otherwise
        // both flags stay false and the page has nothing further to do.
        const bool ownProject = flow_.mode == AppMode::Fernhollow && flow_.projectDatabasePath &&
                                !flow_.projectDatabasePath->empty();
        const bool aclProject =
            flow_.mode == AppMode::ACL_Analytics && flow_.aclProjectPath && !flow_.aclProjectPath->empty();
        outcome.loadTableFields = ownProject || aclProject;
    }
    runStatuses(task);
    return outcome;
}

// "CSV|in/sales.csv|x" and "PARQUET|in/sales.parquet" both give "sales", and text without any '|'
// is read as a path. Other text containing '|' has no path to use, so the name is made from the
// task's name.
std::string TaskSettingsSaver::importOutputTableNameFromConfig(const std::string& config,
                                                               const std::string& taskName) {
    std::string path;
    if (startsWith(config, "CSV|")) {
        const std::string rest = config.substr(4);
        // If no '|' follows the path, find returns npos and substr takes the whole rest.
        path = rest.substr(0, rest.find('|'));
    } else if (startsWith(config, "PARQUET|")) {
        path = config.substr(8);
    } else if (config.find('|') == std::string::npos) {
        path = config;
    }
    if (!path.empty()) {
        const std::string stem = fileStem(path);
        if (!stem.empty()) return stem;
    }
    return gentext::autoTaskTableName(taskName);
}

// Takes the first route that fits: a print report, then a wizard result, then the plain
// configuration text. The first two store their own code in inputData and don't use config.
void TaskSettingsSaver::saveImportData(AnalyticsTask& task, const std::string& name, const std::string& config,
                                       const FieldList& fields, const ImportDataSaveResults& results) {
    task.name = name;
    if (presentAndNotBlank(results.printReportJson)) {
        task.inputData = "PRINT_REPORT";
        task.printReportJson = results.printReportJson;
        clearImportJsonExcept(task, &AnalyticsTask::printReportJson);
        const std::string given = trim(results.printOutputTableName.value_or(""));
        // A typed name wins; otherwise the current table name, the report and the new task name
        // are handed over to settle it.
        task.outputTableName =
            given.empty() ? resolvePrintReportOutputTableName(task.outputTableName, *results.printReportJson, name) : given;
        // Without fields the stored outputs stay and nothing is sent downstream, whereas the
        // wizard route below assigns even an empty list.
        if (!fields.empty()) {
            task.outputFieldList = fields;
            FieldPropagationManager::updateTaskFieldPropagationStatus(task, flow_.tasks);
            FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(task, flow_.tasks,
                                                                                        flow_.connections);
        }
        runStatuses(task);
        return;
    }

    // Ties a wizard's code to its result, its table name and the task member that stores it, so
    // one loop serves them all. A new kind needs a row here, an entry in importCodes and its
    // member in clearImportJsonExcept.
    struct WizardKind {
        const char* code;
        const std::optional<std::string> ImportDataSaveResults::*json;
        const std::optional<std::string> ImportDataSaveResults::*tableName;
        std::optional<std::string> AnalyticsTask::*field;
    };
    static const WizardKind kinds[] = {
        {"EXCEL", &ImportDataSaveResults::excelImportJson, &ImportDataSaveResults::excelOutputTableName,
         &AnalyticsTask::excelImportJson},
        {"REST_API", &ImportDataSaveResults::restApiImportJson, &ImportDataSaveResults::restApiOutputTableName,
         &AnalyticsTask::restApiImportJson},
        {"JSON", &ImportDataSaveResults::jsonImportJson, &ImportDataSaveResults::jsonOutputTableName,
         &AnalyticsTask::jsonImportJson},
        {"GOOGLE_SHEETS", &ImportDataSaveResults::googleSheetsImportJson,
         &ImportDataSaveResults::googleSheetsOutputTableName, &AnalyticsTask::googleSheetsImportJson},
        {"ODBC", &ImportDataSaveResults::odbcImportJson, &ImportDataSaveResults::odbcOutputTableName,
         &AnalyticsTask::odbcImportJson},
    };
    for (const WizardKind& kind : kinds) {
        // Presence decides, not content. The loop returns after the first match, so the row order
        // settles which result counts if several are set.
        if (!(results.*kind.json)) continue;
        task.inputData = kind.code;
        task.*kind.field = results.*kind.json;
        clearImportJsonExcept(task, kind.field);
        // An absent or empty name keeps the table name the task already has.
        if (const auto& table = results.*kind.tableName; table && !table->empty()) task.outputTableName = *table;
        task.outputFieldList = fields;
        // Rules are off because the fields come from the wizard; recomputing them could replace
        // what was just stored.
        runSteps(task, {false, true, true, true, false});
        return;
    }

    // Must be taken before inputData is overwritten; it decides both whether old fields are
    // dropped and whether a table name is derived again.
    const bool changed = task.inputData != config;
    if (changed) task.clearOutputFields();
    task.inputData = config;
    if (config != "PRINT_REPORT") task.printReportJson = std::nullopt;
    // A file configuration ends with no import payload at all: the line above drops the print
    // report and this one the rest. A kind's code keeps its payload, so saving again without
    // reopening the wizard loses nothing.
    if (!importCodes().count(config)) clearImportJsonExcept(task, &AnalyticsTask::printReportJson);
    const std::string csvTable = trim(results.csvOutputTableName.value_or(""));
    if (!csvTable.empty()) {
        task.outputTableName = csvTable;
    } else if (changed && config != "EXCEL") {
        task.outputTableName = importOutputTableNameFromConfig(config, name);
    }
    if (!fields.empty()) {
        task.outputFieldList = fields;
        runSteps(task, {false, true, true, true, false});
    } else {
        runStatuses(task);
    }
}

void TaskSettingsSaver::savePrintReport(AnalyticsTask& task, const std::string& tableName,
                                        const FieldList& fields, const std::string& reportJson) {
    // A blank name keeps the current output table; the task's own name is not touched either.
    if (const std::string trimmed = trim(tableName); !trimmed.empty()) task.outputTableName = trimmed;
    task.inputData = "PRINT_REPORT";
    task.printReportJson = reportJson;
    clearImportJsonExcept(task, &AnalyticsTask::printReportJson);
    // The loop below appends, so fields from an earlier save must go first.
    task.clearOutputFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        AclField field = fields[i];
        // The position is the field's place in the list, not a running offset: the second field is
        // at 2, not 51, although each length is 50.
        field.startPosition = static_cast<int>(i) + 1;
        field.length = 50;
        task.outputFieldList.push_back(std::move(field));
    }
    runSteps(task, {false, true, true, true, false});
}

void TaskSettingsSaver::saveAppend(AnalyticsTask& task, const std::string& name, const std::string& config) {
    task.name = name;
    task.inputData = config;
    const std::vector<std::string> parts = split(config, '|');
    // "T1,T2|SOURCETABLE" makes T1 and T2 the inputs; an empty first part keeps the present
    // connections. This comes before the union, which reads the inputs from the task.
    if (!parts[0].empty()) task.inputConnections = split(parts[0], ',');
    FieldList fields = unionOfInputTaskFields(task.inputConnections, flow_.tasks);
    if (parts.size() >= 2 && parts[1] == "SOURCETABLE") {
        // An input may already carry a SOURCETABLE field, for example from an earlier Append, and
        // a second one would break the rule that each name occurs once. The added field goes last.
        bool present = false;
        for (const AclField& field : fields) present = present || field.name == "SOURCETABLE";
        if (!present) fields.emplace_back("SOURCETABLE", normalizeAclFieldCategory("String"), 0, 50);
    }
    task.outputFieldList = std::move(fields);
    // No rules step runs, as the outputs were built above; the statuses and the connected tasks
    // then work from that list.
    runStatuses(task);
    FieldPropagationManager::propagateFieldsToConnectedTasksRespectingModifiers(task, flow_.tasks, flow_.connections);
}

}  // namespace fernhollow
