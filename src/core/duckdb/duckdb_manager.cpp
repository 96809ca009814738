/*
 * Runs SQL on one open project database and keeps a command log of logged statements. Statement
 * calls hold the recursive statementMutex_ for their whole run, while the cancel token and the
 * connection pointer are guarded by the briefly held stateMutex_, so another thread can stop a
 * statement without waiting for it. Plain texts pass through runText. Logged ones enter at
 * runLoggedCommand, which either holds the finished log row back behind a journal or writes a
 * pending row before the statement and completes it after. The project must be opened first;
 * closing it writes the held rows before the connection goes.
 */
#include "core/duckdb/duckdb_manager.h"

#include <chrono>
#include <filesystem>
#include <random>
#include <utility>

#include "core/duckdb/command_log_journal.h"
#include "core/duckdb/console_print.h"
#include "core/duckdb/deferred_command_log.h"
#include "core/duckdb/duckdb_chunk_reader.h"
#include "core/duckdb/duckdb_handles.h"
#include "core/duckdb/fernhollow_sql_functions.h"
#include "core/duckdb/import_aside_tables.h"
#include "core/duckdb/result_hasher.h"
#include "core/duckdb/statement_description.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/startup_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/utils/config_regex.h"

namespace fernhollow {
namespace {

constexpr const char* kNoConnectionExecute = "No database open or connection is invalid. Call openProject() first.";
constexpr const char* kNoConnectionQuery = "No database open. Call openProject() first.";
constexpr const char* kBeginText = "BEGIN TRANSACTION";
constexpr const char* kCommitText = "COMMIT";

// The steady clock ignores changes of the wall clock, so a duration cannot turn negative.
// Fractions are cut off: 1999 microseconds count as 1 ms.
int64_t millisecondsSince(std::chrono::steady_clock::time_point started) {
    return static_cast<int64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
}

// Statements that may share one transaction with their final log row: one commit instead of two. A text
// of these alone runs as one transaction with its log row written later.
constexpr duckdb_statement_type kTransactionalKinds[] = {
    DUCKDB_STATEMENT_TYPE_SELECT, DUCKDB_STATEMENT_TYPE_INSERT, DUCKDB_STATEMENT_TYPE_UPDATE,
    DUCKDB_STATEMENT_TYPE_DELETE, DUCKDB_STATEMENT_TYPE_CREATE, DUCKDB_STATEMENT_TYPE_DROP,
    DUCKDB_STATEMENT_TYPE_ALTER,  DUCKDB_STATEMENT_TYPE_EXPLAIN,
};

// Statements that read no table they do not name, and open no transaction: the log rows held back can
// wait past them. A COPY reads the table or query it names (COPY FROM DATABASE comes as statements of
// no kind). Any other kind (a transaction, EXPORT, ATTACH, ...) has them written first.
constexpr duckdb_statement_type kKindsThatLeaveTheLogAlone[] = {
    DUCKDB_STATEMENT_TYPE_SELECT, DUCKDB_STATEMENT_TYPE_INSERT,  DUCKDB_STATEMENT_TYPE_UPDATE,
    DUCKDB_STATEMENT_TYPE_DELETE, DUCKDB_STATEMENT_TYPE_CREATE,  DUCKDB_STATEMENT_TYPE_DROP,
    DUCKDB_STATEMENT_TYPE_ALTER,  DUCKDB_STATEMENT_TYPE_EXPLAIN, DUCKDB_STATEMENT_TYPE_PRAGMA,
    DUCKDB_STATEMENT_TYPE_SET,    DUCKDB_STATEMENT_TYPE_VARIABLE_SET, DUCKDB_STATEMENT_TYPE_COPY,
};

template <size_t N>
bool isOneOf(duckdb_statement_type type, const duckdb_statement_type (&kinds)[N]) {
    return std::find(std::begin(kinds), std::end(kinds), type) != std::end(kinds);
}

// Finds substrings, not whole words: "review" counts as a mention of "view". For the callers a
// false hit costs only an early log write or a repeated question about views. The words must be
// lower case, since only the text is lowered.
template <size_t N>
bool mentionsAnyOf(const std::string& sql, const std::string (&lowerCaseWords)[N]) {
    // The cast matters for bytes above 127, as in UTF-8 text: std::tolower is undefined for
    // negative values.
    auto lowered = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    for (const std::string& word : lowerCaseWords) {
        auto found = std::search(sql.begin(), sql.end(), word.begin(), word.end(),
                                 [&](char a, char b) { return lowered(a) == b; });
        if (found != sql.end()) return true;
    }
    return false;
}

// The tables the held log rows go to, named anywhere in a text (in any case, quoted or not).
bool mentionsDeferredLogTables(const std::string& sql) {
    static const std::string names[] = {"command_log", "table_metadata"};
    return mentionsAnyOf(sql, names);
}

// Only a view or a macro reads those tables for a text that does not name them: the schema's own
// CREATE TABLE and ALTER TABLE of the log make none.
bool mayMakeLogReader(const std::string& sql) {
    // DuckDB accepts CREATE FUNCTION as another spelling of CREATE MACRO.
    static const std::string kinds[] = {"view", "macro", "function"};
    return mentionsAnyOf(sql, kinds);
}

// Keeps the chunks of a query as they stream (when asked to), feeding the hasher chunk by chunk.
class BlockSink : public DbRowSink {
public:
    explicit BlockSink(ResultHasher* hasher = nullptr, bool keep = true) : hasher_(hasher), keep_(keep) {}
    void begin(const DbRow::Columns& columns) override {
        if (hasher_) hasher_->begin(columns);
    }
    // Only blocks are kept and hashed; a row handed over on its own is dropped.
    void row(DbRow&&) override {}
    void block(const DbRowBlock& block) override {
        // Hashing does not depend on keep_, so a run that discards its rows still gets a result
        // hash.
        if (hasher_) hasher_->block(block);
        if (keep_) rows.append(block);
    }
    DbBlockRows rows;

private:
    // Borrowed and possibly null; the hasher must outlive the sink.
    ResultHasher* hasher_;
    bool keep_;
};

std::string fileTimeUtcText(const std::filesystem::path& path) {
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec) return "unknown";
    // The file clock may have another epoch than the system clock, so the age of the file is
    // carried over: a file written 5 seconds before now becomes system time minus 5 seconds. The
    // two now() calls differ slightly, which is close enough for a log line.
    const auto system = std::chrono::time_point_cast<std::chrono::microseconds>(
        time - std::filesystem::file_time_type::clock::now() + std::chrono::system_clock::now());
    const auto micros = system.time_since_epoch().count();
    return formatDbTimestamp(DbTimestamp{micros}) + "Z";
}

// Generated task output names: Task001, Task001_Task003 (exact case, no blanks).
bool isGeneratedTaskTableName(const std::string& name) {
    // Task12_Task3 matches, while task12 and Task12_copy do not. The name alone does not lead to a
    // drop: cleanupTemporaryTaskTables also asks for the recorded source.
    static const ConfigRegex pattern("Task\\d+(?:_Task\\d+)*");
    return pattern.matchWhole(name).has_value();
}

// Compares exactly. A table recorded with another source is left alone by the cleanup, even if its
// name looks generated.
bool isTaskOutputSource(const std::string& source) {
    return source == "Visual Flow" || source == "Flow" || source == "View Tables ad-hoc";
}

// The first heading that exists decides, and without one the first column is used. A value that is
// not text gives an empty name, which the task name pattern rejects, so the cleanup passes over
// that row.
std::string tableNameOfShowTablesRow(const DbRow& row) {
    for (const char* key : {"name", "table_name", "Name", "Table"}) {
        if (const DbValue* value = row.find(key)) {
            if (auto text = std::get_if<std::string>(value)) return *text;
            return {};
        }
    }
    if (!row.empty()) {
        if (auto text = std::get_if<std::string>(&row.value(0))) return *text;
    }
    return {};
}

// Doubles each quote inside the name, so that it stays one identifier: a"b becomes main."a""b".
std::string quotedMainTable(const std::string& name) {
    std::string quoted = "main.\"";
    for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Tables an import was still building aside when its process ended (see import_aside_tables.h).
void dropUnfinishedImportTables(DuckDbManager& manager, StartupLogger& log) {
    // The names are collected completely before the loop starts, so no result is still being read
    // while tables are dropped. The search stays within the main schema of the project's own
    // database.
    const DbRows rows = manager.query(std::string("SELECT table_name FROM duckdb_tables() WHERE database_name = current_database() "
                                                  "AND schema_name = 'main' AND starts_with(table_name, '") +
                                      kImportAsideTablePrefix + "')");
    for (const DbRow& row : rows) {
        const std::string name = dbValueText(row.value(0));
        manager.execute("DROP TABLE IF EXISTS " + quotedMainTable(name));
        log.log("Dropped the table of an import that did not finish: " + name);
    }
}

}  // namespace

// The object is created on first use and its destructor does not run at exit, so a project gets
// its final checkpoint only from an explicit closeProject().
DuckDbManager& DuckDbManager::instance() {
    static DuckDbManager* manager = new DuckDbManager();  // never destroyed
    return *manager;
}

DuckDbManager::DuckDbManager() = default;

// Skips the checkpoint, but closeProject still writes the held log rows.
DuckDbManager::~DuckDbManager() { closeProject(true); }

// Works on the text alone: "C:\data\x\..\p.db" becomes "C:/data/p.db", and trailing slashes go,
// except for a lone "/". The disk is not consulted, so links stay unresolved and a relative path
// stays relative.
std::string DuckDbManager::normalizePath(const std::string& path) {
    std::string text = path;
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    if (text.empty()) return text;
    std::string normal = std::filesystem::path(text).lexically_normal().generic_string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// The comparison is case-sensitive and by text: "/a/./b" equals "/a/b/", but a link and its target
// count as different projects.
bool DuckDbManager::samePath(const std::string& a, const std::string& b) {
    auto slashes = [](std::string text) {
        for (char& c : text) {
            if (c == '\\') c = '/';
        }
        return text;
    };
    return slashes(normalizePath(a)) == slashes(normalizePath(b));
}

// Returns true if it opened the project and false if that project was already open. The lock spans
// the close and the open, so no other thread's statement runs in between. If the open fails, the
// former project stays closed.
bool DuckDbManager::ensureOpen(const std::string& path) {
    std::lock_guard lock(statementMutex_);
    const std::string normalized = normalizePath(path);
    if (const auto open = currentPath()) {
        if (samePath(*open, normalized)) return false;
        closeProject();
    }
    openProject(path);
    return true;
}

// While the caller keeps the returned lock, other threads can neither close nor switch the
// project. The mutex is recursive, so the holding thread can still call query() and the other
// methods. On a mismatch the throw releases the lock.
std::unique_lock<std::recursive_mutex> DuckDbManager::holdProject(const std::string& path) {
    std::unique_lock lock(statementMutex_);
    const auto open = currentPath();
    if (!open || !samePath(*open, path)) throw ProjectNotHeldException(path);
    return lock;
}

// Builds the project state in steps: database, connection, SQL functions, logger, journal replay,
// and last the objects that hold log rows back. A failure at a later step undoes the earlier ones,
// so the manager ends up either fully open or closed.
void DuckDbManager::openProject(const std::string& path) {
    std::lock_guard lock(statementMutex_);
    auto& log = StartupLogger::instance();
    log.log("=== DUCKDB: Opening Project ===");
    log.log("Database path: " + path);
    // connection_ is replaced only with both mutexes held, so reading it under statementMutex_
    // alone is enough. Code without that mutex takes stateMutex_.
    if (connection_) {
        log.logError("Database already open");
        throw DuckDbException("Database already open: " + currentPath().value_or("") +
                              "\nCall closeProject() before opening another database.");
    }
    try {
        log.log("Step 1: Normalizing path...");
        const std::string normalized = normalizePath(path);
        log.log("Step 1: \u2713 Normalized path: " + normalized);
        log.log("Step 2: Opening DuckDB database (this may take a moment if DLL is loading)...");
        // Noted before the open, because DuckDB replays the WAL while opening and may remove it.
        const std::filesystem::path wal(normalized + ".wal");
        // With an error code the probes do not throw, so a failed look at the WAL does not stop
        // the open.
        std::error_code ec;
        if (std::filesystem::exists(wal, ec)) {
            log.log("WAL sidecar present: " + wal.string() + " (" + std::to_string(std::filesystem::file_size(wal, ec)) +
                    " bytes, modified " + fileTimeUtcText(wal) + ")");
        } else {
            log.log("No WAL sidecar at: " + wal.string());
        }
        const auto started = std::chrono::steady_clock::now();
        // Both handles stay local until the SQL functions are registered. If a step before that
        // throws, the connection is released first and then the database.
        auto database = std::make_unique<DuckDbDatabaseHandle>(
            normalized, std::vector<std::pair<std::string, std::string>>{
                            {"allow_unsigned_extensions", "true"},
                            // A persistent secret is a clear-text file; once off, SQL cannot turn it on.
                            {"allow_persistent_secrets", "false"}});
        const auto tookMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        log.log("Step 2: \u2713 Database opened (took " + std::to_string(tookMs) + "ms)");
        log.log("Step 3: Creating connection...");
        auto connection = std::make_unique<DuckDbConnectionHandle>(*database);
        registerFernhollowSqlFunctions(connection->get());
        log.log("Step 3: \u2713 Connection created");
        {
            auto opened = std::make_unique<ProjectConnection>(std::move(database), std::move(connection), normalized);
            std::lock_guard state(stateMutex_);
            // Published before the remaining setup, since dropUnfinishedImportTables works through
            // query() and execute(), which refuse to run without a connection.
            connection_ = std::move(opened);
        }
        logger_ = std::make_unique<SqlLogger>(*this);
        // DuckDB's lock on the file is held: statements a killed process left in the journal become
        // their pending rows before anything reads the command log.
        const std::string journalPath = CommandLogJournal::pathFor(normalized);
        CommandLogJournal::replayInto(*connection_, journalPath);
        CommandLogJournal::markInterruptedRows(*connection_);
        dropUnfinishedImportTables(*this, log);
        // Created only after the replay has read the old journal. With an empty path both stay
        // null, and logged commands write their rows straight to the database.
        if (!journalPath.empty()) {
            journal_ = std::make_unique<CommandLogJournal>(journalPath);
            deferred_ = std::make_unique<DeferredCommandLog>();
        }
        log.log("\u2713 DuckDB database opened successfully: " + normalized);
        log.log("=== DUCKDB: Project Open Complete ===");
    } catch (const std::exception& error) {
        log.logError("ERROR opening DuckDB database", std::string(error.what()));
        // Declared outside the inner block, so the lock covers only the handover and the database
        // closes after it is released.
        std::unique_ptr<ProjectConnection> connection;
        {
            std::lock_guard state(stateMutex_);
            connection = std::move(connection_);
        }
        deferred_.reset();
        journal_.reset();
        logger_.reset();
        // A DuckDbException keeps its type and text. Others, including DuckDbApiError, which is
        // not derived from it, are wrapped with the prefix below.
        if (dynamic_cast<const DuckDbException*>(&error)) throw;
        throw DuckDbException("Error opening database: " + std::string(error.what()));
    }
}

// The order counts: held rows need a living connection, and prepared statements and the log reader
// transaction must be gone before the checkpoint. With no project open, the steps that need a
// connection are skipped.
void DuckDbManager::closeProject(bool skipCheckpoint) {
    std::lock_guard lock(statementMutex_);
    writeDeferredLogRows();
    {
        std::lock_guard state(stateMutex_);
        activeCancelToken_.reset();
    }
    // A stop request meant for the closed project must not be consumed by a run in the next one.
    userCancelRequested_ = false;
    // An extension is loaded into one database instance, so the next project has to load it again.
    excelExtensionLoaded_ = false;
    if (connection_) {
        connection_->releasePreparedStatements();
        connection_->settleLogReaders();  // the question's transaction would keep the checkpoint from running
    }
    if (!skipCheckpoint && connection_) {
        DuckDbResultHandle result;
        // A failed checkpoint is only printed: the committed changes remain in the WAL, which
        // DuckDB replays at the next open.
        if (duckdb_query(connection_->get(), "CHECKPOINT", result.out()) != DuckDBSuccess) {
            const char* error = duckdb_result_error(&result.get());
            consolePrint(std::string("DuckDB closeProject - CHECKPOINT skipped: ") + (error ? error : "unknown error"));
        }
    }
    std::unique_ptr<ProjectConnection> connection;
    {
        // Taken out under the lock but destroyed outside it, so isOpen() and a stop request do not
        // wait for the database to close. A stop arriving later finds a null connection and does
        // not touch the old handle.
        std::lock_guard state(stateMutex_);
        connection = std::move(connection_);
    }
    const std::optional<std::string> path = connection ? connection->currentPath() : std::nullopt;
    connection.reset();
    if (path) logInfo("DuckDB database closed: " + *path);
    deferred_.reset();
    journal_.reset();
    logger_.reset();
}

bool DuckDbManager::isOpen() const {
    std::lock_guard state(stateMutex_);
    return connection_ != nullptr;
}

// Needs only stateMutex_, so it answers while a long statement holds the other mutex.
std::optional<std::string> DuckDbManager::currentPath() const {
    std::lock_guard state(stateMutex_);
    return connection_ ? connection_->currentPath() : std::nullopt;
}

SqlLogger* DuckDbManager::logger() const { return logger_.get(); }

// The lock covers only reading the pointer. The caller must keep the project open while using the
// handle, for instance with holdProject().
duckdb_connection DuckDbManager::rawConnection() const {
    std::lock_guard state(stateMutex_);
    return connection_ ? connection_->get() : nullptr;
}

// Creates the token that a statement checks and publishes it for cancelActiveOperation, unless log
// work is under way. The caller gets the token either way and must pass it to endStatement on
// every exit.
std::shared_ptr<DuckDbManager::CancelToken> DuckDbManager::beginStatement(bool loggedStatement) {
    auto token = std::make_shared<CancelToken>();
    std::lock_guard state(stateMutex_);
    // Until a logged command's statement starts, its probes and log writes publish no token either.
    if (loggedStatement) awaitingLoggedStatement_ = false;
    // The user's stop request is left for the run to consume: the log writes that follow an interrupted
    // statement must not wipe it. A later statement gets a fresh token, so the request cannot stop it.
    // The log's own writes around a statement publish none: a stop cannot leave a row half written.
    activeCancelToken_ = logWritesRunning_ || awaitingLoggedStatement_ ? nullptr : token;
    return token;
}

void DuckDbManager::endStatement(const std::shared_ptr<CancelToken>& token) {
    std::lock_guard state(stateMutex_);
    // A nested statement may have published its own token meanwhile, so a token is cleared only by
    // its own statement.
    if (activeCancelToken_ == token) activeCancelToken_.reset();
}

// Runs a text while keeping the held log rows from being missed: they are written before a text
// that may read the log, and again before kinds such as COMMIT or ATTACH. With checkDeferredLog
// off, the caller has dealt with them already.
DuckDbManager::StreamOutcome DuckDbManager::runText(const std::string& sql, DbRowSink* sink,
                                                    bool collectRowsOfAnyStatement,
                                                    const std::shared_ptr<CancelToken>& token, bool checkDeferredLog) {
    // The text is searched only when rows are held back or the views over the log are known.
    const bool checkLog = checkDeferredLog && holdsDeferredLogRows();
    const bool mentionsLog = (checkLog || connection_->logReadersAsked()) && mentionsDeferredLogTables(sql);
    // The plain text search answers first; DuckDB is asked to bind the text only when the names do
    // not occur in it.
    if (checkLog && (mentionsLog || readsLogThroughViews(sql))) writeDeferredLogRows();
    return connection_->run(sql, sink, collectRowsOfAnyStatement, *token, [&](const StatementInfo& info) {
        if (checkDeferredLog && holdsDeferredLogRows() && !isOneOf(info.type, kKindsThatLeaveTheLogAlone))
            writeDeferredLogRows();
        // It may make a view or macro over the log's tables, which texts that do not name them read too:
        // asked again when next needed.
        if (mentionsLog && (info.type == DUCKDB_STATEMENT_TYPE_CREATE || info.type == DUCKDB_STATEMENT_TYPE_ALTER) &&
            mayMakeLogReader(sql))
            connection_->forgetLogReaders();
    });
}

// Runs a text without a sink and returns 0 whenever it returns at all; a failure shows only as an
// exception.
int DuckDbManager::execute(const std::string& sql) {
    std::lock_guard lock(statementMutex_);
    if (!connection_) throw DuckDbException(kNoConnectionExecute);
    auto token = beginStatement();
    try {
        mapStatementErrors("Error executing statement: ", [&] { return runText(sql, nullptr, false, token); });
    } catch (...) {
        // Withdrawn on failure too, or a later stop would mark a statement that has already ended.
        endStatement(token);
        throw;
    }
    endStatement(token);
    return 0;
}

// The whole result is in memory before the lock is released, so the caller can run further
// statements while looping over the rows.
DbRows DuckDbManager::query(const std::string& sql) {
    std::lock_guard lock(statementMutex_);
    if (!connection_) throw DuckDbException(kNoConnectionQuery);
    auto token = beginStatement();
    DbRowCollector sink;
    try {
        mapStatementErrors("Error executing query: ", [&] { return runText(sql, &sink, true, token); });
    } catch (...) {
        endStatement(token);
        throw;
    }
    endStatement(token);
    return std::move(sink.rows);
}

DbBlockRows DuckDbManager::queryBlocks(const std::string& sql) {
    BlockSink sink;
    stream(sql, &sink, true);
    return std::move(sink.rows);
}

// The sink is fed while statementMutex_ is held, so a slow sink keeps the statements of other
// threads waiting.
DuckDbManager::StreamOutcome DuckDbManager::stream(const std::string& sql, DbRowSink* sink,
                                                   bool collectRowsOfAnyStatement) {
    std::lock_guard lock(statementMutex_);
    if (!connection_) throw DuckDbException(kNoConnectionQuery);
    auto token = beginStatement();
    StreamOutcome outcome;
    try {
        outcome = mapStatementErrors("Error executing query: ",
                                     [&] { return runText(sql, sink, collectRowsOfAnyStatement, token); });
    } catch (...) {
        endStatement(token);
        throw;
    }
    endStatement(token);
    return outcome;
}

// Uses a private in-memory database that disappears on return. It takes no lock, needs no open
// project and publishes no cancel token, so a stop request does not reach it.
DbRows DuckDbManager::queryEphemeral(const std::string& sql) {
    DuckDbDatabaseHandle database(":memory:", {});
    DuckDbConnectionHandle connection(database);
    DuckDbExtractedStatements statements(connection.get(), sql);
    DbRowCollector sink;
    // Each statement is prepared just before it runs, so a later one can use what an earlier one
    // created: "CREATE TABLE t AS SELECT 1; SELECT * FROM t" works.
    for (idx_t i = 0; i < statements.count(); ++i) {
        DuckDbPreparedStatement prepared(connection.get(), statements, i);
        DuckDbResultHandle result;
        if (duckdb_execute_prepared(prepared.get(), result.out()) != DuckDBSuccess) {
            const char* error = duckdb_result_error(result.out());
            throw DuckDbApiError(error ? error : "unknown error", false);
        }
        // Only the last statement can supply rows. In a text of two, the first is run and skipped
        // here; if the last one returns no result set, the rows stay empty.
        if (i + 1 != statements.count() ||
            duckdb_result_return_type(result.get()) != DUCKDB_RESULT_TYPE_QUERY_RESULT) {
            continue;
        }
        DuckDbChunkReader reader(result.get());
        sink.begin(reader.columns());
        while (duckdb_data_chunk chunk = duckdb_fetch_chunk(result.get())) sink.block(reader.block(chunk));
    }
    return std::move(sink.rows);
}

// Makes no cancel token of its own, unlike the methods that run a plain text.
int64_t DuckDbManager::executeParameterized(const std::string& key, const std::string& sql,
                                            const std::vector<DbValue>& parameters) {
    std::lock_guard lock(statementMutex_);
    if (!connection_) throw DuckDbException(kNoConnectionExecute);
    // A statement on the log tables would miss rows still held back, so those are written first.
    if (holdsDeferredLogRows() && mentionsDeferredLogTables(sql)) writeDeferredLogRows();
    return connection_->executeParameterized(key, sql, parameters);
}

void DuckDbManager::executeOverRows(const std::string& sql, const std::vector<RowColumn>& columns,
                                    const std::vector<std::vector<DbValue>>& rows) {
    std::lock_guard lock(statementMutex_);
    if (!connection_) throw DuckDbException(kNoConnectionExecute);
    if (holdsDeferredLogRows() && mentionsDeferredLogTables(sql)) writeDeferredLogRows();
    connection_->executeOverRows(sql, columns, rows);
}

// Can throw for a text whose later statement depends on an earlier one; fitsInOneTransaction and
// runsAloneUntransacted turn that into false.
std::vector<StatementInfo> DuckDbManager::statementTypes(const std::string& sql) {
    std::lock_guard lock(statementMutex_);
    if (!connection_) throw DuckDbException(kNoConnectionQuery);
    return connection_->statementTypes(sql);
}

PreparedStatementDescription DuckDbManager::describeSingleStatement(const std::string& sql) {
    std::lock_guard lock(statementMutex_);
    if (!connection_) throw DuckDbException(kNoConnectionQuery);
    try {
        auto description = describeSingleStatementOn(connection_->get(), sql);
        // No description means the text does not hold exactly one statement. It is split again
        // just to give the count: "SELECT 1; SELECT 2" reports 2. That error is not a
        // DuckDbApiError, so the handler below leaves it unwrapped.
        if (!description) {
            DuckDbExtractedStatements statements(connection_->get(), sql);
            throw DuckDbException("Expected exactly one statement, found " + std::to_string(statements.count()));
        }
        return *description;
    } catch (const DuckDbApiError& error) {
        throw DuckDbException(std::string("Error preparing statement: ") + error.what());
    }
}

// Called from a thread other than the one running the statement. It must not take statementMutex_,
// which the running statement holds until it ends.
void DuckDbManager::cancelActiveOperation() {
    // Set before looking for a token, so the request is remembered even if no statement is running
    // at this moment.
    userCancelRequested_ = true;
    std::lock_guard state(stateMutex_);
    if (!activeCancelToken_) {
        // Arrived while the log wrote its rows, or before the statement they wrap had started: it stops
        // before it starts.
        if (logWritesRunning_ || awaitingLoggedStatement_) stopDuringLogWrites_ = true;
        return;
    }
    // Marked before the interrupt, so that by the time the statement fails its token already says
    // it was cancelled.
    activeCancelToken_->cancelled = true;
    // stateMutex_ is still held, and closeProject needs it to take the connection away, so the
    // handle cannot be closed during this call.
    if (connection_) duckdb_interrupt(connection_->get());
}

// Reads and clears the request in one atomic step, so it is consumed once.
bool DuckDbManager::consumeUserCancelRequest() { return userCancelRequested_.exchange(false); }

// Drops tables that pass two tests, a generated name and a recorded task output source, and
// returns how many. An error is printed instead of thrown, and the result is then 0.
int DuckDbManager::cleanupTemporaryTaskTables(const std::function<bool()>& shouldAbort) {
    std::lock_guard lock(statementMutex_);
    if (!isOpen()) return 0;
    if (shouldAbort && shouldAbort()) return 0;
    try {
        std::vector<std::string> candidates;
        for (const DbRow& row : query("SHOW TABLES")) {
            const std::string name = tableNameOfShowTablesRow(row);
            if (isGeneratedTaskTableName(name)) candidates.push_back(name);
        }
        // Only tables this application created as task outputs: provenance tells which.
        std::vector<std::string> kept;
        if (!candidates.empty()) {
            // Done before the query below, which needs the metadata table to exist.
            TableMetadataRegistry::ensureSchema(*connection_);
            for (const DbRow& row : query("SELECT table_name, created_source FROM qxj_meta.table_metadata")) {
                const std::string name = dbValueText(row.value(0));
                const std::string source = dbValueText(row.value(1));
                if (!isTaskOutputSource(source)) continue;
                if (std::find(candidates.begin(), candidates.end(), name) != candidates.end()) kept.push_back(name);
            }
            // Restores the order of SHOW TABLES: if the metadata lists Task003 before Task001 but
            // SHOW TABLES had Task001 first, Task001 is dropped first.
            std::sort(kept.begin(), kept.end(), [&candidates](const std::string& a, const std::string& b) {
                return std::find(candidates.begin(), candidates.end(), a) <
                       std::find(candidates.begin(), candidates.end(), b);
            });
        }
        int dropped = 0;
        for (const std::string& name : kept) {
            // Asked between tables and not between a drop and its metadata delete, so an abort
            // does not separate the two.
            if (shouldAbort && shouldAbort()) {
                consolePrint("DuckDB cleanup: aborted after dropping " + std::to_string(dropped) + " of " +
                             std::to_string(kept.size()) + " temporary Task tables.");
                return dropped;
            }
            execute("DROP TABLE IF EXISTS " + quotedMainTable(name));
            // The provenance goes after the table: if the drop throws, the entry remains and a
            // later cleanup can still recognise the table.
            TableMetadataRegistry::deleteTable(*connection_, name);
            ++dropped;
        }
        if (dropped > 0) logInfo("DuckDB cleanup: dropped " + std::to_string(dropped) + " temporary Task tables.");
        return dropped;
    } catch (const std::exception& error) {
        consolePrint(std::string("DuckDB cleanupTemporaryTaskTables warning: ") + error.what());
        return 0;
    }
}

void DuckDbManager::ensureOncePerProject(const std::string& key, const std::function<void()>& create) {
    std::lock_guard lock(statementMutex_);
    // Closed, nothing is remembered: create's statements fail on their own.
    if (!connection_) return create();
    // The record of keys is reached through the connection object, which closeProject destroys, so
    // create runs again after the project is reopened.
    connection_->ensureOncePerProject(key, create);
}

void DuckDbManager::markExcelExtensionLoaded() { excelExtensionLoaded_ = true; }
bool DuckDbManager::excelExtensionLoaded() const { return excelExtensionLoaded_; }

namespace {

// Marks the log's own writes (and the transaction around a statement) as beyond a stop request.
class LogWritesScope {
public:
    // Saves the old value before setting the flag. Scopes can therefore nest: when
    // writeDeferredLogRows ends inside holdFinishedRow, the flag stays true until the outer scope
    // ends.
    explicit LogWritesScope(std::atomic<bool>& flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~LogWritesScope() { flag_ = previous_; }
    LogWritesScope(const LogWritesScope&) = delete;
    LogWritesScope& operator=(const LogWritesScope&) = delete;

private:
    std::atomic<bool>& flag_;
    bool previous_;
};

// A logged command awaits its statement from its start; it never awaits past its end.
class AwaitingStatementScope {
public:
    // The flag is a plain bool guarded by the mutex. beginStatement(true) normally clears it; the
    // destructor covers a command that fails before its statement starts.
    AwaitingStatementScope(std::mutex& mutex, bool& flag) : mutex_(mutex), flag_(flag) {
        std::lock_guard state(mutex_);
        flag_ = true;
    }
    ~AwaitingStatementScope() {
        std::lock_guard state(mutex_);
        flag_ = false;
    }
    AwaitingStatementScope(const AwaitingStatementScope&) = delete;
    AwaitingStatementScope& operator=(const AwaitingStatementScope&) = delete;

private:
    std::mutex& mutex_;
    bool& flag_;
};

}  // namespace

// Runs as log work, so a stop request cannot interrupt the rollback itself.
void DuckDbManager::rollbackOwnTransaction() {
    LogWritesScope scope(logWritesRunning_);
    try {
        execute("ROLLBACK");
    } catch (const std::exception&) {
        // Already gone with the failed statement.
    }
}

// False while a write is under way, so a statement run by that write cannot start a second one.
bool DuckDbManager::holdsDeferredLogRows() const { return deferred_ && !deferred_->empty() && !deferred_->writing(); }

// Moves the held rows into the database, and does nothing if there are none or the project is
// closed. It may be called in the middle of a text, so the text's cancel token is taken away and
// put back around the write.
void DuckDbManager::writeDeferredLogRows() {
    std::lock_guard lock(statementMutex_);
    if (!holdsDeferredLogRows() || !connection_) return;
    // Written between the statements of a text, the rows must leave that text's stop token in place.
    // It is put aside meanwhile, and a stop that arrives then is kept for it.
    std::shared_ptr<CancelToken> running;
    {
        LogWritesScope scope(logWritesRunning_);
        {
            std::lock_guard state(stateMutex_);
            running = std::exchange(activeCancelToken_, nullptr);
        }
        // The journal is settled only after the write reports success; otherwise keep() is called,
        // because the journal is then still the record of those rows.
        const bool written = deferred_->write(*connection_);
        if (journal_) written ? journal_->settle() : journal_->keep();
    }
    std::lock_guard state(stateMutex_);
    if (running && !activeCancelToken_) {
        activeCancelToken_ = running;
        // A stop during the write found no token and left only stopDuringLogWrites_. Passing it on
        // to the restored token makes the interrupted text stop after all.
        if (stopDuringLogWrites_.exchange(false)) running->cancelled = true;
    }
}

bool DuckDbManager::mayTouchDeferredLog(const std::string& sql) {
    return mentionsDeferredLogTables(sql) || readsLogThroughViews(sql);
}

// Answers true in every doubtful case. A needless write costs little, whereas a wrong false would
// let the text read a log that lacks its latest rows.
bool DuckDbManager::readsLogThroughViews(const std::string& sql) {
    if (!connection_->logReadersMayExist()) return false;
    // DuckDB binds the text to name what it reads, through views and macros; a text it cannot bind
    // alone (several statements, UPDATE, DELETE) is taken to read the log.
    DuckDbValueHandle names(duckdb_get_table_names(connection_->get(), sql.c_str(), true));
    if (!names) return true;
    const idx_t count = duckdb_get_list_size(names.get());
    for (idx_t i = 0; i < count; ++i) {
        DuckDbValueHandle name(duckdb_get_list_child(names.get(), i));
        char* text = name ? duckdb_get_varchar(name.get()) : nullptr;
        // An unreadable name counts as touching the log. The text is examined before the free
        // below, since DuckDB allocated it.
        const bool touches = !text || mentionsDeferredLogTables(text);
        if (text) duckdb_free(text);
        if (touches) return true;
    }
    return false;
}

// Logs a command that has already finished. False means nothing was held, so the caller still has
// to log it another way.
bool DuckDbManager::holdFinishedLogRow(const std::string& source, const std::string& commandText,
                                       const std::optional<std::string>& flowId, const CommandLogOutcome& outcome) {
    std::lock_guard lock(statementMutex_);
    if (!connection_ || !logger_ || !journal_ || !deferred_) return false;
    CommandLogJournalEntry entry{nextEpochMicrosId(), utcNowMicros(), source, commandText, flowId, std::nullopt,
                                 std::nullopt};
    {
        LogWritesScope scope(logWritesRunning_);
        // The entry must be in the journal before its outcome, which holdFinishedRow appends under
        // the same logId.
        if (!journal_->append(entry)) return false;
    }
    entry.outcome = CommandLogJournalOutcome{outcome, std::nullopt, {}};
    holdFinishedRow(std::move(entry));
    return true;
}

// Requires journal_, deferred_ and entry.outcome to be set; both callers check or fill them
// beforehand.
void DuckDbManager::holdFinishedRow(CommandLogJournalEntry entry) {
    LogWritesScope scope(logWritesRunning_);
    // The outcome is journaled before the entry is moved into the batch, because the move empties
    // it.
    const bool journaled = journal_->appendOutcome(entry.logId, *entry.outcome);
    deferred_->add(std::move(entry));
    // Without its outcome in the journal, a killed process would leave only the pending row: written now.
    if (!journaled || deferred_->size() >= DeferredCommandLog::kBatchRows) writeDeferredLogRows();
}

// Picks one of three ways to log a statement: held back behind the journal, in one transaction
// with its final log row, or with the log rows committed separately. The first needs a journal and
// a text that fits; the second needs a pending row and transactional statements.
QueryResult DuckDbManager::runLoggedCommand(const std::string& source, const std::string& sql,
                                            const LoggedCommandOptions& options) {
    std::lock_guard lock(statementMutex_);
    if (!connection_) throw DuckDbException(kNoConnectionQuery);
    // A stop left over from an earlier command must not stop this one.
    stopDuringLogWrites_ = false;
    // From here until the statement starts, a stop is noted in stopDuringLogWrites_ instead of
    // interrupting the probes and log writes.
    AwaitingStatementScope awaiting(stateMutex_, awaitingLoggedStatement_);
    // DuckDB has no nested transactions, so a transaction that is already open rules out one of
    // our own.
    const bool transactional = logger_ && !connection_->transactionOpen() && fitsInOneTransaction(sql);
    // A variable or setting set alone, or a COPY (a flow's export), shares no transaction, but needs
    // no commit of its log rows either: they wait in the journal like those of the statements above
    // (the task generators set many variables at a time).
    const bool deferrable =
        transactional || (logger_ && !connection_->transactionOpen() && runsAloneUntransacted(sql));
    // An empty attempt means the journal refused the entry before the statement ran, so going on
    // below does not run it twice.
    if (deferrable && journal_ && deferred_) {
        if (auto attempt = runDeferredLogCommand(source, sql, options)) return std::move(attempt->result);
    }
    // This command's rows follow those held back.
    writeDeferredLogRows();
    // Without the journal the pending row commits on its own before the statement runs: a crash
    // mid-statement leaves it behind.
    int64_t logId = -1;
    if (logger_) {
        LogWritesScope scope(logWritesRunning_);
        // A failure to log does not stop the command: logId stays -1 and the statement runs
        // without log rows.
        try {
            logId = SqlLogger(*connection_).logBefore(source, sql, options.flowId, options.stepId);
        } catch (const std::exception& error) {
            consolePrint(std::string("Warning: Failed to log before command: ") + error.what());
        }
    }
    auto attempt = runLoggedStatement(sql, options, {logId, logId >= 0 && transactional});
    // A final row that could not be written undid the statement with it: run it again on its own.
    if (!attempt) attempt = runLoggedStatement(sql, options, {logId, false});
    // The statement has already taken effect, so a failure here is printed and the result is still
    // returned.
    try {
        TableMetadataRegistry::syncAfterLoggedSql(*connection_, options.flowId, options.scriptId, source,
                                                  sql, attempt->statements);
    } catch (const std::exception& error) {
        consolePrint(std::string("Warning: Failed to sync table metadata: ") + error.what());
    }
    return std::move(attempt->result);
}

std::optional<DuckDbManager::LoggedAttempt> DuckDbManager::runDeferredLogCommand(const std::string& source,
                                                                                const std::string& sql,
                                                                                const LoggedCommandOptions& options) {
    // Several statements run as one transaction, whose BEGIN and COMMIT find nothing held back.
    const bool severalStatements = statementTypes(sql).size() > 1;
    // For example, a lone SELECT on another table leaves the held rows waiting, while two
    // statements have them written before BEGIN.
    if (holdsDeferredLogRows() && (severalStatements || mayTouchDeferredLog(sql))) writeDeferredLogRows();
    CommandLogJournalEntry entry{nextEpochMicrosId(), utcNowMicros(),  source, sql,
                                 options.flowId,      options.stepId,  std::nullopt};
    {
        LogWritesScope scope(logWritesRunning_);
        // Journaled before the statement runs: if the process is killed midway, the next
        // openProject still finds the command and replays it.
        if (!journal_->append(entry)) return std::nullopt;
    }
    const auto started = std::chrono::steady_clock::now();
    std::optional<LoggedAttempt> attempt;
    try {
        if (severalStatements) {
            LogWritesScope scope(logWritesRunning_);
            execute(kBeginText);
        }
        // The held rows were dealt with above, so runText need not check them again.
        attempt = runStatementOf(sql, options, false);
        if (severalStatements) {
            LogWritesScope scope(logWritesRunning_);
            execute(kCommitText);
        }
    } catch (const std::exception& error) {
        // Rolled back before the error row is held, since holding it may trigger a batch write on
        // this same connection. A failed COMMIT also ends up here and is logged as an error.
        if (severalStatements) rollbackOwnTransaction();
        entry.outcome = CommandLogJournalOutcome{
            {millisecondsSince(started), std::nullopt, std::nullopt, "error", std::string(error.what()), std::nullopt}, {}, {}};
        holdFinishedRow(std::move(entry));
        throw;
    }
    const QueryResult& result = attempt->result;
    // The script id and statement types travel with the held row, where the other ways hand them
    // straight to syncAfterLoggedSql.
    CommandLogJournalOutcome outcome{{result.elapsedMs, summaryOf(*attempt), loggedRowCount(*attempt), "success",
                                      std::nullopt, result.resultHash},
                                     options.scriptId,
                                     {}};
    for (const auto& statement : attempt->statements) outcome.statementTypes.push_back(statement.type);
    entry.outcome = std::move(outcome);
    holdFinishedRow(std::move(entry));
    return attempt;
}

// "INSERT INTO t VALUES (1); SELECT 1" fits if t exists, while adding a SET makes the whole text
// unfit. An empty text does not fit either, as all_of alone would accept it.
bool DuckDbManager::fitsInOneTransaction(const std::string& sql) {
    std::vector<StatementInfo> kinds;
    try {
        kinds = statementTypes(sql);
    } catch (const std::exception&) {
        return false;  // e.g. a later statement needs an earlier one to have run
    }
    return !kinds.empty() && std::all_of(kinds.begin(), kinds.end(), [](const StatementInfo& statement) {
        return isOneOf(statement.type, kTransactionalKinds);
    });
}

// Exactly one statement counts: "SET x = 1; SET y = 2" gives false.
bool DuckDbManager::runsAloneUntransacted(const std::string& sql) {
    std::vector<StatementInfo> kinds;
    try {
        kinds = statementTypes(sql);
    } catch (const std::exception&) {
        return false;
    }
    // DuckDB names SET VARIABLE, SET and RESET alike.
    return kinds.size() == 1 && (kinds.front().type == DUCKDB_STATEMENT_TYPE_SET ||
                                 kinds.front().type == DUCKDB_STATEMENT_TYPE_VARIABLE_SET ||
                                 kinds.front().type == DUCKDB_STATEMENT_TYPE_COPY);
}

std::optional<std::string> DuckDbManager::summaryOf(const LoggedAttempt& attempt) {
    const QueryResult& result = attempt.result;
    return SqlLogger::generateResultSummary(
        attempt.isQuery ? std::optional<int64_t>(result.rowsAffected) : std::nullopt, loggedRowCount(attempt));
}

// A query's rows, or the rows a CREATE TABLE ... AS wrote.
int64_t DuckDbManager::loggedRowCount(const LoggedAttempt& attempt) {
    const QueryResult& result = attempt.result;
    // A SELECT that returned 20 rows logs 20, and a CREATE TABLE ... AS that wrote 500 logs 500.
    return !attempt.isQuery && result.rowsCreated ? *result.rowsCreated : result.rowsAffected;
}

// Runs the text once and gathers its timing, row counts and hash. It writes no final log row; that
// is left to the caller, which knows whether a transaction is open.
DuckDbManager::LoggedAttempt DuckDbManager::runStatementOf(const std::string& sql, const LoggedCommandOptions& options,
                                                           bool checkDeferredLog) {
    const auto started = std::chrono::steady_clock::now();
    ResultHasher hasher;
    BlockSink sink(&hasher, options.keepRows);
    StreamOutcome outcome;
    auto token = beginStatement(true);
    // Asked once the token is published, so a stop that sets the run's flag and then interrupts either
    // finds this statement or is seen here.
    if (stopDuringLogWrites_.exchange(false) || (runStopTest_ && runStopTest_())) token->cancelled = true;
    try {
        outcome = mapStatementErrors("Error executing logged command: ",
                                     [&] { return runText(sql, &sink, false, token, checkDeferredLog); });
    } catch (...) {
        endStatement(token);
        throw;
    }
    endStatement(token);
    LoggedAttempt attempt;
    attempt.statements = std::move(outcome.statements);
    attempt.isQuery = outcome.lastStatement.returnsRows;
    QueryResult& result = attempt.result;
    // Measured before the hash is finished, so that last step does not count as statement time.
    result.elapsedMs = millisecondsSince(started);
    result.rowsCreated = outcome.rowsCreated;
    if (attempt.isQuery) {
        result.rows = std::move(sink.rows);
        // Counted from the stream, because the kept rows are empty when keepRows is off.
        result.rowsAffected = outcome.rowsStreamed;
        try {
            result.resultHash = hasher.finish();
        } catch (const std::exception& error) {
            consolePrint(std::string("Warning: Failed to hash results: ") + error.what());
        }
    }
    return attempt;
}

// Returns nothing in one case only: the final log row or the COMMIT failed and the statement was
// rolled back with it, so the caller may run it again. A failure of the statement itself is logged
// and rethrown.
std::optional<DuckDbManager::LoggedAttempt> DuckDbManager::runLoggedStatement(const std::string& sql,
                                                                             const LoggedCommandOptions& options,
                                                                             const LogPlan& plan) {
    const int64_t logId = plan.logId;
    bool oneTransaction = plan.oneTransaction;
    if (oneTransaction) {
        LogWritesScope scope(logWritesRunning_);
        try {
            execute(kBeginText);
        } catch (const std::exception&) {
            oneTransaction = false;  // a transaction of the caller's own is open
        }
    }
    const auto started = std::chrono::steady_clock::now();
    LoggedAttempt attempt;
    try {
        attempt = runStatementOf(sql, options, true);
    } catch (const std::exception& error) {
        const int64_t elapsedMs = millisecondsSince(started);
        // The rollback must come first. The pending row was committed before BEGIN and survives
        // it, and the error is then written outside the undone transaction.
        if (oneTransaction) rollbackOwnTransaction();
        if (logId >= 0 && logger_) {
            LogWritesScope scope(logWritesRunning_);
            SqlLogger(*connection_).logAfter(elapsedMs, logId, std::nullopt, std::nullopt, "error",
                                             std::string(error.what()));
        }
        throw;
    }
    // No transaction of ours can be open here, because runLoggedCommand asks for one only when
    // logId is at least 0.
    if (logId < 0 || !logger_) return attempt;
    const QueryResult& result = attempt.result;
    LogWritesScope scope(logWritesRunning_);
    const auto summary = summaryOf(attempt);
    if (!oneTransaction) {
        // The statement has already been committed or belongs to the caller's transaction, so its
        // final row is written separately.
        SqlLogger(*connection_).logAfter(result.elapsedMs, logId, summary, loggedRowCount(attempt), "success",
                                         std::nullopt, result.resultHash);
        return attempt;
    }
    try {
        // Written inside the open transaction, so the statement's changes and its final row are
        // committed together or not at all.
        SqlLogger(*connection_).completeEntry(result.elapsedMs, logId, summary, loggedRowCount(attempt), "success",
                                              std::nullopt, result.resultHash);
        execute(kCommitText);
    } catch (const std::exception& error) {
        consolePrint(std::string("Warning: Failed to log after command: ") + error.what());
        rollbackOwnTransaction();
        return std::nullopt;
    }
    return attempt;
}

// Joins the prefix, the kind and 16 random hex digits, so that imports do not clash over a name.
// The prefix is what lets the next openProject find and drop the table if the import does not
// finish.
std::string importAsideTableName(const std::string& kind) {
    std::random_device device;
    std::mt19937_64 random(device());
    static const char* hex = "0123456789abcdef";
    std::string name = kImportAsideTablePrefix + kind;
    for (int i = 0; i < 16; ++i) name += hex[random() % 16];
    return name;
}

// The old table must go first, as the rename needs its name. Both steps share a transaction, so
// the drop must not stand if the rename fails.
void replaceTableWithAside(DuckDbManager& manager, const std::string& aside, const std::string& target) {
    runInTransaction(manager, [&] {
        manager.execute("DROP TABLE IF EXISTS main." + sqlQuoteIdentifier(target));
        // The new name has no schema, because RENAME TO leaves a table in the schema it is in.
        manager.execute("ALTER TABLE main." + sqlQuoteIdentifier(aside) + " RENAME TO " + sqlQuoteIdentifier(target));
    });
}

// Appends the first rows of a chunk that the caller fills and reuses. With a capacity of 2048,
// 5000 rows arrive as 2048, 2048 and 904. The caller still owns the chunk, which is not reset if
// the append throws.
void appendChunkAside(duckdb_appender appender, duckdb_data_chunk chunk, idx_t rows) {
    // The size must be set before the append, since writing into the vectors does not tell DuckDB
    // how many rows are filled.
    duckdb_data_chunk_set_size(chunk, rows);
    if (duckdb_append_data_chunk(appender, chunk) == DuckDBError) {
        throw DuckDbException(std::string("Error appending rows: ") + duckdb_appender_error(appender));
    }
    duckdb_data_chunk_reset(chunk);
}

}  // namespace fernhollow
