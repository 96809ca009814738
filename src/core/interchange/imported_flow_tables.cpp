/*
 * Rewrites the JSON of copied flows, and SQL text, so that table, script and task names point at
 * what an import created. The constructor records the names in use, reserve then picks free names
 * flow by flow, and retarget applies them to a parsed copy of one document. The three share
 * tables_, taken_ and renamedTasks_, so a retarget that runs before the reserves sees an
 * incomplete mapping. The helpers above the class parse task lists and replace names inside
 * variable references and wizard settings.
 */
#include "core/interchange/imported_flow_tables.h"

#include <regex>

#include <nlohmann/json.hpp>

#include "core/interchange/interchange_sql.h"
#include "core/models/analytics_task.h"
#include "core/models/analytics_task_model.h"
#include "core/models/flow_task_entry.h"
#include "core/models/set_variable_config.h"
#include "core/models/task_type.h"
#include "core/sql_executor/replaced_user_tables.h"
#include "core/sql_generators/sql_generator_registry.h"
#include "core/sql_utils/sql_table_renames.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

// Builds the key form of host_ and tables_. Each lookup in them has to go through it, or a name
// differing in case or outer spaces is missed.
std::string lower(const std::string& name) { return config_text::toLower(config_text::trim(name)); }

// The tasks of a document a run could load, in document order; none otherwise.
std::vector<AnalyticsTask> documentTasks(const Json& document) {
    // The result is all or nothing: one entry that fails to load empties the list. A non-empty
    // result therefore lines up with the document, tasks[i] coming from entries[i], which retarget
    // relies on.
    std::vector<AnalyticsTask> tasks;
    // A text that fails to parse arrives here as a discarded value, which is not an object, so it
    // yields no tasks.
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

// Count, Total and Statistics: a table named after the task, not scoped to the flow, from which
// their variables are read.
bool writesSharedVariableTable(const AnalyticsTask& task) {
    const TaskSqlGeneratorDescriptor& row = sqlGeneratorDescriptor(AnalyticsTaskModel::fromCanvasTask(task, {}).type);
    return row.writes == WrittenTableRule::taskName && row.handsOn != HandedOnTableRule::writtenTable;
}

// Puts a backslash before each regex metacharacter, so a task named "a.b" becomes "a\.b" and does
// not match "axb".
std::string regexEscaped(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// A text whose references to the variables of task `from` ({{vCount.Task007}},
// getvariable('vCount.Task007')) name task `to`.
std::string followVariableKey(const std::string& text, const std::string& from, const std::string& to) {
    // A plain search first, so that the regexes are built only for texts that mention the task at
    // all.
    if (config_text::toLower(text).find(lower(from)) == std::string::npos) return text;
    const std::string name = regexEscaped(from);
    // Both patterns capture what surrounds the task name, so the variable name and the spacing are
    // kept: with Task007 becoming Task003, "{{ vCount.Task007 }}" turns into "{{ vCount.Task003
    // }}".
    const std::regex placeholder(R"((\{\{\s*[A-Za-z_][A-Za-z0-9_]*\.))" + name + R"((\s*\}\}))", std::regex::icase);
    const std::regex call(R"((getvariable\s*\(\s*'[A-Za-z_][A-Za-z0-9_]*\.))" + name + R"(('\s*\)))",
                          std::regex::icase);
    // A dollar sign in the new name is doubled, since a replacement text would otherwise read it
    // as the start of a group reference.
    const std::string replacement = "$1" + std::regex_replace(to, std::regex(R"(\$)"), "$$$$") + "$2";
    return std::regex_replace(std::regex_replace(text, placeholder, replacement), call, replacement);
}

// The wizard settings' own table name, where the task keeps one.
constexpr const char* kWizardSettingKeys[] = {"excelImportJson", "restApiImportJson", "jsonImportJson",
                                              "googleSheetsImportJson", "odbcImportJson", "printReportJson"};

// These settings are JSON documents stored as strings inside the task entry, so each is parsed,
// altered and written back as a string. Keys that are absent, not strings or not JSON objects are
// skipped.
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
        // Settings that do not name the table keep their exact text.
        if (changed) *found = settings.dump();
    }
}

}  // namespace

// A copied table goes into tables_ and taken_ but not into host_. That difference lets retarget
// accept a task writing a copy while refusing one that writes a table held before the import.
ImportedFlowTables::ImportedFlowTables(const std::vector<std::string>& hostTables,
                                       const std::vector<std::pair<std::string, std::string>>& copiedTables)
    : taken_(hostTables) {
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

std::string ImportedFlowTables::retargetSql(const std::string& sql) const {
    std::map<std::string, std::string> renamed;
    for (const auto& [source, target] : tables_) {
        // Entries whose name is unchanged apart from case are left out, as they need no rewrite:
        // Sales copied as Sales_2 is passed on, Orders copied as Orders is not.
        if (lower(target) != source) renamed.emplace(source, target);
    }
    return renameSqlTables(sql, renamed);
}

void ImportedFlowTables::reserve(const std::string& flowJson, const std::string& flowName) {
    const Json document = Json::parse(flowJson, nullptr, false);
    const std::vector<AnalyticsTask> tasks = documentTasks(document);
    std::vector<std::string> taskNames;
    for (const AnalyticsTask& task : tasks) taskNames.push_back(config_text::trim(task.name));
    for (const AnalyticsTask& task : tasks) {
        const std::string name = config_text::trim(task.name);
        if (writesSharedVariableTable(task)) {
            // The project has no table of this name, so the task keeps its name.
            if (!host_.count(lower(name))) continue;
            // The flow's own task names count as used too, or the new name could collide with
            // another task of the same flow.
            std::vector<std::string> used = taken_;
            used.insert(used.end(), taskNames.begin(), taskNames.end());
            // Task007 becomes the next free Task<n>, so that its variables keep their form.
            std::string freeName;
            // With Task001, Task002 and Task007 in use, n = 3 gives Task003. Numbers are padded to
            // three digits, so 12 gives Task012 and 1000 stays Task1000. For a name of another
            // form the loop does not run and the conflict rule below picks the name.
            for (int n = 1; freeName.empty() && isFlowWorkingTableName(name); ++n) {
                const std::string digits = std::to_string(n);
                const std::string candidate = "Task" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
                if (interchange_sql::resolveNameConflict(candidate, used, true) == candidate) freeName = candidate;
            }
            if (freeName.empty()) freeName = interchange_sql::resolveNameConflict(name, used, true);
            taken_.push_back(freeName);
            taskNames.push_back(freeName);
            // Kept per flow and task id, not in tables_, because two flows may each have a Task007
            // and each gets a new name of its own.
            renamedTasks_[flowName][task.id] = {name, freeName};
            redirected_.push_back({ImportRename::Kind::flowTable, name, freeName, flowName});
            continue;
        }
        for (const std::string& table : userTablesWrittenBy(task)) {
            const std::string key = lower(table);
            // A table that was copied, or reserved for an earlier flow, already has its target, so
            // flows writing the same table share one. A table the project does not hold needs no
            // new name.
            if (tables_.count(key) || !host_.count(key)) continue;
            const std::string freeName = interchange_sql::resolveNameConflict(table, taken_, true);
            tables_[key] = freeName;
            taken_.push_back(freeName);
            redirected_.push_back({ImportRename::Kind::flowTable, table, freeName, flowName});
        }
    }
}

std::string ImportedFlowTables::retarget(const std::string& flowJson, const std::string& flowName) const {
    Json document = Json::parse(flowJson, nullptr, false);
    std::vector<AnalyticsTask> tasks = documentTasks(document);
    // A document without loadable tasks is returned as it came.
    if (tasks.empty()) return flowJson;
    Json& entries = document["tasks"];
    bool changed = false;
    // Renamed Count, Total and Statistics tasks first: every text of the flow may read their variables.
    const auto renamed = renamedTasks_.find(flowName);
    if (renamed != renamedTasks_.end()) {
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            const auto task = renamed->second.find(tasks[i].id);
            if (task == renamed->second.end()) continue;
            entries[i]["name"] = task->second.second;
            if (config_text::equalsIgnoreCase(config_text::trim(tasks[i].outputTableName), task->second.first))
                entries[i]["outputTableName"] = task->second.second;
        }
        // Covers every string directly in a task entry, including settings stored as JSON text.
        for (Json& entry : entries) {
            for (auto& [key, value] : entry.items()) {
                if (!value.is_string()) continue;
                std::string text = value.get<std::string>();
                for (const auto& [id, names] : renamed->second) text = followVariableKey(text, names.first, names.second);
                value = text;
            }
        }
        // The tasks are read again because the steps below compare and write back their fields;
        // stale ones would restore the old variable references.
        tasks = documentTasks(document);
        changed = true;
    }
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        AnalyticsTask& task = tasks[i];
        Json& entry = entries[i];
        // Updates the parsed task and the JSON together, so later steps see the new value, and
        // marks the document changed only on a real difference.
        const auto set = [&](const char* key, std::string& field, const std::string& value) {
            if (field == value) return;
            field = value;
            entry[key] = value;
            changed = true;
        };
        // This task's input and output name the same table, so both move together.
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
        // SQL the task runs names the copies too.
        set("filter", task.filter, retargetSql(task.filter));
        if (task.type == TaskTypeInfo::displayName(TaskType::setVariable)) {
            std::vector<SetVariableEntry> variables = parseSetVariableConfig(task.inputData);
            bool renamed = false;
            for (SetVariableEntry& variable : variables) {
                const std::string value = retargetSql(variable.value);
                renamed = renamed || value != variable.value;
                variable.value = value;
            }
            // Serialized again only when a value changed, so other configurations keep their
            // stored text.
            if (renamed) set("inputData", task.inputData, serializeSetVariableConfig(variables));
        }
        for (const std::string& table : userTablesWrittenBy(task)) {
            const std::string target = mapped(table);
            if (config_text::equalsIgnoreCase(target, table)) continue;
            set("outputTableName", task.outputTableName, target);
            // The wizard settings carry their own copy of the table name, which has to agree with
            // outputTableName.
            renameInSettings(entry, table, target);
        }
        // What a run of the rewritten task writes; a kind that cannot be pointed elsewhere fails the flow.
        for (const std::string& table : userTablesWrittenBy(FlowTaskEntry::fromJson(entry))) {
            // The entry is parsed afresh, so the check sees the rewritten settings as well. With
            // Report redirected to Report_2, host_ holds only Report and the task passes. A throw
            // discards just the local document.
            if (host_.count(lower(table))) {
                throw FernhollowException("its task " + task.name + " writes the project's own table \"" + table +
                                          "\", and cannot be made to write another one.");
            }
        }
    }
    // An untouched flow returns its original text, not a reformatted dump.
    return changed ? document.dump() : flowJson;
}

}  // namespace fernhollow
