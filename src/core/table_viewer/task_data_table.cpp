/*
 * Works out which table holds a task's output and fills in record counts after an ACL run. Two
 * lookup lists keyed by task type choose a naming rule, one for the application's own mode and one
 * for View Data in ACL mode. The flow-aware resolver builds on the plain one, and producingTask
 * uses it in reverse to get from a table back to its task. Counting goes from a task's data file
 * to its records-out, then to its records-in from the tasks feeding it, so those need their own
 * counts first.
 */
#include "core/table_viewer/task_data_table.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "core/acl/acl_project_parser.h"
#include "core/models/analytics_task_model.h"
#include "core/run_control/record_counts.h"
#include "core/sql_generators/task_table_names.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace {

// Says which task fields give the table name in the application's own mode. A rule whose fields
// are all empty yields no name, and the task then has no table to show.
enum class OwnRule { openTable, importData, outputThenName, nameOnly, exportFile };

struct OwnRuleEntry {
    std::string_view type;
    OwnRule rule;
};

// Types are matched exactly, case included, which is why "Cross Tab" and "Crosstab" each have a
// row. A type without a row has no table in this mode. The array size is written out, so it must
// change with the rows: too small does not compile, too large leaves entries with an empty type.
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
    {"Set Variable", OwnRule::nameOnly},      {"Define Field", OwnRule::outputThenName},
    {"Export to Excel", OwnRule::exportFile}, {"Export to Delimited", OwnRule::exportFile},
}};

std::optional<std::string> nonEmpty(const std::string& text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Takes pointers so that the candidates are not copied into the list; the one chosen is copied
// into the result. The order of the arguments is the order of preference.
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
        case OwnRule::exportFile: {
            // With an export file name the table name is that name up to its last dot:
            // "sales.q1.xlsx" gives "sales.q1", a name without a dot stays whole, and ".xlsx"
            // leaves nothing and so gives no table. Without a file name the rule falls back to the
            // output name, then the task name.
            if (task.exportFilename.empty()) return firstOf({&task.outputTableName, &task.name});
            const auto dot = task.exportFilename.rfind('.');
            return nonEmpty(dot == std::string::npos ? task.exportFilename : task.exportFilename.substr(0, dot));
        }
    }
    return std::nullopt;
}

// The table View Data shows for a task in ACL mode, by kind.
enum class AclViewRule { configText, importData, detector, outputThenDetector, taskName };

struct AclViewRuleEntry {
    std::string_view type;
    AclViewRule rule;
};

// Kept apart from kOwnRules because the two modes differ by type: Count is read by task name there
// and through the detector here, and Benford Analysis has a row there but none here, so View Data
// answers that it is not available. The size must follow the number of rows, as above.
constexpr std::array<AclViewRuleEntry, 27> kAclViewRules = {{
    {"Open Table", AclViewRule::configText},     {"Import Data", AclViewRule::importData},
    {"Sort Data", AclViewRule::detector},         {"Python", AclViewRule::detector},
    {"Extract Data", AclViewRule::detector},      {"Join Table", AclViewRule::detector},
    {"Find and Replace", AclViewRule::detector},  {"Summarize", AclViewRule::detector},
    {"Duplicates", AclViewRule::detector},        {"Cross Tab", AclViewRule::detector},
    {"Crosstab", AclViewRule::detector},          {"Unpivot", AclViewRule::detector},
    {"Unique", AclViewRule::detector},            {"Text to Columns", AclViewRule::detector},
    {"Count", AclViewRule::detector},             {"Total", AclViewRule::detector},
    {"Statistics", AclViewRule::detector},        {"Set Variable", AclViewRule::detector},
    {"Running Totals", AclViewRule::detector},    {"Export to Excel", AclViewRule::detector},
    {"Export to Delimited", AclViewRule::detector}, {"Sample", AclViewRule::detector},
    {"Sequence", AclViewRule::detector},          {"Cleanse Fields", AclViewRule::detector},
    {"Append", AclViewRule::detector},            {"Define Field", AclViewRule::outputThenDetector},
    {"Flatten File", AclViewRule::taskName},
}};

std::optional<std::string> aclViewTable(AclViewRule rule, const AnalyticsTask& task,
                                        const TaskDataViewerHandler::OutputTableDetector& detect) {
    // The detector is tested before the call because calling an empty std::function throws
    // std::bad_function_call. An empty detected name counts as no name, so the caller's message is
    // shown and no table with a blank name is opened.
    auto detected = [&]() -> std::optional<std::string> {
        if (!detect) return std::nullopt;
        const auto name = detect(task);
        return name && !name->empty() ? name : std::nullopt;
    };
    switch (rule) {
        case AclViewRule::configText: return nonEmpty(task.inputData);
        case AclViewRule::importData:
            return nonEmpty(getImportDataOutputTableName(AnalyticsTaskModel::fromCanvasTask(task, {})));
        case AclViewRule::detector: return detected();
        case AclViewRule::outputThenDetector:
            if (!task.outputTableName.empty()) return task.outputTableName;
            return detected();
        case AclViewRule::taskName: return nonEmpty(task.name);
    }
    return std::nullopt;
}

// A linear search in which the first task with the id wins. The entries must not be null, as each
// is dereferenced until a match is found; a null result means that the id is not in the list.
const AnalyticsTask* findTask(const std::vector<const AnalyticsTask*>& tasks, const std::string& id) {
    const auto it = std::find_if(tasks.begin(), tasks.end(), [&](const AnalyticsTask* t) { return t->id == id; });
    return it == tasks.end() ? nullptr : *it;
}

}  // namespace

std::optional<std::string> TaskDataViewerHandler::resolveOutputTableName(AppMode mode, const AnalyticsTask& task,
                                                                         const std::optional<std::string>& flowId) {
    // Picks the overload that takes a detector, since only that one has a default for its third
    // argument, so this is not a recursive call.
    auto table = resolveOutputTableName(mode, task);
    // Open Table and Import Data name tables of the project, Count and its kin tables read by task name.
    if (!table || mode != AppMode::Fernhollow) return table;
    for (const auto& entry : kOwnRules) {
        if (entry.type != task.type) continue;
        // An export with a file name has a table name taken from that file, so it stays as it is:
        // "out.csv" gives "out". An export without one falls back to the output or task name and
        // goes through flowTaskTableName like the outputThenName kinds.
        const bool handedOn = entry.rule == OwnRule::outputThenName ||
                              (entry.rule == OwnRule::exportFile && task.exportFilename.empty());
        if (handedOn) return flowTaskTableName(*table, flowId);
    }
    return table;
}

std::optional<std::string> TaskDataViewerHandler::resolveOutputTableName(AppMode mode, const AnalyticsTask& task,
                                                                         const OutputTableDetector& detect) {
    // In the application's own mode the rule list decides alone and the detector is not asked. In
    // the other mode a non-empty detected name comes before the names stored in the task.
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

// Compares names that already carry the flow, so flowId must be the one the run used or nothing
// matches. Case is ignored, and the first match in list order wins. The pointer refers into
// `tasks` and is good only while that vector lives unchanged.
const AnalyticsTask* TaskDataViewerHandler::producingTask(const std::vector<AnalyticsTask>& tasks,
                                                          const std::string& table,
                                                          const std::optional<std::string>& flowId) {
    for (const auto& task : tasks) {
        if (task.type == "Open Table") continue;
        const auto written = resolveOutputTableName(AppMode::Fernhollow, task, flowId);
        if (written && config_text::equalsIgnoreCase(*written, table)) return &task;
    }
    return nullptr;
}

std::string TaskDataViewerHandler::noTableMessage(const AnalyticsTask& task) {
    if (task.type == "Do SCRIPT") return "Do SCRIPT tasks require manual table selection in the data viewer";
    return "Data viewing is not available for " + task.type + " tasks";
}

// Open Table comes first because running the flow would not create its table; the advice there is
// to import it or choose another. The outputNotKept text comes before the general one, which would
// wrongly say that the table was not made yet.
std::string TaskDataViewerHandler::missingTableMessage(const AnalyticsTask& task, const std::string& table) {
    if (task.type == "Open Table")
        return "Table \"" + table + "\" of task \"" + task.name +
               "\" is not in the project: import it, or choose another table in the task.";
    if (task.outputNotKept)
        return "The table of task \"" + task.name +
               "\" is not kept once the project closes. Continue or Run the flow to make it again.";
    return "Task \"" + task.name + "\" has not made its table \"" + table +
           "\" in the project yet. Run the flow, or Continue, to make it.";
}

TaskDataViewerHandler::AclViewTarget TaskDataViewerHandler::aclViewTarget(const AnalyticsTask& task,
                                                                          const OutputTableDetector& detect) {
    AclViewTarget target;
    // Tested ahead of the lookup because Do SCRIPT has no row in kAclViewRules and would otherwise
    // get the general "not available" text. Each way out of this method sets either the table or
    // the message, not both.
    if (task.type == "Do SCRIPT") {
        target.message = "Do SCRIPT tasks require manual table selection in the data viewer";
        return target;
    }
    const auto entry = std::find_if(kAclViewRules.begin(), kAclViewRules.end(),
                                    [&task](const AclViewRuleEntry& e) { return e.type == task.type; });
    if (entry == kAclViewRules.end()) {
        target.message = "Data viewing is not available for " + task.type + " tasks";
        return target;
    }
    target.table = aclViewTable(entry->rule, task, detect);
    if (!target.table) target.message = "Could not determine table name for this task";
    return target;
}

void InputRecordCountCalculator::calculateInputRecordCounts(const std::vector<const AnalyticsTask*>& tasks,
                                                            AnalyticsTask& task) {
    const auto& inputs = task.inputConnections;
    if (task.type == "Open Table") {
        task.inputRecordCount.reset();
        return;
    }
    if (task.type == "Join Table") {
        // With fewer than two inputs connected the earlier count stays as it was, and nothing is
        // thrown. An id that is connected but not in `tasks` does throw.
        if (inputs.size() < 2) return;
        const auto* first = findTask(tasks, inputs[0]);
        if (!first) throw FernhollowException("Input task 1 not found");
        const auto* second = findTask(tasks, inputs[1]);
        if (!second) throw FernhollowException("Input task 2 not found");
        // An input without a count adds 0, so 120 and an unset count give 120.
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
        // Append sets a count even with no inputs, in which case it is 0, whereas the kinds
        // handled below keep their old value when nothing is connected.
        task.inputRecordCount = sum;
        return;
    }
    if (inputs.empty()) return;
    const auto* input = findTask(tasks, inputs[0]);
    if (!input) throw FernhollowException("Input task not found");
    // Copies the optional itself, so an input that has no count clears this task's count and does
    // not turn it into 0.
    task.inputRecordCount = input->outputRecordCount;
}

std::optional<std::string> TaskRecordCountCalculator::dataFilePathForTask(const std::string& aclProjectPath,
                                                                         const AnalyticsTask& task) {
    if (aclProjectPath.empty()) return std::nullopt;
    namespace fs = std::filesystem;
    // For a project file "/work/audit/p.acl" and output table "Sales" this gives
    // "/work/audit/Sales.FIL".
    const fs::path file = fs::path(aclProjectPath).parent_path() / (task.outputTableName + ".FIL");
    std::error_code error;
    // The overload with an error code makes a path that cannot be examined count as no file; the
    // other overload would throw.
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file.string();
}

void TaskRecordCountCalculator::calculateTaskRecordCount(const std::string& aclProjectPath,
                                                         const std::vector<const AnalyticsTask*>& tasks,
                                                         AnalyticsTask& task, const TraceSink& trace) {
    try {
        const auto dataFile = dataFilePathForTask(aclProjectPath, task);
        if (!dataFile) {
            traceLine(trace, "No data file found for " + task.name);
            return;
        }
        const auto fields = AclProjectParser::getTableFields(aclProjectPath, task.outputTableName);
        if (fields.empty()) {
            traceLine(trace, "No field layout found for " + task.name);
            return;
        }
        std::error_code error;
        // The file was there a moment ago but may have gone since, so its size is read without
        // throwing and a failure is traced as a missing file.
        const auto size = std::filesystem::file_size(*dataFile, error);
        if (error) {
            traceLine(trace, "Data file no longer exists for " + task.name + ": " + *dataFile);
            return;
        }
        const int length = RecordCounts::calculateRecordLength(fields);
        // Guards the division below; the exception is caught in this same method and ends up as a
        // trace line.
        if (length <= 0) throw FernhollowException("the record length of the layout is 0");
        // Integer division drops an incomplete last record: 1050 bytes at 100 bytes a record give
        // 10.
        task.outputRecordCount = static_cast<long long>(size / static_cast<std::uintmax_t>(length));
        traceLine(trace, task.name + ": " + std::to_string(*task.outputRecordCount) + " records out (file: " +
                             std::to_string(size) + " bytes, record length: " + std::to_string(length) + " bytes)");
        // Comes last, so a missing input task leaves the records-out count already set and costs
        // only the records-in count. A task that returned early above does not get here and keeps
        // both counts.
        InputRecordCountCalculator::calculateInputRecordCounts(tasks, task);
    } catch (const std::exception& error) {
        traceLine(trace, "Error calculating record count for " + task.name + ": " + error.what());
    }
}

}  // namespace fernhollow
