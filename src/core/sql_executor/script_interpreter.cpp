/*
 * Runs a SQL text one statement at a time, with an explicit stack of script frames in place of
 * recursive calls. The loop in run takes the next statement of the top frame; a DO call loads the
 * stored script and pushes a frame, and a frame that runs out is popped so that its caller goes
 * on. Everything else goes to CommandDispatch, whose rows, warnings and errors are gathered in one
 * SqlRunResult. Comments are held back and logged just before the next statement, so the command
 * log keeps the order of the text.
 */
#include "core/sql_executor/script_interpreter.h"

#include <algorithm>
#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/sql_executor/do_script_task_namespace.h"
#include "core/sql_executor/failure_text.h"
#include "core/sql_executor/sql_statement_splitter.h"
#include "core/sql_executor/sql_text.h"
#include "core/utils/console_log.h"
#include "core/variables/task_variable_placeholder_resolver.h"

namespace fernhollow {

using namespace sql_text;

namespace {

void interpreterTrace(const std::string& line) { logTrace(line); }

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// Frames "a" and "b" with the extra name "c" give "a -> b -> c". The extra name is a script that
// was asked for but is not on the stack as a new frame.
std::string ScriptInterpreter::callChainLabel(const std::vector<SqlStackFrame>& frames,
                                              const std::optional<std::string>& extra) {
    std::string label;
    for (std::size_t i = 0; i < frames.size(); ++i) label += (i ? " -> " : "") + frames[i].scriptName;
    if (extra) label += (frames.empty() ? "" : " -> ") + *extra;
    return label;
}

// Has three outcomes: notFound, errorText set, or a body to run. Exceptions are turned into
// errorText so that run can add the call stack to the message. The limit of two rows is enough to
// tell a unique name from a duplicate one.
ScriptLoadOutcome ScriptInterpreter::loadScriptBodyByName(DuckDbManager& manager, const std::string& name) {
    try {
        auto rows = manager.query("SELECT body FROM qxj_meta.sql_scripts WHERE name = '" + escapeSingleQuotes(name) +
                                  "' LIMIT 2");
        if (rows.empty()) return {true, "", std::nullopt};
        // Two scripts of one name: running either could be the wrong one.
        if (rows.size() > 1) return {false, "", "More than one SQL script is named \"" + name + "\". Rename one of them."};
        const DbValue& body = rows.front().get("body");
        // A NULL body counts as an empty script: the DO call succeeds and runs nothing.
        return {false, isNull(body) ? std::string() : dbValueText(body), std::nullopt};
    } catch (const std::exception& error) {
        const std::string text = failureText(error);
        interpreterTrace("Error loading script \"" + name + "\" from qxj_meta.sql_scripts: " + text);
        return {false, "", text};
    }
}

void ScriptInterpreter::logCommentOnlyStatement(DuckDbManager& manager, const std::string& commentText,
                                                const std::string& source, const std::optional<std::string>& flowId,
                                                const std::optional<std::string>& stepId) {
    std::vector<std::string> kept;
    for (const auto& line : splitLines(commentText)) {
        std::string trimmed = trim(line);
        // Block comments and blank lines are dropped here; if no "--" line remains, no entry is
        // written.
        if (startsWith(trimmed, "--")) kept.push_back(std::move(trimmed));
    }
    if (kept.empty() || !manager.logger()) return;
    std::string text = joinLines(kept);
    try {
        text = TaskVariablePlaceholderResolver::resolve(text, manager, TaskVariableResolveMode::plain);
    } catch (const TaskVariableResolutionException& error) {
        // The text still holds its templates at this point and is logged that way, since a comment
        // must not stop a run.
        interpreterTrace("Warning: Comment placeholders not resolved (logged with templates): " + error.message());
    }
    try {
        SqlLogger* logger = manager.logger();
        if (!logger) return;
        const int64_t logId = logger->logBefore(source, text, flowId, stepId);
        logger->logAfter(0, logId, std::nullopt, 0, "success");
        interpreterTrace("  Logged comment block (" + std::to_string(kept.size()) + " line(s))");
    } catch (const std::exception& error) {
        // A failed log entry is only traced, so the statements after the comment still run.
        interpreterTrace(std::string("Warning: Failed to log comment block: ") + error.what());
    }
}

SqlRunResult ScriptInterpreter::run(const std::string& sql, DuckDbManager& manager, const std::string& source,
                                    const RunIds& ids, const std::string& rootScriptName,
                                    const std::function<bool()>& shouldAbort) {
    SqlRunResult result;
    // The last frame is the running one. Pushing or popping can invalidate references into this
    // vector, so take frames.back() again afterwards.
    std::vector<SqlStackFrame> frames;
    std::vector<std::string> pendingComments;
    // Counts across all scripts of the run, DO calls included, blanks and comments not. For
    // "SELECT 1; DO s; SELECT 2" with one statement in s, the numbers are 1 for the first SELECT,
    // 2 for DO, 3 for the statement in s and 4 for the last SELECT, whose rows are stored as
    // "Statement 4". The successCount is then 3, as DO itself is not added.
    int statementNumber = 0;

    auto flushPendingComments = [&] {
        if (pendingComments.empty()) return;
        std::string joined;
        for (std::size_t i = 0; i < pendingComments.size(); ++i) joined += (i ? "\n" : "") + pendingComments[i];
        pendingComments.clear();
        logCommentOnlyStatement(manager, joined, source, ids.flowId, ids.stepId);
    };
    // Fills in the error fields and hands back the result, still holding the rows and successCount
    // of the statements that ran before. It reads statementCancelled, so that has to be set before
    // the call.
    auto fail = [&](const std::string& error) {
        // A statement the user's Stop interrupted ended as asked: no error on the quiet console.
        if (result.statementCancelled) logInfo("[SQL stack] STOPPED by the user: " + error);
        // The caller says the failure (its dialog, a batch run's ERROR line): again only with --verbose.
        else logInfo("[SQL stack] ERROR " + error);
        flushPendingComments();
        result.errorCount = 1;
        result.errors = {error};
        result.firstError = error;
        result.failedStatementNumber = statementNumber;
        result.hasError = true;
        return result;
    };

    SqlStackFrame root;
    root.scriptName = rootScriptName;
    root.statements = SqlStatementSplitter::splitStatements(sql);
    interpreterTrace("[SQL stack] START script=\"" + rootScriptName + "\" depth=1 (statements=" +
          std::to_string(root.statements.size()) + ")");
    frames.push_back(std::move(root));

    while (!frames.empty()) {
        // Asked on every turn of the loop, also when a frame is about to return. A stop seen here
        // sets abortedByUser without an error, unlike a statement that was interrupted while
        // running.
        if (shouldAbort && shouldAbort()) {
            interpreterTrace("[SQL stack] User-requested abort (between statements)");
            flushPendingComments();
            result.abortedByUser = true;
            return result;
        }
        SqlStackFrame& frame = frames.back();
        if (frame.nextIndex >= frame.statements.size()) {
            if (frames.size() == 1) {
                interpreterTrace("[SQL stack] FINISH script=\"" + frame.scriptName + "\" depth=1 — root script completed");
                frames.clear();
                break;
            }
            // The finished frame is moved out before the pop because its resume index and names
            // are still needed below; the reference frame is no longer valid after it.
            SqlStackFrame done = std::move(frames.back());
            frames.pop_back();
            SqlStackFrame& caller = frames.back();
            caller.nextIndex = static_cast<std::size_t>(done.resumeIndex);
            interpreterTrace("[SQL stack] RETURN from \"" + done.scriptName + "\" → resume \"" + caller.scriptName +
                  "\" at stmtIndex=" + std::to_string(done.resumeIndex) + "/" + std::to_string(caller.statements.size()) +
                  " (nesting depth=" + std::to_string(frames.size()) + "; this call was from \"" +
                  done.callerScriptName.value_or("") + "\" DO at stmt " +
                  std::to_string(done.callerDoIndex.value_or(0)) + ")");
            continue;
        }
        // The index moves on before the statement is handled, so each continue below goes to the
        // next statement and a DO call resumes after itself.
        const std::size_t index = frame.nextIndex++;
        const std::string& statement = frame.statements[index];
        if (trim(statement).empty()) continue;
        if (isCommentOrBlankOnly(statement)) {
            std::string block = statement;
            // Neighbouring comment-only statements are joined into one block; a blank statement or
            // real SQL ends it.
            while (frame.nextIndex < frame.statements.size() && !trim(frame.statements[frame.nextIndex]).empty() &&
                   isCommentOrBlankOnly(frame.statements[frame.nextIndex])) {
                block += "\n" + frame.statements[frame.nextIndex++];
            }
            pendingComments.push_back(std::move(block));
            continue;
        }
        // Comments in front of a statement are split off to be logged on their own, and only the
        // rest is parsed and executed.
        auto [leading, rest] = splitLeadingComments(statement);
        if (leading && !trim(*leading).empty()) pendingComments.push_back(*leading);
        if (rest.empty()) continue;
        // Rewriting comes before the DO test, so both the test and the dispatcher get the
        // rewritten text. The root frame carries no namespace, so its statements are left as they
        // are.
        if (frame.taskNamespace && !frame.taskNamespace->empty())
            rest = applyDoScriptTaskNamespace(rest, *frame.taskNamespace);
        // Flushing before the statement runs puts its comments ahead of it in the log, and for a
        // DO call ahead of everything the called script logs.
        flushPendingComments();
        ++statementNumber;

        if (auto call = SqlStatementSplitter::tryParseDoOnlyStatement(rest)) {
            const std::string& target = call->scriptName;
            // The root frame counts too, under rootScriptName. Without this test a script that
            // calls itself would run its statements again on each level until the depth limit.
            const bool onStack = std::any_of(frames.begin(), frames.end(),
                                             [&](const SqlStackFrame& f) { return f.scriptName == target; });
            if (onStack) {
                return fail("Recursive script call detected: " + callChainLabel(frames, target) +
                            "\n(DO targets a script that is already active on the call stack.)");
            }
            // The root is one of the ten frames, so nine nested calls fit and a DO in the tenth
            // frame fails before its script is loaded.
            if (frames.size() >= kMaxFrames) {
                return fail("Maximum script nesting depth (10) exceeded.\nChain: " + callChainLabel(frames) +
                            " → attempted " + quoted(target));
            }
            auto loaded = loadScriptBodyByName(manager, target);
            if (loaded.errorText) {
                return fail("Failed to load script " + quoted(target) + " from qxj_meta.sql_scripts:\n" +
                            *loaded.errorText + "\nCall stack (root → current): " + callChainLabel(frames));
            }
            if (loaded.notFound) {
                return fail("DO script not found: " + quoted(target) +
                            "\n(No row in qxj_meta.sql_scripts with this name.)\nCall stack (root → current): " +
                            callChainLabel(frames));
            }
            SqlStackFrame& caller = frames.back();
            SqlStackFrame child;
            child.scriptName = target;
            child.statements = SqlStatementSplitter::splitStatements(loaded.body);
            // With the DO at index 1, nextIndex is already 2: the caller resumes at 2 and
            // callerDoIndex is 1.
            child.resumeIndex = static_cast<long>(caller.nextIndex);
            child.callerScriptName = caller.scriptName;
            child.callerDoIndex = caller.nextIndex - 1;
            // A namespace is handed down to every deeper script. The first one comes from the step
            // id, if that has the form of a DO script task's temp name.
            if (caller.taskNamespace && !caller.taskNamespace->empty()) {
                child.taskNamespace = caller.taskNamespace;
            } else if (ids.stepId && isDoScriptTaskTempName(*ids.stepId)) {
                child.taskNamespace = trim(*ids.stepId);
            }
            interpreterTrace("[SQL stack] ENTER script=\"" + target + "\" depth=" + std::to_string(frames.size() + 1) +
                  " (caller=\"" + caller.scriptName + "\", DO at stmtIndex=" + std::to_string(*child.callerDoIndex) +
                  ", resumeCallerAtStmtIndex=" + std::to_string(child.resumeIndex) +
                  ", childStatements=" + std::to_string(child.statements.size()) +
                  (child.taskNamespace ? ", taskNamespace=" + *child.taskNamespace : "") + ")");
            frames.push_back(std::move(child));
            continue;
        }

        StatementOutcome outcome = CommandDispatch::executeCommand(rest, manager, ids, source, statementNumber);
        // Warnings are kept whether or not the statement succeeded.
        for (std::string& line : outcome.warnings) result.importWarnings.push_back(std::move(line));
        if (outcome.success) {
            if (outcome.queryRows)
                result.putQueryResult("Statement " + std::to_string(statementNumber), std::move(*outcome.queryRows));
            ++result.successCount;
            continue;
        }
        result.statementCancelled = outcome.cancelled;
        const SqlStackFrame& current = frames.back();
        // The global number starts at 1 and runs across scripts, while the index starts at 0
        // within its own script: "#3 (statement index 0 of 1 in that script)" is the first
        // statement of a called script.
        return fail("Script " + quoted(current.scriptName) + " failed at global statement #" +
                    std::to_string(statementNumber) + " (statement index " + std::to_string(index) + " of " +
                    std::to_string(current.statements.size()) + " in that script).\n" +
                    outcome.error.value_or("Unknown error") + "\nCall stack (root → current / failing frame): " +
                    callChainLabel(frames));
    }
    // Comments after the last statement have nothing following them to trigger the flush, so they
    // are logged here.
    flushPendingComments();
    return result;
}

}  // namespace fernhollow
