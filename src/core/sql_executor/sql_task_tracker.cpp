/*
 * Runs a generated flow script task by task and keeps each task's status in step with the outcome.
 * The script is cut into sections at its marker lines, each task is matched to its section, and
 * the section's SQL goes to SqlExecutor, while leading comments are gathered and logged apart. The
 * first failure or an abort ends the run. The monitor is started before the loop and must be
 * stopped on each way out, and finish must come after the last change to the errors and their
 * count.
 */
#include "core/sql_executor/sql_task_tracker.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/utc_now.h"
#include "core/models/task_type.h"
#include "core/sql_executor/flow_run_failure_log.h"
#include "core/sql_executor/sql_executor.h"
#include "core/sql_executor/sql_statement_splitter.h"
#include "core/sql_executor/sql_text.h"
#include "core/sql_generators/sql_comment.h"
#include "core/sql_generators/task_sql_generator.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_regex.h"
#include "core/utils/console_log.h"
#include "core/variables/task_variable_placeholder_resolver.h"

namespace fernhollow {

using namespace sql_text;

namespace {

void traceTracker(const std::string& line) { logTrace(line); }

// The name is trimmed and compared without regard to case. A failed query counts as "not there",
// so the caller fails the task instead of passing it.
bool tableExists(DuckDbManager& manager, const std::string& name) {
    try {
        return !manager
                    .query("SELECT 1 FROM duckdb_tables() WHERE lower(table_name) = lower('" + escapeSingleQuotes(trim(name)) +
                           "') LIMIT 1")
                    .empty();
    } catch (const std::exception&) {
        return false;
    }
}

// Whether the log holds an error row of the task written since `sinceLogId` (log ids are epoch
// microseconds): a statement refused before it ran (the policy, a placeholder) writes none.
bool failureLogged(DuckDbManager& manager, const AnalyticsTask& task, const std::optional<std::string>& flowId,
                   int64_t sinceLogId) {
    try {
        // A run without a flow id needs IS NULL, since "= NULL" matches no row. The step id is
        // built with the same trimming and line-break removal as the one handed to
        // FlowRunFailureLog::record, so both name the same task.
        const std::string flow = flowId ? "flow_id = " + duckDbSqlStringLiteral(*flowId) : std::string("flow_id IS NULL");
        return !manager
                    .query("SELECT 1 FROM qxj_meta.command_log WHERE status = 'error' AND " + flow +
                           " AND step_id = " + duckDbSqlStringLiteral(trim(withoutLineBreaks(task.name))) +
                           " AND log_id >= " + std::to_string(sinceLogId) + " LIMIT 1")
                    .empty();
    } catch (const std::exception&) {
        return true;  // unknown: no second row
    }
}

// Kinds whose section is comment lines by design: they do their work without SQL. Each says
// whether the work is done; otherwise the task fails with its section's own words.
struct CommentOnlyKind {
    const char* type;
    // Asked when the section has no SQL left after its leading comments; true lets the task count
    // as completed.
    std::function<bool(const AnalyticsTask&, DuckDbManager&, const TrackedRunOptions&)> workDone;
};

// Built once, on first use. A new type that works without SQL needs an entry here, otherwise its
// comment-only section makes the task fail.
const std::vector<CommentOnlyKind>& commentOnlyKinds() {
    static const std::vector<CommentOnlyKind> kinds = {
        {"Comments", [](const AnalyticsTask&, DuckDbManager&, const TrackedRunOptions&) { return true; }},
        // Opening a table only makes it the input of the next task: it must be there.
        {"Open Table",
         [](const AnalyticsTask& task, DuckDbManager& manager, const TrackedRunOptions&) {
             return !trim(task.inputData).empty() && tableExists(manager, task.inputData);
         }},
        // Wizard imports ran in the application before the script.
        {"Import Data",
         [](const AnalyticsTask& task, DuckDbManager&, const TrackedRunOptions& options) {
             return options.appSideImportedTaskIds.count(task.id) > 0;
         }},
    };
    return kinds;
}

// A type outside the table gives false, which sends a task with empty SQL on to the doesNoWork
// check.
bool worksWithoutSql(const AnalyticsTask& task, DuckDbManager& manager, const TrackedRunOptions& options) {
    for (const auto& kind : commentOnlyKinds()) {
        if (task.type == kind.type) return kind.workDone(task, manager, options);
    }
    return false;
}

bool isEmptyStatement(const std::string& statement) {
    static const std::string empty = [] {
        // splitStatements removes the closing semicolon from each statement, so the constant has
        // to lose its own before the two can match.
        std::string text = toLower(kEmptyStatementSql);
        while (!text.empty() && text.back() == ';') text.pop_back();
        return text;
    }();
    // Each run of whitespace becomes one space, so line breaks or indentation inside the statement
    // do not hide a match.
    std::string collapsed;
    bool space = false;
    for (char c : toLower(trim(statement))) {
        if (isSpace(c)) {
            space = true;
            continue;
        }
        if (space && !collapsed.empty()) collapsed += ' ';
        space = false;
        collapsed += c;
    }
    return collapsed == empty;
}

// True when the SQL holds no statement that does any work: nothing but the generator's empty
// statement, which it writes where it refused the configuration.
bool doesNoWork(const std::string& sql) {
    // One statement other than the empty one settles the answer as false. Parts holding only
    // comments are passed over without setting the flag. For blank SQL the loop finds nothing, and
    // the last test answers true.
    bool any = false;
    for (const auto& statement : SqlStatementSplitter::splitStatements(sql)) {
        auto [leading, rest] = splitLeadingComments(statement);
        if (rest.empty()) continue;
        if (!isEmptyStatement(rest)) return false;
        any = true;
    }
    return any || trim(sql).empty();
}

// The generator's own words about the section: its comment lines without the marker.
std::string sectionReason(const std::string& section) {
    std::string reason;
    for (const auto& line : splitLines(section)) {
        const std::string trimmed = trim(line);
        // The marker is itself a "--" line and has to be left out, or the step heading would show
        // up in the error message.
        if (!startsWith(trimmed, "--") || SqlTaskTracker::parseStepMarker(trimmed)) continue;
        // Dashes and spaces are skipped together, so "-- -- no input" yields "no input", and a
        // ruler made of dashes yields nothing. The remaining lines are joined by single spaces.
        std::size_t start = 0;
        while (start < trimmed.size() && (trimmed[start] == '-' || isSpace(trimmed[start]))) ++start;
        if (start >= trimmed.size()) continue;
        reason += (reason.empty() ? "" : " ") + trimmed.substr(start);
    }
    return reason;
}

// Adds up the counts and moves the lists out of the part. firstError and hasError are not merged
// here; finish derives them from the totals.
void addRun(SqlRunResult& total, SqlRunResult&& part) {
    total.successCount += part.successCount;
    total.errorCount += part.errorCount;
    for (auto& error : part.errors) total.errors.push_back(std::move(error));
    for (auto& [key, rows] : part.queryResults) total.putQueryResult(key, std::move(rows));
    for (auto& line : part.importWarnings) total.importWarnings.push_back(std::move(line));
}

// The tasks after the failed one that did not run, split by whether the failed task feeds them.
void recordTasksNotRun(SqlRunResult& result, const std::vector<AnalyticsTask*>& tasks, const AnalyticsTask& failed,
                       const std::vector<TaskConnection>& connections) {
    // A link counts when any of three places records it: the source's outputs, the target's inputs
    // or the flow's connectors.
    const auto feeds = [&connections](const AnalyticsTask& from, const AnalyticsTask& to) {
        const auto& out = from.outputConnections;
        const auto& in = to.inputConnections;
        if (std::find(out.begin(), out.end(), to.id) != out.end() || std::find(in.begin(), in.end(), from.id) != in.end())
            return true;
        return std::any_of(connections.begin(), connections.end(), [&](const TaskConnection& link) {
            return link.sourceTaskId == from.id && link.targetTaskId == to.id;
        });
    };
    // Grows the set until a whole pass adds nothing, so indirect dependants are found whatever the
    // order of the tasks. With A feeding B and B feeding C, a failure of A takes in B first and
    // then C through B. The failed task is only the seed; the loop below starts behind it, so it
    // is not listed.
    std::set<const AnalyticsTask*> downstream = {&failed};
    for (bool grew = true; grew;) {
        grew = false;
        for (const AnalyticsTask* task : tasks) {
            if (downstream.count(task)) continue;
            for (const AnalyticsTask* source : downstream) {
                if (!feeds(*source, *task)) continue;
                downstream.insert(task);
                grew = true;
                break;
            }
        }
    }
    auto at = std::find(tasks.begin(), tasks.end(), &failed);
    if (at == tasks.end()) return;
    for (++at; at != tasks.end(); ++at) {
        // A continued run can have completed tasks behind the failed one; they are not reported as
        // missing.
        if ((*at)->status == TaskStatus::completed) continue;
        (downstream.count(*at) ? result.notRunDownstreamTaskNames : result.notRunIndependentTaskNames).push_back((*at)->name);
    }
}

// Call after the last change to errors and errorCount, as both fields are derived from them.
void finish(SqlRunResult& result) {
    result.firstError = result.errors.empty() ? std::nullopt : std::optional<std::string>(result.errors.front());
    result.hasError = result.errorCount > 0;
}

// The display names of the task types as one alternation, each written literally.
std::string markerTypeNames() {
    // Regex metacharacters get a backslash, so a name such as "A+B" is matched as text and not as
    // a pattern. Without it, a bracket or a bar in a display name would alter the whole marker
    // expression.
    std::string names;
    for (TaskType type : TaskTypeInfo::allTypes()) {
        std::string literal;
        for (char c : TaskTypeInfo::displayName(type)) {
            if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) literal += '\\';
            literal += c;
        }
        names += (names.empty() ? "" : "|") + literal;
    }
    return names;
}

}  // namespace

std::optional<std::pair<int, std::string>> SqlTaskTracker::parseStepMarker(const std::string& line) {
    // The generator's own form first: the type ends the name, so a name may hold " -- ", and the
    // name may be empty (the loader accepts a task without one). The type is its display name, or
    // "TaskType.<member>" as scripts saved by earlier versions write it.
    static const ConfigRegex exact("^--\\s*-+\\s*Step\\s+(\\d+)\\s+--\\s+(?:(.+)\\s+)?--\\s+(?:TaskType\\.\\w+|" +
                                   markerTypeNames() + ")\\s*-*$");
    // Fallback for a type the exact form does not know. Here the name is the shortest match, so in
    // "Step 3 -- a -- b -- TaskType.x" it would be just "a", where the exact form gives "a -- b".
    // That is why the exact form is tried first.
    static const ConfigRegex loose("^--\\s*-+\\s*Step\\s+(\\d+)\\s+--\\s+(.+?)\\s+--\\s+\\S+");
    const std::string trimmed = trim(line);
    auto match = exact.search(trimmed);
    const bool generated = match.has_value();
    if (!match) match = loose.search(trimmed);
    if (!match || !match->group(1)) return std::nullopt;
    const std::string name = trim(match->group(2).value_or(""));
    // Only the exact form may yield an empty name; in the loose form a blank name is no proof of a
    // marker.
    if (name.empty() && !generated) return std::nullopt;
    int step = 0;
    try {
        // A number too large for int throws and becomes step 0. Positions start at 1, so such a
        // section can be matched only by its name.
        step = std::stoi(*match->group(1));
    } catch (const std::exception&) {
        step = 0;
    }
    return std::make_pair(step, name);
}

ParsedFlowScript SqlTaskTracker::parseSqlCodeByTasks(const std::string& script) {
    ParsedFlowScript parsed;
    std::string header;
    std::optional<TaskSection> current;
    // Closes the open section, if there is one. It runs at each new marker and once more after the
    // loop, since no marker follows the last section.
    auto store = [&] {
        if (!current) return;
        current->text = trim(current->text);
        if (!current->text.empty()) parsed.sections.push_back(std::move(*current));
        current.reset();
    };
    for (const auto& line : splitLines(script)) {
        if (auto marker = parseStepMarker(line)) {
            store();
            // The marker line stays in the section's text, so it is later logged with the leading
            // comments. In a script without markers every line ends up in the header.
            current = TaskSection{marker->first, marker->second, line + "\n"};
            continue;
        }
        if (!current) {
            header += line + "\n";
        } else if (!trim(line).empty() || !trim(current->text).empty()) {
            current->text += line + "\n";
        }
    }
    store();
    parsed.headerComments = trim(header);
    return parsed;
}

void SqlTaskTracker::logComments(const std::string& text, DuckDbManager& manager,
                                 const std::optional<std::string>& flowId) {
    if (trim(text).empty() || !manager.logger()) return;
    std::vector<std::string> kept;
    for (const auto& line : splitLines(text)) {
        std::string trimmed = trim(line);
        // Other lines are dropped, so a header that also holds SQL adds just its comments to the
        // log.
        if (startsWith(trimmed, "--")) kept.push_back(std::move(trimmed));
    }
    if (kept.empty()) return;
    std::string joined = joinLines(kept);
    // If resolving throws, the assignment does not take place and the text is logged with its
    // placeholders as written.
    if (joined.find("{{") != std::string::npos) {
        try {
            joined = TaskVariablePlaceholderResolver::resolve(joined, manager, TaskVariableResolveMode::plain);
        } catch (const TaskVariableResolutionException& error) {
            traceTracker("Warning: Comment placeholders not resolved (logged with templates): " + error.message());
        }
    }
    try {
        // Held with the run's statement rows: a comment row written at once would commit twice, and have
        // the held rows written before it, at every task.
        if (manager.holdFinishedLogRow("Visual Flow", joined, flowId, CommandLogOutcome{0, std::nullopt, 0, "success", std::nullopt, std::nullopt}))
            return;
        // Reached when the row could not be held: it is then written directly, as a finished
        // success with no rows. A logging error is only traced, so it does not fail the run.
        SqlLogger* logger = manager.logger();
        const int64_t logId = logger->logBefore("Visual Flow", joined, flowId, std::nullopt);
        logger->logAfter(0, logId, std::nullopt, 0, "success");
    } catch (const std::exception& error) {
        traceTracker(std::string("Warning: Failed to log comment block: ") + error.what());
    }
}

SqlRunResult SqlTaskTracker::executeSqlCodeWithTaskTracking(DuckDbManager& manager, std::vector<AnalyticsTask*>& tasks,
                                                            const std::string& script,
                                                            const TrackedRunOptions& options) {
    auto setStatus = options.setStatus ? options.setStatus : [](AnalyticsTask& task, TaskStatus status) {
        task.status = status;
    };
    // Step numbers are positions in the whole execution order, before a Run from here narrows it.
    std::map<const AnalyticsTask*, int> stepOf;
    for (std::size_t i = 0; i < tasks.size(); ++i) stepOf[tasks[i]] = static_cast<int>(i) + 1;
    if (options.onlyTaskIds) {
        // Narrows the caller's own list, so the failure report and the status reset below also see
        // just these tasks.
        std::erase_if(tasks, [&](const AnalyticsTask* task) { return !options.onlyTaskIds->count(task->id); });
        std::string names;
        for (const auto* task : tasks) names += (names.empty() ? "" : " -> ") + task->name;
        traceTracker("Run from here — " + std::to_string(tasks.size()) + " task(s): " + names);
    }
    if (!options.continueIncompleteOnly) {
        if (options.resetAllTaskStatuses) {
            options.resetAllTaskStatuses();
        } else {
            // This default runs after the narrowing, so tasks outside a Run from here keep their
            // status.
            for (auto* task : tasks) setStatus(*task, TaskStatus::notProcessed);
        }
    }
    SqlRunResult result;
    AnalyticsTask* first = nullptr;
    // The first incomplete task shows as in progress before the script is even parsed. If the run
    // then fails or is aborted elsewhere, resetInProgress takes that back.
    for (auto* task : tasks) {
        if (task->status != TaskStatus::completed) {
            first = task;
            break;
        }
    }
    // Nothing is left to continue, so the call returns an untouched result before the monitor is
    // created.
    if (!first && options.continueIncompleteOnly) return result;
    if (first) setStatus(*first, TaskStatus::inProgress);

    CommandLogMonitor monitor(manager, tasks, options.flowId, setStatus);
    if (options.pollCommandLog) monitor.start();
    auto stopMonitoring = [&] {
        monitor.stop();
        if (options.monitoringStopped) options.monitoringStopped();
    };
    // Puts tasks left in progress back to notProcessed, so that none appears to be running after
    // the end. Passing null spares no task.
    auto resetInProgress = [&](const AnalyticsTask* except) {
        for (auto* task : tasks) {
            if (task != except && task->status == TaskStatus::inProgress) setStatus(*task, TaskStatus::notProcessed);
        }
    };
    // The status part of a failure, shared by both failure paths. The failed task is set first and
    // then exempted from the reset.
    auto applyFailure = [&](AnalyticsTask& task) {
        setStatus(task, TaskStatus::failed);
        resetInProgress(&task);
        stopMonitoring();
        traceTracker("Task " + task.name + " marked as failed");
    };
    // For failures that no part result has counted: it adds the error and raises the count itself.
    // The lambda returns a copy of the result, so callers can return it directly.
    auto failTask = [&](AnalyticsTask& task, const std::string& error) {
        result.errors.push_back(error);
        ++result.errorCount;
        task.runError = error;
        applyFailure(task);
        result.stoppedOnError = true;
        result.failedTaskName = task.name;
        recordTasksNotRun(result, tasks, task, options.connections);
        finish(result);
        return result;
    };

    try {
        ParsedFlowScript parsed = parseSqlCodeByTasks(script);
        if (!parsed.headerComments.empty()) logComments(parsed.headerComments, manager, options.flowId);
        std::vector<bool> used(parsed.sections.size(), false);
        auto sectionFor = [&](const AnalyticsTask& task) -> const TaskSection* {
            const std::string name = trim(withoutLineBreaks(task.name));
            // Positions come from the list before narrowing, so the third task of the flow still
            // looks for step 3 when it is the first to run.
            const int step = stepOf[&task];
            // Step and name together keep two tasks called "load" at positions 1 and 2 on their
            // own sections.
            for (std::size_t i = 0; i < parsed.sections.size(); ++i) {
                if (parsed.sections[i].stepNumber == step && parsed.sections[i].taskName == name) {
                    used[i] = true;
                    return &parsed.sections[i];
                }
            }
            // If the numbers do not fit, the first unused section of that name is taken, so tasks
            // sharing a name receive their sections in script order.
            for (std::size_t i = 0; i < parsed.sections.size(); ++i) {
                if (!used[i] && parsed.sections[i].taskName == name) {
                    used[i] = true;
                    return &parsed.sections[i];
                }
            }
            return nullptr;
        };

        std::vector<std::string> pending;
        // Writes the gathered comments as one log entry, so several comment-only tasks in a row
        // share it. It is called before SQL runs or a task is refused, which keeps the comments
        // ahead of the rows they introduce.
        auto flushPending = [&] {
            if (pending.empty()) return;
            std::string joined;
            for (std::size_t i = 0; i < pending.size(); ++i) joined += (i ? "\n" : "") + pending[i];
            pending.clear();
            logComments(joined, manager, options.flowId);
        };

        for (auto* task : tasks) {
            // Checked before the task is touched. Comments of tasks already passed are still
            // logged, and completed tasks keep their status.
            if (options.shouldAbort && options.shouldAbort()) {
                flushPending();
                resetInProgress(nullptr);
                stopMonitoring();
                result.abortedByUser = true;
                finish(result);
                return result;
            }
            if (options.continueIncompleteOnly && task->status == TaskStatus::completed) continue;
            const TaskSection* section = sectionFor(*task);
            // A task that does not run has no statement whose row would say why: the log gets one.
            const auto didNotRun = [&](const std::string& message) {
                FlowRunFailureLog::record(manager, "-- Task \"" + task->name + "\" (" + task->type + ") did not run",
                                          message, options.flowId, trim(withoutLineBreaks(task->name)));
                return failTask(*task, message);
            };
            if (!section) {
                traceTracker("No SQL code found for task " + task->name);
                flushPending();
                return didNotRun("Task \"" + task->name + "\" did not run: the generated script has no section for it.");
            }
            auto [leading, sql] = splitLeadingComments(section->text);
            if (leading) pending.push_back(*leading);
            // This has to come before doesNoWork, which is true for empty SQL and would fail a
            // Comments task that is complete as it stands.
            if (sql.empty() && worksWithoutSql(*task, manager, options)) {
                setStatus(*task, TaskStatus::completed);
                continue;
            }
            if (doesNoWork(sql)) {
                flushPending();
                std::string reason = sectionReason(section->text);
                // The section's comments cannot tell that the table is absent now, so this finding
                // replaces them as the reason.
                if (task->type == "Open Table" && !trim(task->inputData).empty() && !tableExists(manager, task->inputData))
                    reason = "table \"" + task->inputData + "\" does not exist in the project.";
                return didNotRun("Task \"" + task->name + "\" did not run: " +
                                 (reason.empty() ? "its section holds no SQL to run." : reason));
            }
            flushPending();
            // The first incomplete task is already in progress, so the callback is not fired a
            // second time for it.
            if (task->status != TaskStatus::inProgress && task->status != TaskStatus::completed)
                setStatus(*task, TaskStatus::inProgress);
            monitor.noteTaskStarted(*task);
            // Taken before execution, in the same unit as the log ids, so that an error row from
            // an earlier run of this task is not mistaken for one from this run.
            const int64_t taskStartedAt = utcNowMicros();
            SqlRunResult part;
            try {
                part = SqlExecutor::executeSqlCodeUnified(
                    sql, manager, "Visual Flow",
                    SqlRunOptions{options.flowId, std::nullopt, task->name, options.shouldAbort});
            } catch (const std::exception& error) {
                // The executor threw, so there is no part to merge and failTask has to record the
                // error itself.
                return failTask(*task, "Error executing task " + task->name + ": " + error.what());
            }
            if (part.abortedByUser) {
                // The statements that ran before the stop still count towards the totals. The
                // interrupted task goes back to notProcessed and is named in failedTaskName,
                // though no error is added for it.
                addRun(result, std::move(part));
                resetInProgress(nullptr);
                stopMonitoring();
                result.abortedByUser = true;
                result.failedTaskName = task->name;
                finish(result);
                return result;
            }
            const bool failed = part.errorCount > 0;
            // Copied before the part is handed over to addRun.
            const std::optional<std::string> firstError = part.firstError;
            addRun(result, std::move(part));
            if (failed) {
                // failTask is not used here: addRun has already added this part's errors, and
                // failTask would count one of them twice.
                task->runError = firstError.value_or("Task \"" + task->name + "\" failed.");
                // A statement refused before it ran leaves no error row, so one is added; if a row
                // exists already, a second would report the same failure twice.
                if (!failureLogged(manager, *task, options.flowId, taskStartedAt))
                    FlowRunFailureLog::record(manager, "-- Task \"" + task->name + "\" (" + task->type + ") was refused",
                                              task->runError, options.flowId, trim(withoutLineBreaks(task->name)));
                applyFailure(*task);
                result.stoppedOnError = true;
                result.failedTaskName = task->name;
                recordTasksNotRun(result, tasks, *task, options.connections);
                finish(result);
                return result;
            }
            setStatus(*task, TaskStatus::completed);
            monitor.pollIfDue();
        }
        // Comments of tasks at the end that have no SQL are still waiting here.
        flushPending();
        monitor.poll();
        monitor.stop();
        finish(result);
        return result;
    } catch (...) {
        // Covers exceptions from parsing, logging or a callback, so that monitoring stops before
        // the error reaches the caller.
        stopMonitoring();
        throw;
    }
}

}  // namespace fernhollow
