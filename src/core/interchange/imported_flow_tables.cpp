#include "core/interchange/imported_flow_tables.h"

#include <nlohmann/json.hpp>

#include "core/interchange/interchange_sql.h"
#include "core/models/analytics_task.h"
#include "core/models/analytics_task_model.h"
#include "core/models/flow_task_entry.h"
#include "core/models/task_type.h"
#include "core/sql_executor/visual_flow_sql_runner.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/flow_task_table_names.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

std::string lower(const std::string& name) { return config_text::toLower(config_text::trim(name)); }

// Task001, or Task001_F<flow tag>: a flow's own working table, never one of the user's.
bool isWorkingTable(const std::string& name) {
    if (isFlowTaskTableName(name)) return true;
    const std::string text = lower(name);
    if (text.size() <= 4 || text.compare(0, 4, "task") != 0) return false;
    return text.find_first_not_of("0123456789", 4) == std::string::npos;
}

// The tasks of a document a run could load, in document order; none otherwise.
std::vector<AnalyticsTask> documentTasks(const Json& document) {
    std::vector<AnalyticsTask> tasks;
    if (!document.is_object()) return tasks;
    const auto entries = document.find("tasks");
    if (entries == document.end() || !entries->is_array()) return tasks;
    try {
        for (const Json& entry : *entries) tasks.push_back(FlowTaskEntry::fromJson(entry));
    } catch (const std::exception&) {
        return {};
    }
    return tasks;
}

// The user tables a task writes (an import's app-side and SQL rules can name two different tables;
// both count). Which flow it is in changes only the working tables' names.
std::vector<std::string> userTablesWritten(const AnalyticsTask& task) {
    const AnalyticsTaskModel model = AnalyticsTaskModel::fromCanvasTask(task, {});
    std::vector<std::string> names;
    for (const auto& name : {writtenTableName(model), VisualFlowSqlRunner::appSideImportTable(task)}) {
        if (name && !config_text::trim(*name).empty() && !isWorkingTable(*name)) names.push_back(config_text::trim(*name));
    }
    return names;
}

// The wizard settings' own table name, where the task keeps one.
constexpr const char* kWizardSettingKeys[] = {"excelImportJson", "restApiImportJson", "jsonImportJson",
                                              "googleSheetsImportJson", "odbcImportJson", "printReportJson"};

void renameInSettings(Json& entry, const std::string& from, const std::string& to) {
    for (const char* key : kWizardSettingKeys) {
        const auto found = entry.find(key);
        if (found == entry.end() || !found->is_string()) continue;
        Json settings = Json::parse(found->get<std::string>(), nullptr, false);
        if (!settings.is_object()) continue;
        bool changed = false;
        for (const char* tableKey : {"tableName", "outputTableName"}) {
            const auto table = settings.find(tableKey);
            if (table == settings.end() || !table->is_string()) continue;
            if (!config_text::equalsIgnoreCase(config_text::trim(table->get<std::string>()), from)) continue;
            *table = to;
            changed = true;
        }
        if (changed) *found = settings.dump();
    }
}

}  // namespace

ImportedFlowTables::ImportedFlowTables(const std::vector<std::string>& hostTables,
                                       const std::vector<std::pair<std::string, std::string>>& copiedTables,
                                       const std::map<std::string, std::string>& copiedScripts)
    : scripts_(copiedScripts), taken_(hostTables) {
    for (const auto& name : hostTables) host_.emplace(lower(name), name);
    for (const auto& [source, target] : copiedTables) {
        tables_[lower(source)] = target;
        taken_.push_back(target);
    }
}

std::string ImportedFlowTables::mapped(const std::string& table) const {
    const auto found = tables_.find(lower(table));
    return found == tables_.end() ? table : found->second;
}

void ImportedFlowTables::reserve(const std::string& flowJson, const std::string& flowName) {
    const Json document = Json::parse(flowJson, nullptr, false);
    for (const AnalyticsTask& task : documentTasks(document)) {
        for (const std::string& table : userTablesWritten(task)) {
            const std::string key = lower(table);
            if (tables_.count(key) || !host_.count(key)) continue;
            const std::string freeName = interchange_sql::resolveNameConflict(table, taken_, true);
            tables_[key] = freeName;
            taken_.push_back(freeName);
            redirected_.push_back({ImportRename::Kind::flowTable, table, freeName, flowName});
        }
    }
}

std::string ImportedFlowTables::retarget(const std::string& flowJson) const {
    Json document = Json::parse(flowJson, nullptr, false);
    std::vector<AnalyticsTask> tasks = documentTasks(document);
    if (tasks.empty()) return flowJson;
    Json& entries = document["tasks"];
    bool changed = false;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        AnalyticsTask& task = tasks[i];
        Json& entry = entries[i];
        const auto set = [&](const char* key, std::string& field, const std::string& value) {
            if (field == value) return;
            field = value;
            entry[key] = value;
            changed = true;
        };
        if (task.type == "Open Table") {
            const std::string table = mapped(config_text::trim(task.inputData));
            if (!config_text::equalsIgnoreCase(table, config_text::trim(task.inputData))) {
                set("inputData", task.inputData, table);
                set("outputTableName", task.outputTableName, table);
            }
            continue;
        }
        if (task.type == TaskTypeInfo::displayName(TaskType::doScript)) {
            const auto script = scripts_.find(config_text::trim(task.inputData));
            if (script != scripts_.end()) set("inputData", task.inputData, script->second);
            continue;
        }
        for (const std::string& table : userTablesWritten(task)) {
            const std::string target = mapped(table);
            if (config_text::equalsIgnoreCase(target, table)) continue;
            set("outputTableName", task.outputTableName, target);
            renameInSettings(entry, table, target);
        }
        // What a run of the rewritten task writes; a kind that cannot be pointed elsewhere fails the flow.
        for (const std::string& table : userTablesWritten(FlowTaskEntry::fromJson(entry))) {
            if (host_.count(lower(table))) {
                throw FernhollowException("its task " + task.name + " writes the project's own table \"" + table +
                                          "\", and cannot be made to write another one.");
            }
        }
    }
    return changed ? document.dump() : flowJson;
}

}  // namespace fernhollow
