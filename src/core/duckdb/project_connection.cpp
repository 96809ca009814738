/*
 * Runs SQL on the project's one connection by three routes: run prepares and executes a text
 * statement by statement (execute and query wrap it), executeParameterized reuses statements
 * cached by key, and executeOverRows feeds rows through an appender. Two pieces of state cross
 * these routes. The statement prepared by statementTypes is handed to run when the same text
 * follows, and dropped before the other two routes change data. The catalog question started by
 * the constructor is settled before anything that is not a plain read.
 */
#include "core/duckdb/project_connection.h"

#include <algorithm>
#include <deque>

#include "core/duckdb/duckdb_chunk_reader.h"
#include "core/duckdb/duckdb_handles.h"
#include "core/duckdb/log_readers_probe.h"
#include "core/duckdb/sql_statement_scanner.h"

namespace fernhollow {
namespace {

// The gateway's own transaction around a logged statement changes nothing that statement binds to,
// so the statement its kinds probe prepared stays good across it.
bool keepsKindsProbeStatement(const std::string& sql) { return sql == "BEGIN TRANSACTION" || sql == "COMMIT"; }

// Statements that write nothing to the project's tables: they run beside the catalog question.
constexpr duckdb_statement_type kPlainReads[] = {DUCKDB_STATEMENT_TYPE_SELECT, DUCKDB_STATEMENT_TYPE_EXPLAIN,
                                                 DUCKDB_STATEMENT_TYPE_SET, DUCKDB_STATEMENT_TYPE_VARIABLE_SET};

// A kind missing from the list counts as a write, so even BEGIN and COMMIT wait for the catalog
// answer in run.
bool isPlainRead(duckdb_statement_type type) {
    return std::find(std::begin(kPlainReads), std::end(kPlainReads), type) != std::end(kPlainReads);
}

// Indexes start at 1, as DuckDB counts parameters. Only integers, text and null are bound; any
// other kind throws a DuckDbApiError, which executeParameterized catches like a failed execution.
void bindParameter(duckdb_prepared_statement prepared, idx_t index, const DbValue& value) {
    duckdb_state state;
    if (const auto* integer = std::get_if<int64_t>(&value)) {
        state = duckdb_bind_int64(prepared, index, *integer);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        // The length is passed explicitly, so text holding a zero byte is not cut at it.
        state = duckdb_bind_varchar_length(prepared, index, text->data(), text->size());
    } else if (isNull(value)) {
        state = duckdb_bind_null(prepared, index);
    } else {
        throw DuckDbApiError("parameter " + std::to_string(index) + " has a type that is not bound", false);
    }
    if (state != DuckDBSuccess) throw DuckDbApiError("parameter " + std::to_string(index) + " could not be bound", false);
}

}  // namespace

ProjectConnection::ProjectConnection(std::unique_ptr<DuckDbDatabaseHandle> database,
                                     std::unique_ptr<DuckDbConnectionHandle> connection, std::string path)
    : database_(std::move(database)),
      connection_(std::move(connection)),
      path_(std::move(path)),
      logReadersProbe_(std::make_unique<LogReadersProbe>(database_->get())) {}

// Defined here because the header only declares the handle types, and unique_ptr needs them
// complete to delete them. Members go in reverse order of declaration: the probe, the prepared
// statements, the connection, then the database.
ProjectConnection::~ProjectConnection() = default;

duckdb_connection ProjectConnection::get() const { return connection_->get(); }

// The token is local and never set, so no caller can cancel the text. The result is 0 on success
// whatever the statement changed; failures come as exceptions.
int ProjectConnection::execute(const std::string& sql) {
    const StatementCancelToken unstoppable;
    mapStatementErrors("Error executing statement: ", [&] { return run(sql, nullptr, false, unstoppable); });
    return 0;
}

// Gives the rows of the text's last statement only; rows of earlier ones are fetched and dropped.
DbRows ProjectConnection::query(const std::string& sql) {
    const StatementCancelToken unstoppable;
    DbRowCollector sink;
    mapStatementErrors("Error executing query: ", [&] { return run(sql, &sink, true, unstoppable); });
    return std::move(sink.rows);
}

StatementRunOutcome ProjectConnection::run(const std::string& sql, DbRowSink* sink, bool collectRowsOfAnyStatement,
                                           const StatementCancelToken& token, const BeforeStatement& beforeStatement) {
    duckdb_connection connection = connection_->get();
    StatementRunOutcome outcome;
    auto failIfCancelled = [&token]() {
        if (token.cancelled) throw DuckDbCancelledException();
    };
    // A set token also marks the error as interrupted, whatever type DuckDB gave it, so that
    // mapStatementErrors turns it into a cancel.
    auto resultError = [&](duckdb_result& result) -> DuckDbApiError {
        const char* error = duckdb_result_error(&result);
        const bool interrupted = duckdb_result_error_type(&result) == DUCKDB_ERROR_INTERRUPT || token.cancelled;
        return DuckDbApiError(error ? error : "unknown error", interrupted);
    };
    // The kinds probe of this very text already parsed and prepared it: run that statement.
    std::unique_ptr<DuckDbPreparedStatement> handed;
    // For example, statementTypes("SELECT 1") followed by run("SELECT 1") skips the second parse.
    // The move empties the slot, so a further run of the same text prepares it again.
    if (lastKindsPrepared_ && lastKindsText_ == sql) {
        handed = std::move(lastKindsPrepared_);
    } else if (!keepsKindsProbeStatement(sql)) {
        lastKindsPrepared_.reset();  // something ran between the probe and its text
    }
    std::optional<DuckDbExtractedStatements> statements;
    if (!handed) statements.emplace(connection, sql);
    const idx_t count = handed ? 1 : statements->count();
    std::vector<std::string> texts;
    for (idx_t i = 0; i < count; ++i) {
        failIfCancelled();
        // Each statement is prepared only after the one before it has run: in "CREATE TABLE t(i
        // INT); SELECT * FROM t" the SELECT could not bind to t any earlier.
        std::unique_ptr<DuckDbPreparedStatement> prepared =
            handed ? std::move(handed) : std::make_unique<DuckDbPreparedStatement>(connection, *statements, i);
        const StatementInfo info = makeStatementInfo(prepared->type());
        outcome.statements.push_back(info);
        if (logReadersProbe_ && !isPlainRead(info.type)) settleLogReaders();
        if (beforeStatement) beforeStatement(info);
        const bool last = i + 1 == count;
        DuckDbResultHandle result;
        // A streaming result produces its rows as chunks are fetched, so the statement is finished
        // only once the loop below has drained it. The other kinds run to completion here.
        const duckdb_state state = info.returnsRows ? duckdb_execute_prepared_streaming(prepared->get(), result.out())
                                                    : duckdb_execute_prepared(prepared->get(), result.out());
        if (state != DuckDBSuccess) throw resultError(result.get());
        // The statement type is the same for BEGIN, COMMIT and ROLLBACK, so the first word of the
        // text tells them apart. In "BEGIN; INSERT ...; COMMIT" index 0 sets transactionOpen_ and
        // index 2 clears it. This comes after the error check, so a failed transaction statement
        // leaves the flag as it was.
        if (info.type == DUCKDB_STATEMENT_TYPE_TRANSACTION) {
            if (texts.empty()) texts = SqlStatementScanner::splitStatements(sql);
            const auto head = i < texts.size() ? SqlStatementScanner::headTokens(texts[i], 1) : std::vector<SqlToken>{};
            std::string word = head.empty() ? "" : head.front().text;
            for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            transactionOpen_ = word == "BEGIN" || word == "START";
            if (word == "ROLLBACK" || word == "ABORT") ensuredKeys_.clear();
        }
        const bool hasRows = duckdb_result_return_type(result.get()) == DUCKDB_RESULT_TYPE_QUERY_RESULT;
        // Only the last statement's rows reach the sink, so begin is called at most once in a run.
        const bool streamRows = last && sink && hasRows && (info.returnsRows || collectRowsOfAnyStatement);
        if (last) {
            outcome.lastStatement = info;
            if (!info.returnsRows) outcome.rowsChanged = static_cast<int64_t>(duckdb_rows_changed(result.out()));
        }
        // CREATE TABLE ... AS answers with the count of rows it wrote (a result of no kind, with one row).
        if (count == 1 && info.type == DUCKDB_STATEMENT_TYPE_CREATE && !streamRows &&
            duckdb_column_count(result.out()) == 1 && duckdb_column_type(result.out(), 0) == DUCKDB_TYPE_BIGINT) {
            DuckDbChunkHandle chunk(duckdb_fetch_chunk(result.get()));
            if (chunk && duckdb_data_chunk_get_size(chunk.get()) == 1) {
                duckdb_vector vector = duckdb_data_chunk_get_vector(chunk.get(), 0);
                uint64_t* validity = duckdb_vector_get_validity(vector);
                // DuckDB gives no validity mask when every value of the vector is valid.
                if (!validity || duckdb_validity_row_is_valid(validity, 0))
                    outcome.rowsCreated = static_cast<const int64_t*>(duckdb_vector_get_data(vector))[0];
            }
        }
        if (!hasRows) continue;
        std::optional<DuckDbChunkReader> reader;
        if (streamRows) {
            reader.emplace(result.get());
            sink->begin(reader->columns());
        }
        while (true) {
            DuckDbChunkHandle chunk(duckdb_fetch_chunk(result.get()));
            if (!chunk) {
                // A missing chunk means either the end of the rows or a failure while streaming;
                // only the result's error tells which.
                if (duckdb_result_error(result.out())) throw resultError(result.get());
                break;
            }
            failIfCancelled();
            // Without a reader the chunks are still fetched and freed, which runs a streaming
            // statement to its end and brings out its late errors.
            if (!reader) continue;
            const DbRowBlock block = reader->block(chunk.release());
            sink->block(block);
            outcome.rowsStreamed += static_cast<int64_t>(block.rowCount());
        }
    }
    return outcome;
}

// The SQL is read only when the key has no cached statement, so a key must stand for one text: a
// second text under the same key would run the first.
int64_t ProjectConnection::executeParameterized(const std::string& key, const std::string& sql,
                                                const std::vector<DbValue>& parameters) {
    // DuckDB may have folded data into the probe's prepared statement (an uncorrelated subquery), and this
    // statement changes data.
    lastKindsPrepared_.reset();
    settleLogReaders();
    // A statement prepared before its table changed may fail once: it is prepared afresh and tried again.
    for (int attempt = 0;; ++attempt) {
        try {
            auto& prepared = preparedStatements_[key];
            if (!prepared) prepared = std::make_unique<DuckDbPreparedStatement>(connection_->get(), sql);
            // Bindings of the previous call would otherwise stay, and a parameter left out now
            // would silently take its old value.
            duckdb_clear_bindings(prepared->get());
            for (idx_t i = 0; i < parameters.size(); ++i) bindParameter(prepared->get(), i + 1, parameters[i]);
            DuckDbResultHandle result;
            if (duckdb_execute_prepared(prepared->get(), result.out()) != DuckDBSuccess) {
                const char* error = duckdb_result_error(result.out());
                throw DuckDbApiError(error ? error : "unknown error", false);
            }
            return static_cast<int64_t>(duckdb_rows_changed(result.out()));
        } catch (const DuckDbApiError& error) {
            // The entry goes after either failure, so a broken statement is never kept. Whatever
            // the cause, the first failure leads to one more attempt, and the second is thrown to
            // the caller.
            preparedStatements_.erase(key);
            if (attempt > 0) throw DuckDbException(std::string("Error executing statement: ") + error.what());
        }
    }
}

// The statement reads the rows as a table. No table or column names are passed, so DuckDB's
// defaults apply: appended_data with columns col1, col2 and so on.
void ProjectConnection::executeOverRows(const std::string& sql, const std::vector<RowColumn>& columns,
                                        const std::vector<std::vector<DbValue>>& rows) {
    lastKindsPrepared_.reset();  // as for executeParameterized: this statement changes data
    settleLogReaders();
    // Owns the logical types while typeHandles holds their raw handles; a deque does not move its
    // elements as it grows.
    std::deque<DuckDbLogicalTypeHandle> types;
    std::vector<duckdb_logical_type> typeHandles;
    for (const RowColumn column : columns) {
        types.emplace_back(duckdb_create_logical_type(column == RowColumn::Integer ? DUCKDB_TYPE_BIGINT : DUCKDB_TYPE_VARCHAR));
        typeHandles.push_back(types.back().get());
    }
    duckdb_appender appender = nullptr;
    // The error text belongs to the appender, so it is copied into the message before the appender
    // is destroyed. This always throws, so the code after a call to it is not reached.
    auto fail = [&](const std::string& what) {
        const char* error = appender ? duckdb_appender_error(appender) : nullptr;
        std::string message = "Error executing statement: " + what + (error ? std::string(": ") + error : std::string());
        if (appender) duckdb_appender_destroy(&appender);
        throw DuckDbException(message);
    };
    if (duckdb_appender_create_query(connection_->get(), sql.c_str(), typeHandles.size(), typeHandles.data(), nullptr,
                                     nullptr, &appender) != DuckDBSuccess)
        fail("the rows' statement could not be prepared");
    for (const auto& row : rows) {
        if (row.size() != columns.size()) fail("a row has " + std::to_string(row.size()) + " values");
        for (size_t i = 0; i < row.size(); ++i) {
            const DbValue& value = row[i];
            duckdb_state state = DuckDBError;
            if (isNull(value)) {
                state = duckdb_append_null(appender);
            } else if (const auto* integer = std::get_if<int64_t>(&value); integer && columns[i] == RowColumn::Integer) {
                // Kinds must match exactly, with no conversion: the integer 5 in a Text column
                // falls through to the failure below.
                state = duckdb_append_int64(appender, *integer);
            } else if (const auto* text = std::get_if<std::string>(&value); text && columns[i] == RowColumn::Text) {
                state = duckdb_append_varchar_length(appender, text->data(), text->size());
            } else {
                fail("value " + std::to_string(i + 1) + " is not of its column's kind");
            }
            if (state != DuckDBSuccess) fail("value " + std::to_string(i + 1) + " could not be appended");
        }
        if (duckdb_appender_end_row(appender) != DuckDBSuccess) fail("a row could not be appended");
    }
    // Closing flushes the rows still buffered, so an error of the statement itself may first show
    // here.
    if (duckdb_appender_close(appender) != DuckDBSuccess) fail("the rows could not be written");
    duckdb_appender_destroy(&appender);
}

std::vector<StatementInfo> ProjectConnection::statementTypes(const std::string& sql) {
    // Kinds are answered from memory even after run has taken the prepared statement. The empty
    // check keeps the initial state, with its empty text, from passing for an answer.
    if (!lastKinds_.empty() && lastKindsText_ == sql) return lastKinds_;
    std::vector<StatementInfo> infos;
    std::unique_ptr<DuckDbPreparedStatement> single;
    lastKindsPrepared_.reset();
    try {
        DuckDbExtractedStatements statements(connection_->get(), sql);
        for (idx_t i = 0; i < statements.count(); ++i) {
            auto prepared = std::make_unique<DuckDbPreparedStatement>(connection_->get(), statements, i);
            infos.push_back(makeStatementInfo(prepared->type()));
            // A later statement may depend on an earlier one having run: only a lone statement is kept.
            if (statements.count() == 1) single = std::move(prepared);
        }
    } catch (const DuckDbApiError& error) {
        throw DuckDbException(std::string("Error preparing statement: ") + error.what());
    }
    // Stored only when every statement was prepared. After a failure the earlier text and its
    // kinds still belong together, merely without a prepared statement.
    lastKindsText_ = sql;
    lastKinds_ = infos;
    lastKindsPrepared_ = std::move(single);
    return infos;
}

// The key is recorded after create returns, so a create that throws is tried again next time. For
// the same reason create must not ask for its own key, or it would recurse.
void ProjectConnection::ensureOncePerProject(const std::string& key, const std::function<void()>& create) {
    if (ensuredKeys_.contains(key)) return;
    create();
    ensuredKeys_.insert(key);
}

// Uses the opening question's answer if there is one; after forgetLogReaders it asks on this
// connection, which also sees views and macros its own open transaction has not committed.
bool ProjectConnection::logReadersMayExist() {
    settleLogReaders();
    if (!logReaders_) logReaders_ = LogReadersProbe::ask(connection_->get());
    return *logReaders_;
}

// Resetting a probe that is still running interrupts its query and waits for it to stop.
void ProjectConnection::forgetLogReaders() {
    logReadersProbe_.reset();  // its answer may predate the statement
    logReaders_.reset();
}

// Blocks until the answer is in, then ends the probe and its connection. Later calls return at
// once.
void ProjectConnection::settleLogReaders() {
    if (!logReadersProbe_) return;
    logReaders_ = logReadersProbe_->answer();
    logReadersProbe_.reset();
}

// The remembered text and kinds stay, as they hold no prepared statement.
void ProjectConnection::releasePreparedStatements() {
    preparedStatements_.clear();
    lastKindsPrepared_.reset();
}

}  // namespace fernhollow
