/*
 * Runs one statement of a script and turns its result or failure into a StatementOutcome.
 * executeCommand applies the policy first, then tries the keywords of the application's own
 * commands, and gives whatever matches none to DuckDB. Both routes resolve task variable
 * placeholders before they run anything and turn exceptions into error texts. CSV imports get
 * extra steps around the DuckDB call: the statement is fitted to its file, retried when records
 * are short, and checked afterwards for values that were lost.
 */
#include "core/sql_executor/command_dispatch.h"

#include <chrono>
#include <iostream>

#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/qxj/export_excel_options.h"
#include "core/secrets/secret_redaction.h"
#include "core/sql_executor/app_command_registry.h"
#include "core/sql_executor/credential_statement_policy.h"
#include "core/sql_executor/csv_task_conversion_check.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_generators/csv_statement_shape.h"
#include "core/sql_executor/failure_text.h"
#include "core/sql_executor/interpreter_policy.h"
#include "core/sql_executor/sql_statement_splitter.h"
#include "core/sql_executor/sql_text.h"
#include "core/utils/config_regex.h"
#include "core/utils/console_log.h"
#include "core/variables/task_variable_placeholder_resolver.h"

namespace fernhollow {

using namespace sql_text;

namespace {

// Console lines never show a secret value that a statement of this process resolved.
void trace(const std::string& line) { logTrace(ResolvedSecretValues::mask(line)); }
// A statement's failure reaches the run's caller, who says it (a dialog, a batch run's ERROR
// line): on the console it is said again only with --verbose.
void traceFailure(const std::string& line) { logInfo(ResolvedSecretValues::mask(line)); }

std::string statementPrefix(int n) { return "Statement " + std::to_string(n) + ": "; }
std::string tracePrefix(int n) { return "  [Statement " + std::to_string(n) + "] "; }

StatementOutcome failed(std::string error, bool cancelled = false) {
    return StatementOutcome{false, std::move(error), std::nullopt, cancelled};
}

// Only the gateway's typed signal counts as a stop, never words in an error text.
bool isUserStop(const std::exception& error) { return dynamic_cast<const DuckDbCancelledException*>(&error) != nullptr; }

// Statements that DuckDB runs the interpreter knows by their first words; others run with a
// warning. Besides the usual verbs, the forms the task generators write themselves (the variables
// of Set Variable, Statistics, Total, Count and Cleanse Fields), so a flow's own statements never
// warn; a user's WITH, INSERT, PRAGMA or SET of a setting still does.
constexpr const char* kRecognisedSqlVerbs[] = {"CREATE", "SELECT", "UPDATE", "ALTER", "COPY", "SET VARIABLE "};

// Expects text that is already upper case and looks at its first characters alone, so a statement
// that opens with a comment is not recognised even with a SELECT below it. The result changes the
// wording of traces and errors and whether a created table is verified, not whether the statement
// runs.
bool isRecognisedSql(const std::string& upper) {
    for (const char* verb : kRecognisedSqlVerbs) {
        if (startsWith(upper, verb)) return true;
    }
    return false;
}

// Uses the steady clock, so a change of the system time during a command cannot distort the
// duration.
int64_t millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// Console check after CREATE ... TABLE; never changes the statement's result. The count DuckDB gave
// for the rows the statement wrote is used when there is one: nothing changed since.
void verifyCreatedTable(DuckDbManager& manager, const std::string& sql, int n, std::optional<int64_t> rowsCreated) {
    trace(tracePrefix(n) + "Detected CREATE TABLE statement, verifying table creation...");
    // Captures the name together with its quotes, which are stripped below: CREATE OR REPLACE
    // TABLE "Sales" AS ... gives Sales. A statement the pattern does not fit, such as CREATE VIEW,
    // ends the check without a count.
    static const ConfigRegex pattern("CREATE\\s+(?:OR\\s+REPLACE\\s+)?TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\S+)", true);
    auto match = pattern.search(sql);
    if (!match || !match->group(1)) return;
    std::string name = *match->group(1);
    if (name.size() >= 2 && ((name.front() == '"' && name.back() == '"') || (name.front() == '\'' && name.back() == '\'')))
        name = name.substr(1, name.size() - 2);
    try {
        std::string count;
        if (rowsCreated) {
            count = std::to_string(*rowsCreated);
        } else {
            auto rows = manager.query("SELECT COUNT(*) as row_count FROM \"" + name + "\"");
            if (rows.empty() || rows.front().empty()) return;
            const auto& value = rows.front().value(0);
            // COUNT(*) gives one row with one value; it is compared as text below so that both
            // sources of the count share the same path.
            count = isNull(value) ? "unknown" : dbValueText(value);
        }
        trace("  ✓ Table " + name + " created with " + count + " rows");
        if (count == "0") trace("  ⚠ WARNING: Table " + name + " has 0 rows - data may not have loaded correctly");
    } catch (const std::exception& error) {
        trace("  ⚠ Could not verify row count for table " + name + ": " + failureText(error));
    }
}

// Runs a command with its handler and keeps one command-log row around it: logBefore opens the
// row, logAfter closes it with the outcome. `statement` is the whole text and goes to the log,
// while `commandText` starts at the keyword and goes to the handler.
StatementOutcome runAppCommand(const AppCommandDescriptor& descriptor, const std::string& statement,
                               const std::string& commandText, DuckDbManager& manager, const RunIds& ids,
                               const std::string& source, int n) {
    const std::string label = descriptor.label;
    SqlLogger* logger = manager.logger();
    // Stays at -1 when there is no logger or the first log call fails. logAfter then does nothing,
    // so trouble with the log never stops the command.
    int64_t logId = -1;
    if (logger) {
        try {
            logId = logger->logBefore(source, statement, ids.flowId, ids.stepId);
        } catch (const std::exception& error) {
            trace("Warning: Failed to log before " + label + ": " + error.what());
            logId = -1;
        }
    }
    const auto started = std::chrono::steady_clock::now();
    auto logAfter = [&](const std::optional<std::string>& summary, std::optional<int64_t> rows, const char* status,
                        const std::optional<std::string>& errorMessage) {
        // The manager is asked for its logger again, so one that has gone since the start is
        // skipped instead of used.
        if (logId < 0 || !manager.logger()) return;
        try {
            manager.logger()->logAfter(millisSince(started), logId, summary, rows, status, errorMessage);
        } catch (const std::exception& error) {
            trace("Warning: Failed to log after " + label + ": " + error.what());
        }
    };
    try {
        // Checked inside the try, so a missing project path is logged and reported through the
        // same handler as a failed import.
        if (descriptor.needsProjectPath) {
            auto path = manager.currentPath();
            if (!path || path->empty())
                throw FernhollowException("No database file is open; open a Fernhollow project first.");
        }
        // Plain mode is used because the text goes to a handler and not to DuckDB. The unresolved
        // text is passed on too, as the context's writtenText.
        const std::string resolved =
            CommandDispatch::resolveTaskVariableText(manager, label, TaskVariableResolveMode::plain, n, commandText);
        auto handler = AppCommandRegistry::handlerFor(descriptor.command);
        if (!handler) {
            throw FernhollowException(std::string(descriptor.keyword) +
                                      " is not available: no handler is registered for this command.");
        }
        AppCommandContext context{manager,
                                        source,
                                        ids.flowId,
                                        ids.scriptId,
                                        ids.stepId,
                                        CommandDispatch::originFlowIdForMetadata(source, ids.flowId),
                                        CommandDispatch::originScriptIdForMetadata(source, ids.scriptId),
                                        commandText};
        // The list belongs to this call, so a handler may write through the pointer only until it
        // returns.
        std::vector<std::string> warnings;
        context.warnings = &warnings;
        const int64_t rows = (*handler)(resolved, context);
        // An import that returns 120 gives "QXJ IMPORT EXCEL completed (120 rows)". For other
        // commands the number is left out, and the log gets 0 whatever the handler returned.
        const std::string summary =
            descriptor.isImport ? label + " completed (" + std::to_string(rows) + " rows)" : label + " completed";
        logAfter(summary, descriptor.isImport ? rows : 0, "success", std::nullopt);
        for (const std::string& line : warnings) trace(tracePrefix(n) + line);
        trace(tracePrefix(n) + label +
              (descriptor.isImport ? " completed (not sent to DuckDB parser)" : " completed (not sent to DuckDB)"));
        StatementOutcome outcome{true, std::nullopt, std::nullopt};
        // Moved only after the loop above has traced the lines, since the move leaves the local
        // list without them.
        outcome.warnings = std::move(warnings);
        return outcome;
    } catch (const ExportExcelValidationException& validation) {
        // This rethrow leaves the function; the std::exception handler below belongs to the same
        // try and does not see it. For the Excel export the validation text is reported without
        // the descriptor's failure prefix.
        if (descriptor.command != AppCommand::exportToExcel) throw;
        const std::string text = validation.toString();
        traceFailure(tracePrefix(n) + "QXJ Excel export validation error: " + text);
        logAfter(std::nullopt, 0, "error", text);
        return failed(statementPrefix(n) + text);
    } catch (const std::exception& error) {
        const std::string text = failureText(error);
        const std::string message = statementPrefix(n) + descriptor.failurePrefix + text;
        // A failed PNG export logs the full message and no row count; the other commands log the
        // bare failure text and 0 rows.
        const bool png = descriptor.command == AppCommand::exportToPng;
        logAfter(std::nullopt, png ? std::nullopt : std::optional<int64_t>(0), "error", png ? message : text);
        traceFailure(tracePrefix(n) + message);
        return failed(message, isUserStop(error));
    }
}

// A statement that finishes a CSV import runs without a command-log row of its own: the import's
// row is the one that made its table, and what the casts lost is noted there. A failure still
// leaves its error row; a Stop asked for before it stops it.
StatementOutcome runCsvImportFinishingStatement(const std::string& statement, DuckDbManager& manager,
                                                const std::string& source, int n) {
    trace(tracePrefix(n) + "Executing command: " + oneLinePreview(statement, 80) + "...");
    StatementOutcome outcome{true, std::nullopt, std::nullopt};
    // The try covers only the statement itself. An exception from the conversion check after it
    // passes on to executeCommand.
    try {
        // The statement goes through execute() and not runLoggedCommand(), so a pending stop is
        // tested by hand. Throwing the typed exception lets the handler below mark the outcome as
        // cancelled.
        if (manager.isUserCancelRequested()) throw DuckDbCancelledException();
        manager.execute(statement);
    } catch (const std::exception& error) {
        traceFailure(tracePrefix(n) + "DuckDB error: " + error.what());
        if (SqlLogger* logger = manager.logger()) logger->logCsvImportFailure(statement, source, error.what());
        return failed(statementPrefix(n) + error.what(), isUserStop(error));
    }
    // A wizard's import replayed: a loss is told, as the wizard told it.
    checkReplayedCsvImport(manager, statement, source, [n, &outcome](const std::string& line) {
        trace(tracePrefix(n) + line);
        outcome.warnings.push_back(line);
    });
    return outcome;
}

// Works in a fixed order: the secret check on the text as written, variable resolution, a policy
// check of the changed text, the CSV steps, then the logged run. From resolution on, each step
// must use `resolved` and not `statement`, because the CSV steps may rewrite it again.
StatementOutcome runDuckDbStatement(const std::string& statement, DuckDbManager& manager, const RunIds& ids,
                                    const std::string& source, int n) {
    // Has to come before resolution, because afterwards the placeholders it looks for may have
    // been replaced by their values.
    if (auto refusal = CredentialStatementPolicy::secretPlaceholderRefusal(statement)) {
        trace(tracePrefix(n) + statementPrefix(n) + *refusal);
        return failed(statementPrefix(n) + *refusal);
    }
    std::string resolved;
    try {
        resolved = CommandDispatch::resolveTaskVariableText(manager, "DuckDB SQL", TaskVariableResolveMode::sql, n,
                                                            statement);
    } catch (const std::exception& error) {
        const std::string text = failureText(error);
        trace(tracePrefix(n) + text);
        // No prefix is added: for a placeholder that cannot be resolved, resolveTaskVariableText
        // has already put "Statement 4: " or the like in front.
        return failed(text);
    }
    // The statement itself passed the policy already; only a resolved text needs a second look.
    const bool changed = resolved != statement;
    if (auto refusal = changed ? InterpreterPolicy::interpreterCommandPolicyError(resolved, statementTypeProbe(manager))
                               : std::nullopt) {
        trace(tracePrefix(n) + statementPrefix(n) + *refusal);
        return failed(statementPrefix(n) + *refusal);
    }
    // A logged CSV import reads its file by position: one whose columns moved reads them by name,
    // one that lost a column stops before its table is replaced. A flow's own import was made from
    // its task's fields against the file just before.
    const bool flowScript = source == "Visual Flow" || source == "Flow";
    // These statements return from this block, so they are neither fitted to the file nor retried
    // with padding below.
    if (isCsvImportFinishingStatement(resolved)) {
        // A replay finished its import with the read already.
        if (!flowScript && csvImportAlreadyFinished(manager, resolved)) return StatementOutcome{true, std::nullopt, std::nullopt};
        return runCsvImportFinishingStatement(resolved, manager, source, n);
    }
    // For a flow's script the shape is just the unchanged statement, with no message and no note,
    // so the code below needs no second case.
    CsvStatementShape shape = flowScript ? CsvStatementShape{resolved, std::nullopt, {}} : csvStatementAgainstFile(resolved);
    // A message means the import must not run. The failure is logged here because
    // runLoggedCommand, which would otherwise be the logged call, is not reached.
    if (shape.message) {
        trace(tracePrefix(n) + *shape.message);
        if (SqlLogger* logger = manager.logger()) logger->logCsvImportFailure(resolved, source, *shape.message);
        return failed(statementPrefix(n) + *shape.message);
    }
    resolved = std::move(shape.statement);
    if (!shape.note.empty()) trace(tracePrefix(n) + "WARNING: " + shape.note);
    // Taken after the CSV step, so the verb is tested on the text that is about to run.
    const std::string upper = toUpper(resolved);
    const bool recognised = isRecognisedSql(upper);
    if (recognised) {
        trace(tracePrefix(n) + "Executing command: " + oneLinePreview(resolved, 80) + "...");
    } else {
        trace(tracePrefix(n) + "WARNING: Command does not match known SQL patterns, but attempting to execute anyway: " +
              oneLinePreview(resolved, 100) + "...");
    }
    LoggedCommandOptions options{ids.flowId, ids.scriptId, ids.stepId};
    try {
        // A logged CSV import whose file has records shorter than its layout: their missing
        // trailing fields read as NULL, and that is said.
        std::string paddedNote;
        QueryResult result;
        try {
            result = manager.runLoggedCommand(source, resolved, options);
        } catch (const DuckDbException& error) {
            // Only an error that yields a padded statement is retried, and only once: a second
            // failure is thrown out of this handler to the outer ones. The bare `throw` keeps the
            // exception's own type, which isUserStop needs.
            auto padded = csvStatementPaddingShortRecords(resolved, error.what());
            if (!padded) throw;
            resolved = std::move(padded->statement);
            paddedNote = std::move(padded->note);
            trace(tracePrefix(n) + "WARNING: " + paddedNote);
            result = manager.runLoggedCommand(source, resolved, options);
        }
        // A SELECT that finds nothing also takes the second branch and is reported by its affected
        // rows.
        if (!result.rows.empty()) {
            trace(tracePrefix(n) + "Query returned " + std::to_string(result.rows.size()) + " rows (" +
                  std::to_string(result.elapsedMs) + "ms)");
        } else {
            trace(tracePrefix(n) + "Statement executed successfully (" + std::to_string(result.rowsAffected) +
                  " rows affected, " + std::to_string(result.elapsedMs) + "ms)");
        }
        StatementOutcome outcome{true, std::nullopt, std::nullopt};
        if (!shape.note.empty()) outcome.warnings.push_back("WARNING: " + shape.note);
        if (!paddedNote.empty()) outcome.warnings.push_back("WARNING: " + paddedNote);
        // A wide first test: both words may stand anywhere, so CREATE VIEW v AS SELECT * FROM
        // table_a passes too. The pattern in verifyCreatedTable then rules it out for the row
        // count.
        if (recognised && upper.find("CREATE") != std::string::npos && upper.find("TABLE") != std::string::npos) {
            verifyCreatedTable(manager, resolved, n, result.rowsCreated);
            // A wizard's import replayed: a loss is told, as the wizard told it.
            const auto warn = [n, &outcome](const std::string& line) {
                trace(tracePrefix(n) + line);
                outcome.warnings.push_back(line);
            };
            // The order of the operands matters. A flow's script skips the finishing step and goes
            // straight to the check; a replay tries to finish the read first and is checked here
            // only when that returns false.
            if (flowScript || !finishReplayedCsvRead(manager, resolved, source, warn))
                checkReplayedCsvImport(manager, resolved, source, warn);
        }
        // An empty result leaves queryRows unset, so callers cannot tell a query without rows from
        // a statement that returns none by this field.
        if (!result.rows.empty()) outcome.queryRows = result.rows.toRows();
        return outcome;
    } catch (const DuckDbException& error) {
        // This handler passes a user's stop on as cancelled; the one for std::exception below
        // always leaves that flag false.
        if (!recognised) {
            traceFailure(tracePrefix(n) + "Error executing unrecognized command: " + error.toString());
            return failed(statementPrefix(n) + error.toString(), isUserStop(error));
        }
        traceFailure(tracePrefix(n) + "DuckDB error: " + error.what());
        return failed(statementPrefix(n) + error.what(), isUserStop(error));
    } catch (const std::exception& error) {
        const std::string text = failureText(error);
        if (!recognised) {
            traceFailure(tracePrefix(n) + "Error executing unrecognized command: " + text);
            return failed(statementPrefix(n) + text);
        }
        traceFailure(tracePrefix(n) + "Error: Unexpected error: " + text);
        return failed(statementPrefix(n) + "Unexpected error: " + text);
    }
}

}  // namespace

// The first line that is neither blank nor a comment decides, and `keyword` has to be in upper
// case. For "IMPORT EXCEL", a comment line followed by "import excel sales.xlsx" returns "import
// excel sales.xlsx": leading comments are dropped and the writer's case is kept.
std::optional<std::string> CommandDispatch::extractCommandText(const std::string& statement, const std::string& keyword) {
    const auto lines = splitLines(statement);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isBlankLine(lines[i]) || isCommentLine(lines[i])) continue;
        if (!startsWith(toUpper(trim(lines[i])), keyword)) return std::nullopt;
        return trim(joinLines(lines, i));
    }
    // Text made only of blank lines and comments matches no keyword.
    return std::nullopt;
}

std::string CommandDispatch::resolveTaskVariableText(DuckDbManager& manager, const std::string& label,
                                                     TaskVariableResolveMode mode, int statementNumber,
                                                     const std::string& text) {
    // Text without placeholders returns untouched, so the resolver is not called for it.
    if (!TaskVariablePlaceholderResolver::containsPlaceholders(text)) return text;
    std::string resolved;
    try {
        resolved = TaskVariablePlaceholderResolver::resolve(text, manager, mode);
    } catch (const TaskVariableResolutionException& error) {
        // Rethrown as the application's general exception, with the statement number added, since
        // the resolver does not get that number.
        throw FernhollowException(statementPrefix(statementNumber) + error.message());
    }
    // Both versions go through trace(), which masks resolved secret values before they reach the
    // console.
    if (resolved != text) {
        trace("[TaskVariable] " + label + " (statement " + std::to_string(statementNumber) + ")");
        trace("[TaskVariable] Before:\n" + text);
        trace("[TaskVariable] After:\n" + resolved);
    }
    return resolved;
}

// Gives the trimmed flow id when the source is a flow, and nothing for a blank id: " Flow " with
// "f1 " gives "f1". The script counterpart below accepts a different source label, so a created
// table gets at most one of the two origins.
std::optional<std::string> CommandDispatch::originFlowIdForMetadata(const std::string& source,
                                                                    const std::optional<std::string>& flowId) {
    const std::string label = trim(source);
    if ((label == "Visual Flow" || label == "Flow") && flowId && !trim(*flowId).empty()) return trim(*flowId);
    return std::nullopt;
}

std::optional<std::string> CommandDispatch::originScriptIdForMetadata(const std::string& source,
                                                                      const std::optional<std::string>& scriptId) {
    if (trim(source) == "SQL Script" && scriptId && !trim(*scriptId).empty()) return trim(*scriptId);
    return std::nullopt;
}

// Entry point for one statement; `n` is its number and serves only in messages.
StatementOutcome CommandDispatch::executeCommand(const std::string& statement, DuckDbManager& manager,
                                                 const RunIds& ids, const std::string& source, int n) {
    try {
        const std::string s = trimLeft(statement);
        // Comes before the keyword loop, so the policy covers the application's commands as well
        // as the SQL for DuckDB.
        if (auto refusal = InterpreterPolicy::interpreterCommandPolicyError(s, statementTypeProbe(manager)))
            return failed(statementPrefix(n) + *refusal);
        // DO belongs to the stack interpreter, so it is refused here instead of being passed to
        // DuckDB as SQL.
        if (SqlStatementSplitter::tryParseDoOnlyStatement(s)) {
            return failed(statementPrefix(n) +
                          "`DO ScriptName` is a Visual Flow interpreter command and must not be sent to analytics "
                          "engine. It should have been handled by the stack interpreter.");
        }
        // The first descriptor whose keyword matches ends the search, and DuckDB gets the
        // statement only after all have failed to match.
        for (const auto& descriptor : appCommandDescriptors()) {
            auto commandText = extractCommandText(s, descriptor.keyword);
            if (!commandText) continue;
            // Answered with a fixed failure before the registry is asked, so a handler registered
            // for this command is not called from here.
            if (descriptor.command == AppCommand::runPython) {
                const std::string message = statementPrefix(n) + "This task type is currently unavailable.";
                trace(tracePrefix(n) + message);
                return failed(message);
            }
            return runAppCommand(descriptor, s, *commandText, manager, ids, source, n);
        }
        return runDuckDbStatement(s, manager, ids, source, n);
    } catch (const std::exception& error) {
        // Catches what the helpers let through, such as a rethrown validation error or a failure
        // in a CSV check outside their try blocks, so the run gets a failed outcome instead of an
        // exception.
        return failed(statementPrefix(n) + "Unexpected error: " + failureText(error));
    }
}

}  // namespace fernhollow
