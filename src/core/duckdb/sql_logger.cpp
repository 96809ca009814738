/*
 * Writes rows into qxj_meta.command_log through the SqlGateway, along two paths. A command that is
 * run gets a pending row from logBefore, whose returned id the caller hands to logAfter to fill in
 * the outcome; finished work such as imports or journal entries is inserted as one complete row.
 * Ids come from clock-based counters shared by the whole process, not from the database. After an
 * import from another project, the table's origin is also recorded in TableMetadataRegistry.
 * Database errors in the import methods and logAfter end as a console warning, so a logging
 * failure does not fail the import itself.
 */
#include "core/duckdb/sql_logger.h"

#include <algorithm>
#include <atomic>
#include <chrono>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/sql_gateway.h"
#include "core/duckdb/result_hasher.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/qxj/import_acl_qxj_command.h"
#include "core/qxj/import_qxj_qxj_command.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {


// Strictly increasing ids derived from the clock: two calls in the same tick still differ.
int64_t nextIncreasing(std::atomic<int64_t>& last, int64_t now) {
    // Lock-free update: when another thread changes last first, compare_exchange_weak reloads
    // previous and the loop computes next again. With last at 100 and now at 100 the result is
    // 101; with now at 250 it is 250. A clock that was set back therefore still yields growing ids
    // within this process.
    int64_t previous = last.load();
    int64_t next;
    do {
        next = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, next));
    return next;
}

// For SQL built as text: a missing value becomes the bare keyword NULL, not a quoted string.
// Statements with parameters use textOrNull instead.
std::string literalOrNull(const std::optional<std::string>& text) {
    return text ? duckDbSqlStringLiteral(*text) : "NULL";
}

DbValue textOrNull(const std::optional<std::string>& text) { return text ? DbValue(*text) : DbValue(); }

// The size check comes first because std::equal takes b's length on trust and would read past its
// end. The casts to unsigned char are needed because std::tolower is undefined for negative char
// values other than EOF.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Millisecond ids have their own counter and are about a thousand times smaller than the
// microsecond ones: the instant 1700000000123456 gives 1700000000123 here. The two kinds thus
// share the log_id column without meeting, but log_id alone does not order rows of both kinds by
// time.
int64_t nextEpochMillisId() {
    static std::atomic<int64_t> last{0};
    return nextIncreasing(last, utcNowMicros() / 1000);
}

int64_t nextEpochMicrosId() {
    static std::atomic<int64_t> last{0};
    // Leave room for the attempt numbers added by the writers.
    const int64_t id = nextIncreasing(last, utcNowMicros());
    // Moves last on only if it still equals id. With id 1000 it becomes 1007, so the next id is at
    // least 1008 and 1000 to 1007 stay free for retries. That matches the eight attempts in
    // logBefore; raising the attempt count there means raising the 7 here.
    int64_t expected = id;
    last.compare_exchange_strong(expected, id + 7);
    return id;
}

// Returns the id of the new pending row, or -1 when no attempt succeeded. logAfter ignores
// negative ids, so the caller can pass the result on without checking it and the command still
// runs. A closed database is the exception: it throws here, whereas the other logging methods
// return silently.
int64_t SqlLogger::logBefore(const std::string& source, const std::string& commandText,
                             const std::optional<std::string>& flowId, const std::optional<std::string>& stepId) {
    if (!gateway_.isOpen()) throw DuckDbException("Database must be open to log commands");
    const int64_t base = nextEpochMicrosId();
    std::string lastError;
    // The counter starts at 0 in each process, so after the clock was set back an id may already
    // be in the table from an earlier run. Each retry moves to the next id, up to base + 7. Any
    // std::exception leads to a retry, not just a duplicate id, and the last message is the one
    // reported.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int64_t logId = base + attempt;
        try {
            insertPending(logId, source, commandText, flowId, stepId);
            return logId;
        } catch (const std::exception& error) {
            lastError = error.what();
        }
    }
    consolePrint("Warning: Failed to log before command: " + lastError);
    return -1;
}

void SqlLogger::insertPending(int64_t logId, const std::string& source, const std::string& commandText,
                              const std::optional<std::string>& flowId, const std::optional<std::string>& stepId) {
    // The key names a statement that is prepared once, so this text must stay the same for the
    // key; a variant of the statement needs a key of its own. Errors pass through to logBefore,
    // which depends on them to try the next id.
    gateway_.executeParameterized(
        "command_log pending row",
        "INSERT INTO qxj_meta.command_log (log_id, ts_utc, user_name, project_id, flow_id, step_id, engine, "
        "command_text, source, status, rows_affected, duration_ms, result_summary, error_message, "
        "hash_of_result) VALUES ($1, now(), NULL, NULL, $2, $3, 'duckdb', $4, $5, 'pending', NULL, NULL, NULL, "
        "NULL, NULL)",
        {logId, textOrNull(flowId), textOrNull(stepId), commandText, source});
}

// Writes journal entries that already have their outcome and returns how many rows were written.
// Without skipExistingIds the rows go through the appender and the count is simply the number of
// entries. With it, entries whose log_id is already in the table are passed over, so the same
// journal can be replayed repeatedly without doubling rows.
int64_t SqlLogger::insertFinishedRows(const std::vector<CommandLogJournalEntry>& entries, bool skipExistingIds) {
    if (entries.empty()) return 0;
    if (!skipExistingIds) {
        appendFinishedRows(entries);
        return static_cast<int64_t>(entries.size());
    }
    // A replay counts the rows it wrote: one prepared text per row count.
    std::string sql =
        "INSERT INTO qxj_meta.command_log (log_id, ts_utc, user_name, project_id, flow_id, step_id, engine, "
        "command_text, source, status, rows_affected, duration_ms, result_summary, error_message, "
        "hash_of_result) VALUES ";
    std::vector<DbValue> parameters;
    parameters.reserve(entries.size() * 12);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Numbers the placeholders across the whole statement, 12 per row with k from 1 to 12. In
        // the second row (i = 1), p(3) gives $15. The 12 here must equal the number of values that
        // finishedRowValues returns, or later rows would read their neighbours' values.
        auto p = [&](int k) {
            std::string parameter = "$";
            parameter += std::to_string(i * 12 + k);
            return parameter;
        };
        sql += (i ? ", (" : "(") + p(1) + ", " + commandLogTimestampSql(p(2)) + ", NULL, NULL, " + p(3) + ", " + p(4) +
               ", 'duckdb', " + p(5) + ", " + p(6) + ", " + p(7) + ", " + p(8) + ", " + p(9) + ", " + p(10) + ", " +
               p(11) + ", " + p(12) + ")";
        const auto values = finishedRowValues(entries[i]);
        parameters.insert(parameters.end(), values.begin(), values.end());
    }
    // The conflict target needs a unique or primary key on log_id. Existing rows stay as they are
    // and are not part of the changed-row count: three entries of which one is already present
    // return 2.
    sql += " ON CONFLICT (log_id) DO NOTHING";
    // The row count is part of the key because the text grows with it. Under one shared key, a
    // batch of 5 could meet the statement prepared for a batch of 3.
    return gateway_.executeParameterized("command_log replayed rows " + std::to_string(entries.size()), sql, parameters);
}

// The order of these 12 values is a contract with two statements: p(1) to p(12) in
// insertFinishedRows and col1 to col12 in appendFinishedRows. A new or moved value has to change
// in both, and in the column kinds of the latter. The entry must already have an outcome.
std::vector<DbValue> SqlLogger::finishedRowValues(const CommandLogJournalEntry& entry) {
    const SqlLogger::Outcome& outcome = entry.outcome.value().row;
    return {entry.logId,
            entry.tsUtcMicros,
            textOrNull(entry.flowId),
            textOrNull(entry.stepId),
            entry.commandText,
            entry.source,
            outcome.status,
            outcome.rowsAffected ? DbValue(*outcome.rowsAffected) : DbValue(),
            outcome.durationMs,
            textOrNull(outcome.resultSummary),
            textOrNull(outcome.errorMessage),
            textOrNull(outcome.resultHash)};
}

void SqlLogger::appendFinishedRows(const std::vector<CommandLogJournalEntry>& entries) {
    using Column = SqlGateway::RowColumn;
    // Kinds by position, matching finishedRowValues: the id, the timestamp in microseconds, the
    // affected rows (8th) and the duration (9th) are integers, the other eight are text.
    static const std::vector<Column> columns = {Column::Integer, Column::Integer, Column::Text,    Column::Text,
                                                Column::Text,    Column::Text,    Column::Text,    Column::Integer,
                                                Column::Integer, Column::Text,    Column::Text,    Column::Text};
    static const std::string sql =
        "INSERT INTO qxj_meta.command_log (log_id, ts_utc, user_name, project_id, flow_id, step_id, engine, "
        "command_text, source, status, rows_affected, duration_ms, result_summary, error_message, "
        "hash_of_result) SELECT col1, " + commandLogTimestampSql("col2") +
        ", NULL, NULL, col3, col4, 'duckdb', col5, col6, col7, col8, col9, col10, col11, col12 FROM appended_data";
    std::vector<std::vector<DbValue>> rows;
    rows.reserve(entries.size());
    for (const auto& entry : entries) rows.push_back(finishedRowValues(entry));
    // There is no conflict clause on this path, so the ids must be new to the table. The success
    // messages are logged after this call, so a batch that throws reports none of its entries as
    // updated.
    gateway_.executeOverRows(sql, columns, rows);
    for (const auto& entry : entries)
        logInfo("Successfully updated log entry " + std::to_string(entry.logId) + " with status=" + entry.outcome->row.status);
}

// Turns UTC microseconds into the same form that now() takes in this column, so that replayed and
// directly written rows sort together by ts_utc. make_timestamp gives a timestamp without zone,
// timezone('UTC', ...) marks it as UTC, and the cast converts it to the session's zone. In a UTC+2
// session, 12:00 UTC is stored as 14:00, just as now() would be.
std::string commandLogTimestampSql(const std::string& microsParameter) {
    // now() is a TIMESTAMPTZ that the TIMESTAMP column reads in the session's time zone.
    return "CAST(timezone('UTC', make_timestamp(" + microsParameter + ")) AS TIMESTAMP)";
}

// Counterpart of logBefore for the same id. It does nothing when the project was closed meanwhile
// or when logBefore returned -1, and turns database errors into a warning, since the command
// itself has already run by now. Callers that need to see the error use completeEntry.
void SqlLogger::logAfter(int64_t durationMs, int64_t logId, const std::optional<std::string>& resultSummary,
                         std::optional<int64_t> rowsAffected, const std::string& status,
                         const std::optional<std::string>& errorMessage,
                         const std::optional<std::string>& resultHash) {
    if (!gateway_.isOpen() || logId < 0) return;
    try {
        completeEntry(durationMs, logId, resultSummary, rowsAffected, status, errorMessage, resultHash);
    } catch (const std::exception& error) {
        consolePrint("Warning: Failed to log after command (logId=" + std::to_string(logId) + "): " + error.what());
    }
}

void SqlLogger::completeEntry(int64_t durationMs, int64_t logId, const std::optional<std::string>& resultSummary,
                              std::optional<int64_t> rowsAffected, const std::string& status,
                              const std::optional<std::string>& errorMessage,
                              const std::optional<std::string>& resultHash) {
    // Sets all six outcome columns at once, so an absent optional overwrites its column with NULL
    // instead of keeping an earlier value.
    gateway_.executeParameterized(
        "command_log final row",
        "UPDATE qxj_meta.command_log SET status = $1, result_summary = $2, rows_affected = $3, duration_ms = $4, "
        "error_message = $5, hash_of_result = $6 WHERE log_id = $7",
        {status, textOrNull(resultSummary), rowsAffected ? DbValue(*rowsAffected) : DbValue(), durationMs,
         textOrNull(errorMessage), textOrNull(resultHash), logId});
    logInfo("Successfully updated log entry " + std::to_string(logId) + " with status=" + status);
}

// A null pointer means there was no result set and yields no row count, while an empty result
// still counts as 0 rows returned.
std::optional<std::string> SqlLogger::generateResultSummary(const DbRows* rows, std::optional<int64_t> rowsAffected) {
    return generateResultSummary(rows ? std::optional<int64_t>(static_cast<int64_t>(rows->size())) : std::nullopt,
                                 rowsAffected);
}

std::optional<std::string> SqlLogger::generateResultSummary(std::optional<int64_t> rowsReturned,
                                                            std::optional<int64_t> rowsAffected) {
    // A positive affected count wins over the returned rows. A count of 0 falls through: (5
    // returned, 0 affected) gives "5 rows returned", and (none, 0) gives no summary at all.
    if (rowsAffected && *rowsAffected > 0) return std::to_string(*rowsAffected) + " rows affected";
    if (!rowsReturned) return std::nullopt;
    return std::to_string(*rowsReturned) + " rows returned";
}

// No result and an empty result both give no hash, so the hash column cannot tell them apart; the
// result summary can. The hash depends on row order, because the rows are fed to the hasher one
// after another.
std::optional<std::string> SqlLogger::hashResults(const DbRows* rows) {
    if (!rows || rows->empty()) return std::nullopt;
    ResultHasher hasher;
    for (const DbRow& row : *rows) hasher.add(row);
    return hasher.finish();
}

// Shared writer for finished work, with status fixed to success. It makes a single attempt with a
// millisecond id and prints warning directly before the error text, so callers end that prefix
// with ": ". Columns that are not named, such as flow_id and duration_ms, keep their defaults.
void SqlLogger::insertFinishedRow(const std::string& source, const std::string& commandText, int64_t rowsAffected,
                                  const std::string& summary, const std::string& warning) {
    if (!gateway_.isOpen()) return;
    try {
        // execute runs every statement found in the text, so each string must go through
        // duckDbSqlStringLiteral. A command text that contains quotes or semicolons is then stored
        // as data instead of ending the literal.
        gateway_.execute(
            "INSERT INTO qxj_meta.command_log (log_id, ts_utc, engine, command_text, source, status, rows_affected, "
            "result_summary) VALUES (" +
            std::to_string(nextEpochMillisId()) + ", now(), 'duckdb', " + duckDbSqlStringLiteral(commandText) + ", " +
            duckDbSqlStringLiteral(source) + ", 'success', " + std::to_string(rowsAffected) + ", " +
            duckDbSqlStringLiteral(summary) + ")");
    } catch (const std::exception& error) {
        consolePrint(warning + error.what());
    }
}

// Common form for the import kinds below; kind appears in both the summary and the warning. For 3
// rows into t from CSV with the note "1 value changed", the summary reads: Imported 3 rows into
// table "t" from CSV. 1 value changed. An empty note leaves out the ". " as well.
void SqlLogger::logFileImport(const std::string& kind, const std::string& tableName, const std::string& commandText,
                              int64_t rowCount, const std::string& source, const std::string& lossNote) {
    insertFinishedRow(source, commandText, rowCount,
                      "Imported " + std::to_string(rowCount) + " rows into table \"" + tableName + "\" from " + kind +
                          (lossNote.empty() ? "" : ". " + lossNote),
                      "Warning: Failed to log " + kind + " import: ");
}

void SqlLogger::logExcelImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                               const std::string& source, const std::string& lossNote) {
    logFileImport("Excel", tableName, commandText, rowCount, source, lossNote);
}

void SqlLogger::logJsonImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                              const std::string& source, const std::string& lossNote) {
    logFileImport("JSON", tableName, commandText, rowCount, source, lossNote);
}

void SqlLogger::logCsvImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                             const std::string& source, const std::string& lossNote) {
    logFileImport("CSV", tableName, commandText, rowCount, source, lossNote);
}

// The error text goes into error_message and result_summary is not set. Because the status is
// 'error', noteCsvImportLoss passes this row over when it looks for the import to annotate.
void SqlLogger::logCsvImportFailure(const std::string& commandText, const std::string& source,
                                    const std::string& error) {
    if (!gateway_.isOpen()) return;
    try {
        gateway_.execute(
            "INSERT INTO qxj_meta.command_log (log_id, ts_utc, engine, command_text, source, status, error_message) "
            "VALUES (" + std::to_string(nextEpochMillisId()) + ", now(), 'duckdb', " + duckDbSqlStringLiteral(commandText) +
            ", " + duckDbSqlStringLiteral(source) + ", 'error', " + duckDbSqlStringLiteral(error) + ")");
    } catch (const std::exception& failure) {
        consolePrint(std::string("Warning: Failed to log the failed CSV import: ") + failure.what());
    }
}

void SqlLogger::logCsvImportLoss(const std::string& tableName, const std::string& source,
                                 const std::string& lossNote) {
    logImportConversionLoss(tableName, "CSV", source, lossNote);
}

// Adds the note to the row of the import that made the table, and falls back to a separate row
// through logCsvImportLoss when no such row is found or the update fails. The note is therefore
// still attempted for imports that were never logged.
void SqlLogger::noteCsvImportLoss(const std::string& tableName, const std::string& source,
                                  const std::string& lossNote) {
    if (!gateway_.isOpen()) return;
    // Must match, character for character, how the import's command text creates the table,
    // including the doubled quotes: a table a"b is searched as main."a""b". The closing quote
    // keeps table t from matching table t2.
    const std::string made = "CREATE OR REPLACE TABLE main.\"" + config_text::replaceAll(tableName, "\"", "\"\"") + "\" AS";
    try {
        // Run as a query because RETURNING is what tells whether a row was changed. contains
        // compares literally, so % and _ in table names have no special meaning. The newest match
        // wins, with log_id deciding between equal timestamps. An existing summary is kept and the
        // note follows it after ". "; an empty or NULL one is replaced by the note alone.
        const DbRows noted = gateway_.query(
            "UPDATE qxj_meta.command_log SET result_summary = CASE WHEN coalesce(result_summary, '') = '' THEN " +
            duckDbSqlStringLiteral(lossNote) + " ELSE result_summary || '. ' || " + duckDbSqlStringLiteral(lossNote) +
            " END WHERE log_id = (SELECT log_id FROM qxj_meta.command_log WHERE source = " +
            duckDbSqlStringLiteral(source) + " AND status = 'success' AND contains(command_text, " +
            duckDbSqlStringLiteral(made) + ") ORDER BY ts_utc DESC, log_id DESC LIMIT 1) RETURNING log_id");
        if (!noted.empty()) return;
    } catch (const std::exception& error) {
        consolePrint(std::string("Warning: Failed to note the CSV import's conversion check: ") + error.what());
    }
    logCsvImportLoss(tableName, source, lossNote);
}

void SqlLogger::logImportConversionLoss(const std::string& tableName, const std::string& kind,
                                        const std::string& source, const std::string& lossNote) {
    // The command text is only an SQL comment and the row count is 0, since the check imports
    // nothing itself. It lacks the CREATE OR REPLACE text that noteCsvImportLoss searches for.
    insertFinishedRow(source, "-- conversion check of table \"" + tableName + "\"", 0,
                      "Imported table \"" + tableName + "\" from " + kind + ". " + lossNote,
                      "Warning: Failed to log the " + kind + " import's conversion check: ");
}

void SqlLogger::logRestApiImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                                 const std::string& source, const std::string& lossNote) {
    logFileImport("REST API", tableName, commandText, rowCount, source, lossNote);
}

void SqlLogger::logGoogleSheetsImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                                      const std::string& source, const std::string& lossNote) {
    logFileImport("Google Sheets", tableName, commandText, rowCount, source, lossNote);
}

// Names the connection by its DSN if the mode is exactly "dsn" and a name is given, otherwise by
// its driver. The trimmed database follows, or the dbq path when the database is missing or blank.
// DSN Sales with database " erp " gives "DSN Sales · erp"; with both blank, nothing is added.
std::string SqlLogger::odbcLabel(const OdbcLabelParts& parts) {
    std::string label;
    if (parts.connectionMode == "dsn" && parts.dsnName && !parts.dsnName->empty()) {
        label = "DSN " + *parts.dsnName;
    } else {
        label = parts.driverName;
    }
    const std::string database = parts.database ? config_text::trim(*parts.database) : "";
    const std::string dbq = parts.dbqPath ? config_text::trim(*parts.dbqPath) : "";
    if (!database.empty()) {
        label += " \u00b7 " + database;
    } else if (!dbq.empty()) {
        label += " \u00b7 " + dbq;
    }
    return label;
}

void SqlLogger::logOdbcImport(const std::string& tableName, const std::string& commandText,
                              const OdbcLabelParts& label, int64_t rowCount) {
    insertFinishedRow("odbc_import", commandText, rowCount,
                      "Imported " + std::to_string(rowCount) + " rows into \"" + tableName + "\" from ODBC (" +
                          odbcLabel(label) + ")",
                      "Warning: Failed to log ODBC import: ");
}

void SqlLogger::logOdbcImportLoss(const std::string& tableName, const std::string& source,
                                  const std::string& lossNote) {
    insertFinishedRow(source, "-- conversion check of table \"" + tableName + "\"", 0,
                      "Imported table \"" + tableName + "\" from ODBC. " + lossNote,
                      "Warning: Failed to log the ODBC import's conversion check: ");
}

void SqlLogger::logPrintReportImport(const std::string& commandText, int64_t rowCount, const std::string& source,
                                     const std::string& tableName) {
    insertFinishedRow(source, commandText, rowCount,
                      "Imported " + std::to_string(rowCount) + " rows into table \"" + tableName + "\"",
                      "Warning: Failed to log print report import: ");
}

void SqlLogger::logAclTableImport(const std::string& aclProjectPath, const std::string& tableName, int64_t rowCount,
                                  const std::string& source, const std::string& sourceTable) {
    if (!gateway_.isOpen()) return;
    // Built outside the try block, so an error from building the command reaches the caller
    // instead of becoming a warning.
    const std::string command = buildImportAclCommand(tableName, aclProjectPath, sourceTable);
    try {
        gateway_.execute(
            "INSERT INTO qxj_meta.command_log (log_id, ts_utc, engine, command_text, source, status, rows_affected, "
            "result_summary) VALUES (" +
            std::to_string(nextEpochMillisId()) + ", now(), 'duckdb', " + duckDbSqlStringLiteral(command) + ", " +
            duckDbSqlStringLiteral(source) + ", 'success', " + std::to_string(rowCount) + ", " +
            duckDbSqlStringLiteral("Imported " + std::to_string(rowCount) + " rows into \"" + tableName +
                                   "\" from ACL table \"" + sourceTable + "\"") +
            ")");
        // Shares the try block with the insert: a failed insert skips the origin record, and a
        // failure here prints the same warning, although the log row has already been written by
        // then.
        TableMetadataRegistry::recordCreation(source, command, gateway_, tableName);
    } catch (const std::exception& error) {
        consolePrint(std::string("Warning: Failed to log ACL table import: ") + error.what());
    }
}

// Logs successful and failed table imports alike. status is stored as given but compared without
// regard to case, so "SUCCESS" also counts as success. Only a success with a written log row goes
// on to record the table's origin.
void SqlLogger::logQxjTableImport(const std::string& tableName, int64_t rowCount, const std::string& sourceTable,
                                  const std::string& sourceProjectPath, const std::string& status,
                                  const std::optional<std::string>& errorMessage) {
    if (!gateway_.isOpen()) return;
    const std::string source = "import_from_qxj_project";
    const std::string command = buildImportQxjCommand(tableName, sourceProjectPath, sourceTable);
    const bool success = equalsIgnoringCase(status, "success");
    const std::string summary = success ? "Imported " + std::to_string(rowCount) + " rows into \"" + tableName +
                                              "\" from QXJ table \"" + sourceTable + "\""
                                        : "QXJ table import failed";
    const int64_t base = nextEpochMicrosId();
    std::string lastError;
    // Five attempts use base to base + 4, which fits the room that nextEpochMicrosId leaves after
    // an id.
    for (int attempt = 0; attempt < 5; ++attempt) {
        try {
            gateway_.execute(
                "INSERT INTO qxj_meta.command_log (log_id, ts_utc, engine, command_text, source, status, "
                "rows_affected, result_summary, error_message) VALUES (" +
                std::to_string(base + attempt) + ", now(), 'duckdb', " + duckDbSqlStringLiteral(command) + ", " +
                duckDbSqlStringLiteral(source) + ", " + duckDbSqlStringLiteral(status) + ", " +
                std::to_string(rowCount) + ", " + duckDbSqlStringLiteral(summary) + ", " +
                literalOrNull(errorMessage) + ")");
            // An empty lastError is the sign of success after the loop. If attempt 0 fails and
            // attempt 1 succeeds, the first message would otherwise still be there and the import
            // would be reported as not logged.
            lastError.clear();
            break;
        } catch (const std::exception& error) {
            lastError = error.what();
        }
    }
    if (!lastError.empty()) {
        consolePrint("Warning: Failed to log QXJ table import: " + lastError);
        return;
    }
    if (!success) return;
    try {
        TableMetadataRegistry::recordCreation(source, command, gateway_, tableName);
    } catch (const std::exception& error) {
        consolePrint(std::string("Warning: Failed to log QXJ table import: ") + error.what());
    }
}

// Stores the dump as the command text, with rows_affected NULL because no table is involved. The
// id comes from the microsecond counter, but there is a single attempt and a failure only prints a
// warning.
void SqlLogger::logRestApiHttpDebug(const std::string& dumpText) {
    if (!gateway_.isOpen()) return;
    try {
        gateway_.execute(
            "INSERT INTO qxj_meta.command_log (log_id, ts_utc, engine, command_text, source, status, rows_affected, "
            "result_summary) VALUES (" +
            std::to_string(nextEpochMicrosId()) + ", now(), 'duckdb', " + duckDbSqlStringLiteral(dumpText) +
            ", 'rest_api_http_debug', 'success', NULL, 'REST API HTTP debug dump (temporary)')");
    } catch (const std::exception& error) {
        consolePrint(std::string("Warning: Failed to log REST API HTTP debug: ") + error.what());
    }
}

}  // namespace fernhollow
