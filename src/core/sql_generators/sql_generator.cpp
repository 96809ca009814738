/*
 * Builds a flow's DuckDB script by ordering its tasks so that each one follows the tasks feeding
 * it, then joining a header, a marker line per task and the code of each task's generator. Tasks
 * that cannot compute anything get a statement that fails when the script runs, while a cycle or a
 * generator's exception stops generation itself. The ad-hoc entry point shares the per-task path
 * but skips ordering, header and markers.
 */
#include "core/sql_generators/sql_generator.h"

#include <algorithm>
#include <map>

#include "core/sql_generators/script_header_generator.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/sql_generator_registry.h"
#include "core/sql_generators/task_table_names.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {

// Holds indices into tasks, smallest y first: a task at x 300, y 10 comes before one at x 0, y 20.
// Tasks at the same point keep the order they had in the list.
void sortByPosition(std::vector<std::size_t>& ready, const TaskModelList& tasks) {
    std::stable_sort(ready.begin(), ready.end(), [&](std::size_t a, std::size_t b) {
        const Point& pa = tasks[a].position;
        const Point& pb = tasks[b].position;
        if (pa.y != pb.y) return pa.y < pb.y;
        return pa.x < pb.x;
    });
}

// Tasks not placed are those whose in-degree never fell to zero: members of a cycle and everything
// fed by one, even if they are not part of the loop themselves.
std::string cycleMessage(const TaskModelList& tasks, const std::vector<bool>& placed) {
    std::string names;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (placed[i]) continue;
        if (!names.empty()) names += ", ";
        names += withoutLineBreaks(tasks[i].name);
    }
    return "Cannot generate SQL: the flow contains a cycle. Tasks on or below it: " + names + ".";
}

// Kinds whose code reads nothing of their inputs' tables.
bool readsNoInputTable(TaskType type) {
    return type == TaskType::comments || type == TaskType::openTable || type == TaskType::importData ||
           type == TaskType::doScript;
}

// A task fed by a chain that starts nowhere fails with a statement that says so. Reading the name
// the chain would hand on could meet a table of another flow or of the user's.
std::optional<std::string> tablelessInputStatement(const AnalyticsTaskModel& task, const TaskModelList& allTasks) {
    if (readsNoInputTable(task.type)) return std::nullopt;
    for (const AnalyticsTaskModel& source : allTasks) {
        // Connections are stored on the source task and name their target, so finding what feeds
        // this task means scanning the whole list.
        const bool feeds = std::any_of(source.connections.begin(), source.connections.end(),
                                       [&](const TaskConnectionModel& c) { return c.targetId == task.id; });
        if (!feeds) continue;
        // The first such source in list order decides the message; later sources are not looked
        // at.
        if (const AnalyticsTaskModel* head = tablelessChainHead(source, allTasks)) {
            const std::string message = "Task " + withoutLineBreaks(task.name) + " has no table to read: " +
                                        withoutLineBreaks(head->name) + " (" + TaskTypeInfo::displayName(head->type) +
                                        ") has no input, so no rows reach it. Connect a table upstream of " +
                                        withoutLineBreaks(head->name) + ".";
            // DuckDB's error() raises the message when the statement runs, so generation goes on
            // and the failure shows up at this task's step.
            return sqlCommentLine(message) + "SELECT error(" + duckDbSqlStringLiteral(message) + ");\n";
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<const AnalyticsTaskModel*> SqlGenerator::_sortTasksTopologically(const TaskModelList& tasks) {
    std::map<std::string, std::size_t> indexById;
    // emplace keeps the first entry, so with a repeated id every connection to it leads to the
    // earliest task in the list.
    for (std::size_t i = 0; i < tasks.size(); ++i) indexById.emplace(tasks[i].id, i);

    std::vector<std::vector<std::size_t>> successors(tasks.size());
    std::vector<int> inDegree(tasks.size(), 0);
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        for (const TaskConnectionModel& connection : tasks[i].connections) {
            const auto target = indexById.find(connection.targetId);
            // A connection to an id outside this list is ignored and does not hold up any task.
            if (target == indexById.end()) continue;
            successors[i].push_back(target->second);
            // Two connections from A to B are counted twice here and listed twice in successors,
            // so placing A lowers B from 2 to 0. Both sides must count alike, or B would be
            // released too early or never.
            ++inDegree[target->second];
        }
    }

    std::vector<std::size_t> ready;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (inDegree[i] == 0) ready.push_back(i);
    }
    sortByPosition(ready, tasks);

    std::vector<const AnalyticsTaskModel*> ordered;
    std::vector<bool> placed(tasks.size(), false);
    while (!ready.empty()) {
        const std::size_t current = ready.front();
        ready.erase(ready.begin());
        // The result points into the caller's list, so that list must outlive it and must not be
        // resized meanwhile.
        ordered.push_back(&tasks[current]);
        placed[current] = true;
        for (std::size_t next : successors[current]) {
            if (--inDegree[next] == 0) {
                // A newly released task may overtake waiting ones: with a task at y 50 waiting,
                // one released at y 20 goes next. Hence the sort after each addition.
                ready.push_back(next);
                sortByPosition(ready, tasks);
            }
        }
    }
    if (ordered.size() != tasks.size()) throw SqlGenerationException(cycleMessage(tasks, placed));
    return ordered;
}

// The text must not pass through sqlCommentLine, which would see a step marker in it and turn the
// hyphen before "Step" into "_". Line breaks in the name still become spaces, so the marker stays
// on one line.
std::string SqlGenerator::stepMarkerLine(int stepNumber, const AnalyticsTaskModel& task) {
    return "-- ----------- Step " + std::to_string(stepNumber) + " -- " + withoutLineBreaks(task.name) + " -- " +
           TaskTypeInfo::toString(task.type) + " -----------";
}

std::string SqlGenerator::_generateTaskCode(const AnalyticsTaskModel& task, const AnalyticsTaskModel* predecessor,
                                            const TaskModelList& allTasks, const std::string& commentDetailLevel,
                                            const std::string& databasePath, bool viewTablesAdhoc) {
    // The range check comes before the registry lookup, where at() would throw std::out_of_range
    // for such a type.
    const int index = static_cast<int>(task.type);
    if (index < 0 || index >= taskTypeCount) {
        return "-- Unsupported task type: " + TaskTypeInfo::toString(task.type);
    }
    if (auto failing = tablelessInputStatement(task, allTasks)) return *failing;
    // An imported task whose settings are still to be set computes nothing the source computed.
    if (task.unsetSettings && task.unsetSettings->blocks(task.inputData)) {
        const std::string message = "Task " + withoutLineBreaks(task.name) + ": " + task.unsetSettings->message;
        return sqlCommentLine(message) + "SELECT error(" + duckDbSqlStringLiteral(message) + ");\n";
    }
    const GenerationContext context{task, predecessor, allTasks, commentDetailLevel, databasePath, viewTablesAdhoc};
    return sqlGeneratorFor(task.type).generate(context);
}

std::string SqlGenerator::generateSqlCode(const TaskModelList& tasks, const std::string& projectName,
                                          const AppSettings& settings,
                                          const std::optional<std::string>& customHeader,
                                          const std::optional<std::string>& flowName, const std::string& databasePath,
                                          std::optional<std::time_t> generatedAt) {
    std::string script = generateScriptHeader(projectName, customHeader, flowName, generatedAt);
    const std::vector<const AnalyticsTaskModel*> ordered = _sortTasksTopologically(tasks);
    int step = 1;
    for (const AnalyticsTaskModel* task : ordered) {
        // Numbers start at 1 and follow execution order, not the order of the task list.
        script += stepMarkerLine(step++, *task);
        script += "\n";
        try {
            script += _generateTaskCode(*task, immediatePredecessorTask(*task, tasks), tasks,
                                        settings.commentDetailLevel, databasePath);
        } catch (const SqlGenerationException& error) {
            // An error that already names a task is passed on unchanged; otherwise it is rebuilt
            // with the id of the task being generated. Other exception types pass straight
            // through.
            if (error.taskId()) throw;
            throw SqlGenerationException(error.what(), task->id);
        }
        // Also ends the last line of code that comes back without a line break, such as the
        // unsupported-type comment, so the next marker starts on its own line.
        script += "\n\n";
    }
    return script;
}

std::string SqlGenerator::generateViewTablesAdhocSql(const AnalyticsTaskModel& task, const TaskModelList& tasks,
                                                     const AppSettings& settings,
                                                     const std::string& databasePath) {
    // The full list is still needed to find the predecessor and to check the chain feeding the
    // task. The final true selects ad-hoc mode.
    return _generateTaskCode(task, immediatePredecessorTask(task, tasks), tasks, settings.commentDetailLevel,
                             databasePath, true);
}

}  // namespace fernhollow
