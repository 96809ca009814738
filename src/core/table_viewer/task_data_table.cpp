#include "core/table_viewer/task_data_table.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/models/analytics_task_model.h"
#include "core/sql_generators/task_table_names.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace {

enum class OwnRule { openTable, importData, outputThenName, nameOnly, outputOnly, exportFile };

struct OwnRuleEntry {
    std::string_view type;
    OwnRule rule;
};

constexpr std::array<OwnRuleEntry, 28> kOwnRules = {{
    {"Open Table", OwnRule::openTable},       {"Import Data", OwnRule::importData},
    {"Sort Data", OwnRule::outputThenName},   {"Python", OwnRule::outputThenName},
    {"Extract Data", OwnRule::outputThenName}, {"Join Table", OwnRule::outputThenName},
    {"Find and Replace", OwnRule::outputThenName}, {"Summarize", OwnRule::outputThenName},
    {"Duplicates", OwnRule::outputThenName},  {"Cross Tab", OwnRule::outputThenName},
    {"Crosstab", OwnRule::outputThenName},    {"Unpivot", OwnRule::outputThenName},
    {"Unique", OwnRule::outputThenName},      {"Text to Columns", OwnRule::outputThenName},
    {"Running Totals", OwnRule::outputThenName}, {"Append", OwnRule::outputThenName},
    {"Flatten File", OwnRule::outputThenName}, {"Sample", OwnRule::outputThenName},
    {"Sequence", OwnRule::outputThenName},    {"Cleanse Fields", OwnRule::outputThenName},
    {"Benford Analysis", OwnRule::outputThenName}, {"Count", OwnRule::nameOnly},
    {"Total", OwnRule::nameOnly},             {"Statistics", OwnRule::nameOnly},
    {"Set Variable", OwnRule::nameOnly},      {"Define Field", OwnRule::outputOnly},
    {"Export to Excel", OwnRule::exportFile}, {"Export to Delimited", OwnRule::exportFile},
}};

std::optional<std::string> nonEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> firstOf(std::initializer_list<const std::string*> candidates) {
    for (const auto* text : candidates)
        if (!text->empty()) return *text;
    return std::nullopt;
}

std::optional<std::string> ownModeTable(OwnRule rule, const AnalyticsTask& task) {
    switch (rule) {
        case OwnRule::openTable: return firstOf({&task.inputData, &task.outputTableName});
        case OwnRule::importData:
            return nonEmpty(getImportDataOutputTableName(AnalyticsTaskModel::fromCanvasTask(task, {})));
        case OwnRule::outputThenName: return firstOf({&task.outputTableName, &task.name});
        case OwnRule::nameOnly: return nonEmpty(task.name);
        case OwnRule::outputOnly: return nonEmpty(task.outputTableName);
        case OwnRule::exportFile: {
            if (task.exportFilename.empty()) return firstOf({&task.outputTableName, &task.name});
            const auto dot = task.exportFilename.rfind('.');
            return nonEmpty(dot == std::string::npos ? task.exportFilename : task.exportFilename.substr(0, dot));
        }
    }
    return std::nullopt;
}

const AnalyticsTask* findTask(const std::vector<const AnalyticsTask*>& tasks, const std::string& id) {
    const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const AnalyticsTask* t) { return t->id == id; });
    return it == tasks.end() ? nullptr : *it;
}

}  // namespace

std::optional<std::string> TaskDataViewerHandler::resolveOutputTableName(AppMode mode, const AnalyticsTask& task,
                                                                         const OutputTableDetector& detect) {
    if (mode == AppMode::Fernhollow) {
        for (const auto& entry : kOwnRules)
            if (entry.type == task.type) return ownModeTable(entry.rule, task);
        return std::nullopt;
    }
    if (detect) {
        if (auto detected = detect(task); detected && !detected->empty()) return detected;
    }
    if (task.type == "Open Table") return firstOf({&task.inputData, &task.outputTableName});
    return firstOf({&task.outputTableName, &task.name});
}

std::string TaskDataViewerHandler::noTableMessage(const AnalyticsTask& task) {
    if (task.type == "Do SCRIPT") return "Do SCRIPT tasks require manual table selection in the data viewer";
    return "Data viewing is not available for " + task.type + " tasks";
}

void InputRecordCountCalculator::calculateInputRecordCounts(const std::vector<const AnalyticsTask*>& tasks,
                                                            AnalyticsTask& task) {
    const auto& inputs = task.inputConnections;
    if (task.type == "Open Table") {
        task.inputRecordCount.reset();
        return;
    }
    if (task.type == "Join Table") {
        if (inputs.size() < 2) return;
        const auto* first = findTask(tasks, inputs[0]);
        if (!first) throw FernhollowException("Input task 1 not found");
        const auto* second = findTask(tasks, inputs[1]);
        if (!second) throw FernhollowException("Input task 2 not found");
        task.inputRecordCount = first->outputRecordCount.value_or(0) + second->outputRecordCount.value_or(0);
        return;
    }
    if (task.type == "Append") {
        long long sum = 0;
        for (const auto& id : inputs) {
            const auto* input = findTask(tasks, id);
            if (!input) throw FernhollowException("Input task not found");
            sum += input->outputRecordCount.value_or(0);
        }
        task.inputRecordCount = sum;
        return;
    }
    if (inputs.empty()) return;
    const auto* input = findTask(tasks, inputs[0]);
    if (!input) throw FernhollowException("Input task not found");
    task.inputRecordCount = input->outputRecordCount;
}

}  // namespace fernhollow
