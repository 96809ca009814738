/*
 * Builds a copy of a canvas task and wires it into the flow, in two steps. First duplicateTask
 * makes a detached copy with a new id, name and position, using the names the caller collected
 * with namesInUse; then applyDuplicate appends it and links it to the original's inputs. Charts
 * take a path of their own, because their name and id are also stored inside the JSON in inputData
 * and must be rewritten there. Nothing in the flow changes until the second step.
 */
#include "core/page/task_duplicator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "core/duckdb/sql_logger.h"
#include "core/field_propagation/field_propagation_status.h"
#include "core/sql_utils/generator_text.h"

namespace fernhollow {
namespace {

using Json = nlohmann::ordered_json;

constexpr double kTileWidth = 156;
constexpr double kTileHeight = 160;
constexpr double kTileTopOffset = 20;

// Nearest origin + 40k, halves going away from zero.
double snapToGrid(double value, double origin) {
    const double steps = (value - origin) / 40.0;
    return origin + 40.0 * std::round(steps);
}

// True for "Task" followed by digits alone, so "Task12" matches, but "Task", "Task 12" and
// "task12" do not. The lambda takes unsigned char because std::isdigit is undefined for negative
// values, which bytes of non-ASCII names can give.
bool isGeneratedTaskName(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "Task") != 0) return false;
    return std::all_of(name.begin() + 4, name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Blank text, text that doesn't parse and JSON that is not an object all give nullopt, so callers
// need no error handling. The ordered JSON type keeps the keys in their original order when the
// configuration is written back.
std::optional<Json> visualizationConfig(const std::string& inputData) {
    if (gentext::trim(inputData).empty()) return std::nullopt;
    try {
        Json config = Json::parse(inputData);
        if (config.is_object()) return config;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Rebuilds each field through its JSON form, so the copy holds just what toJson writes and
// fromJson reads back. A new field property has to be added to both to survive duplication.
FieldList copied(const FieldList& fields) {
    FieldList copy;
    copy.reserve(fields.size());
    for (const auto& field : fields) copy.push_back(AclField::fromJson(field.toJson()));
    return copy;
}

// The keys are kept as they are: the lists stay filed under the same task ids as in the original.
FieldListsByTask copied(const FieldListsByTask& lists) {
    FieldListsByTask copy;
    for (const auto& [id, fields] : lists) copy.emplace(id, copied(fields));
    return copy;
}

}  // namespace

std::string nextQxjVersionedDuplicateName(const std::string& name, const std::vector<std::string>& existingNames) {
    std::set<std::string> taken;
    for (const auto& existing : existingNames) {
        const std::string trimmed = gentext::trim(existing);
        if (!trimmed.empty()) taken.insert(trimmed);
    }
    std::string base = gentext::trim(name);
    // A trailing " v<digits>" (either case) goes.
    std::size_t digits = base.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(base[digits - 1]))) --digits;
    // The digits >= 2 test comes before base[digits - 2] is read, so the index can't wrap. "Sales
    // v3" becomes "Sales", while "Salesv3" and a bare "v3" keep their text and would become
    // "Salesv3 v2" and "v3 v2".
    if (digits < base.size() && digits >= 2 && (base[digits - 1] == 'v' || base[digits - 1] == 'V') &&
        base[digits - 2] == ' ') {
        base = gentext::trim(base.substr(0, digits - 2));
    }
    if (base.empty()) base = "Untitled";
    // Counting starts at 2 whatever number was removed, so gaps are filled: "Sales v3" gives
    // "Sales v2" if that is free, and "Sales v4" if v2 and v3 are both taken. The comparison is
    // case-sensitive.
    for (int n = 2; n <= 9999; ++n) {
        const std::string candidate = base + " v" + std::to_string(n);
        if (!taken.count(candidate)) return candidate;
    }
    return base + " v10000";
}

std::optional<std::string> TaskDuplicator::visualizationName(const std::string& inputData) {
    const auto config = visualizationConfig(inputData);
    if (!config) return std::nullopt;
    // The first key holding a string wins, even an empty string; a value of another type is passed
    // over. An empty result therefore means a readable configuration without a name, and nullopt
    // an unreadable one.
    for (const char* key : {"visualizationName", "name"}) {
        auto it = config->find(key);
        if (it != config->end() && it->is_string()) return it->get<std::string>();
    }
    return std::string();
}

std::vector<std::string> TaskDuplicator::namesInUse(const std::vector<AnalyticsTask>& tasks) {
    std::vector<std::string> names;
    for (const auto& task : tasks) {
        const std::string name = gentext::trim(task.name);
        if (!name.empty()) names.push_back(name);
        if (task.type == "Visualization") {
            const std::string chart = gentext::trim(visualizationName(task.inputData).value_or(""));
            if (!chart.empty()) names.push_back(chart);
        }
    }
    return names;
}

std::string TaskDuplicator::resolveVisualizationDuplicateName(const std::vector<std::string>& namesInUse,
                                                              const std::string& generatedName,
                                                              const std::string& visualizationName) {
    const std::string name = gentext::trim(visualizationName);
    // A chart with no name, or still with an automatic one such as "Task7", takes the next task
    // name instead of becoming "Task7 v2".
    if (name.empty() || isGeneratedTaskName(name)) return generatedName;
    return nextQxjVersionedDuplicateName(name, namesInUse);
}

Point TaskDuplicator::duplicatePosition(Point original, WorkspaceSize workspace) {
    // The snap can change the step of 40: from x = 100, 140 lies 3.05 steps from 18 and lands on
    // 138; from y = 100, 140 lies 2.65 steps from 34 and lands on 154.
    double x = snapToGrid(original.x + 40, 18);
    double y = snapToGrid(original.y + 40, 34);
    // The inner std::max keeps the upper bound from falling below the lower one in a workspace
    // smaller than the tile, which std::clamp requires. Clamping comes last, so a copy at the edge
    // can be off the grid: a width of 500 limits x to 344.
    x = std::clamp(x, 0.0, std::max(0.0, workspace.width - kTileWidth));
    y = std::clamp(y, kTileTopOffset, std::max(kTileTopOffset, workspace.height - kTileHeight + kTileTopOffset));
    return Point{x, y};
}

AnalyticsTask TaskDuplicator::duplicateTask(const std::vector<std::string>& namesInUse, const NameGenerator& nextName,
                                            const AnalyticsTask& task, WorkspaceSize workspace,
                                            const IdGenerator& nextId) {
    // Drawn for every copy, even when a chart's versioned name then replaces it.
    const std::string generated = nextName();
    const std::string id = nextId ? nextId() : std::to_string(nextEpochMillisId());
    AnalyticsTask copy(id, task.type, task.icon, task.color, generated, duplicatePosition(task.position, workspace));
    copy.inputData = task.inputData;
    if (task.type == "Visualization") {
        // The new id and name go into the JSON too, so the copy doesn't carry the original's chart
        // id. If the configuration can't be read, inputData stays as copied and the generated name
        // is used.
        if (auto config = visualizationConfig(task.inputData)) {
            copy.name = resolveVisualizationDuplicateName(namesInUse, generated, visualizationName(task.inputData).value_or(""));
            (*config)["visualizationId"] = id;
            (*config)["visualizationName"] = copy.name;
            copy.inputData = config->dump();
        }
    }
    // Must follow the naming above. A table named after its task follows the copy's new name; any
    // other table name is kept unchanged.
    copy.outputTableName = task.outputTableName == task.name ? copy.name : task.outputTableName;
    copy.filter = task.filter;
    copy.exportFilename = task.exportFilename;
    copy.printReportJson = task.printReportJson;
    copy.excelImportJson = task.excelImportJson;
    copy.restApiImportJson = task.restApiImportJson;
    copy.jsonImportJson = task.jsonImportJson;
    copy.googleSheetsImportJson = task.googleSheetsImportJson;
    copy.odbcImportJson = task.odbcImportJson;
    copy.fieldPropagationStatus = task.fieldPropagationStatus;
    copy.settingsStatus = task.settingsStatus;
    for (const auto& list : task.inputFieldLists) copy.inputFieldLists.push_back(copied(list));
    copy.outputFieldList = copied(task.outputFieldList);
    copy.pendingIncomingFields = copied(task.pendingIncomingFields);
    if (task.inputFields) copy.inputFields = copied(*task.inputFields);
    copy.scalarVariables = task.scalarVariables;
    return copy;
}

void TaskDuplicator::applyDuplicate(std::vector<AnalyticsTask>& tasks, std::vector<TaskConnection>& connectors,
                                    AnalyticsTask copy, const AnalyticsTask& copied) {
    // Everything needed from copied is read before the push_back below, which may reallocate tasks
    // and leave the reference dangling if it points into that vector. Repeats are dropped: inputs
    // A, B and connectors from B, C give A, B, C.
    std::vector<std::string> upstream;
    const auto addUpstream = [&](const std::string& id) {
        if (!id.empty() && std::find(upstream.begin(), upstream.end(), id) == upstream.end()) upstream.push_back(id);
    };
    for (const auto& id : copied.inputConnections) addUpstream(id);
    for (const auto& connector : connectors) {
        if (connector.targetTaskId == copied.id) addUpstream(connector.sourceTaskId);
    }
    // Saved now because copy is moved from two lines on.
    const std::string copyId = copy.id;
    const ArgbColor copyColor = copy.color;
    tasks.push_back(std::move(copy));
    for (const auto& id : upstream) {
        auto source = std::find_if(tasks.begin(), tasks.end(), [&](const AnalyticsTask& t) { return t.id == id; });
        if (source != tasks.end()) {
            auto& outputs = source->outputConnections;
            if (std::find(outputs.begin(), outputs.end(), copyId) == outputs.end()) outputs.push_back(copyId);
        }
        const bool exists = std::any_of(connectors.begin(), connectors.end(), [&](const TaskConnection& c) {
            return c.sourceTaskId == id && c.targetTaskId == copyId;
        });
        // An upstream id with no task in the list still gets its connector, in the copy's own
        // colour.
        if (!exists) connectors.emplace_back(id, copyId, source != tasks.end() ? source->color : copyColor);
    }
    // The copy's own input list names the same upstream tasks, so propagation sees its inputs.
    tasks.back().inputConnections = upstream;
    // Runs last, once the links are complete on both sides, since each update is given the whole
    // task list.
    for (auto& task : tasks) FieldPropagationStatus::updateTaskFieldPropagationStatus(task, tasks);
}

}  // namespace fernhollow
