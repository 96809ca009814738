#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/duckdb/db_row_block.h"
#include "core/duckdb/db_row_sink.h"
#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/project_connection.h"
#include "core/duckdb/query_result.h"
#include "core/duckdb/sql_gateway.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/statement_info.h"
#include "core/records/db_value.h"

namespace fernhollow {

class SqlLogger;
class CommandLogJournal;
struct CommandLogJournalEntry;
class DeferredCommandLog;

struct LoggedCommandOptions {
    std::optional<std::string> flowId{};
    std::optional<std::string> scriptId{};
    std::optional<std::string> stepId{};
    // False: a query's rows are hashed and counted while they stream, and none is kept.
    bool keepRows = true;
};

// The single gateway to the open project's DuckDB database: the only owner of the database and its one
// connection (ProjectConnection). All statements are serialised by one (recursive) lock, so a worker
// thread can run them while another thread calls cancelActiveOperation; closeProject waits for a
// running statement. The command log, its journal and table provenance it keeps are handed the
// connection, never this gateway: what they run does not pass through here again.
class DuckDbManager : public SqlGateway {
public:
    // The process-wide instance. Separate instances are allowed for tests and benchmarks.
    static DuckDbManager& instance();

    DuckDbManager();
    ~DuckDbManager() override;
    DuckDbManager(const DuckDbManager&) = delete;
    DuckDbManager& operator=(const DuckDbManager&) = delete;

    // Path normalisation and the "same project" rule (backslashes read as slashes, exact comparison).
    static std::string normalizePath(const std::string& path);
    static bool samePath(const std::string& a, const std::string& b);

    // True when it opened the project (the caller then closes it), false when it was already open.
    // Only the shell's open, batch runs and test fixtures open projects; a read of the user's project
    // takes holdProject instead.
    bool ensureOpen(const std::string& path);
    // The project the user holds, if it is still `path`: the statement lock is held while the returned
    // lock lives, so the project is neither closed nor switched under the read. Throws
    // ProjectNotHeldException when it was closed or another project is open; it never opens, closes
    // or switches a project.
    [[nodiscard]] std::unique_lock<std::recursive_mutex> holdProject(const std::string& path);
    void openProject(const std::string& path);
    void closeProject(bool skipCheckpoint = false);

    bool isOpen() const override;
    std::optional<std::string> currentPath() const override;
    // Command log writer of the open project for the callers above; nullptr when closed. Its rows go
    // through this gateway (rows held back are written first where a text touches the log); the
    // gateway's own rows never do.
    SqlLogger* logger() const;
    // A command-log row that is finished when it is made (a comment block of a run): held back with the
    // rows of the run's statements and written with them, through the journal. False when the project
    // keeps no journal; the caller then writes the row itself.
    bool holdFinishedLogRow(const std::string& source, const std::string& commandText,
                            const std::optional<std::string>& flowId, const CommandLogOutcome& outcome);

    // Runs the statements of the text in order; returns 0.
    int execute(const std::string& sql) override;
    // Runs the statements of the text in order and returns the rows of the last one.
    DbRows query(const std::string& sql) override;
    // Runs the statements of the text in order and returns the rows of the last one in DuckDB's chunks,
    // none copied (for paging through large tables).
    DbBlockRows queryBlocks(const std::string& sql);
    // Runs the text, streaming the last statement's rows into the sink. Returns the statement kind of the
    // last statement and, for statements that do not return rows, DuckDB's changed-row count.
    using StreamOutcome = StatementRunOutcome;
    StreamOutcome stream(const std::string& sql, DbRowSink* sink, bool collectRowsOfAnyStatement = false);

    // A throw-away in-memory database; DuckDB's own errors pass through unchanged (DuckDbApiError).
    static DbRows queryEphemeral(const std::string& sql);

    // One statement of the gateway's own with its parameters ($1, $2, ...: null, integer or text values),
    // prepared the first time the key is used in the open project. Returns DuckDB's changed-row count.
    int64_t executeParameterized(const std::string& key, const std::string& sql, const std::vector<DbValue>& parameters) override;
    void executeOverRows(const std::string& sql, const std::vector<RowColumn>& columns,
                         const std::vector<std::vector<DbValue>>& rows) override;

    // Statement kinds of every statement of the text (no execution). The kinds of the last text asked are
    // kept: the parser alone decides them, and a statement is usually asked about twice before it runs.
    std::vector<StatementInfo> statementTypes(const std::string& sql);
    // Result columns of the text, which must hold exactly one statement (prepared, never run).
    PreparedStatementDescription describeSingleStatement(const std::string& sql);

    // Stop request from any thread: interrupts the running statement.
    void cancelActiveOperation();
    bool consumeUserCancelRequest();
    // Whether a Stop is pending, without consuming it: long work outside a statement (the
    // appender-based importers) polls it between chunks.
    bool isUserCancelRequested() const { return userCancelRequested_.load(); }
    // A new import or run starts: a Stop pressed while nothing ran was meant for nothing it does.
    // Called on the thread that runs the statements, as the work starts, so that a Stop pressed
    // once it runs still counts.
    void forgetEarlierStopRequest() { userCancelRequested_ = false; }
    // A run's own stop test (empty when none), asked as each logged statement starts, after its stop
    // request can reach it: a stop set before an interrupt that found no statement running still
    // stops the next one. Set and read on the thread that runs the statements.
    void setRunStopTest(std::function<bool()> test) { runStopTest_ = std::move(test); }

    // Drops the task output tables of this application (generated TaskNNN names that provenance records
    // as flow or View Tables outputs). Returns the number dropped; never fails.
    int cleanupTemporaryTaskTables(const std::function<bool()>& shouldAbort);

    // Runs create (idempotent DDL of a helper's own tables) the first time the key is asked for in the
    // open project; a rolled back transaction of the caller's own forgets every key.
    void ensureOncePerProject(const std::string& key, const std::function<void()>& create) override;

    void markExcelExtensionLoaded();
    bool excelExtensionLoaded() const;

    // One statement wrapped in a pending and a final command log row, with provenance kept current.
    // A statement that commits on its own has its finished row (and provenance) held back and written
    // with others: before anything else may read or write the command log or provenance, when enough
    // are held, and at close. The journal keeps them meanwhile.
    QueryResult runLoggedCommand(const std::string& source, const std::string& sql,
                                 const LoggedCommandOptions& options = {});
    // Writes the held-back rows now (a run calls it when it ends).
    void writeDeferredLogRows();

    // Access for the few callers that need the raw connection under the gateway's lock.
    std::recursive_mutex& statementMutex() const { return statementMutex_; }
    duckdb_connection rawConnection() const;

private:
    using CancelToken = StatementCancelToken;

    // With checkDeferredLog, the log rows held back are written first when the text may touch them.
    StreamOutcome runText(const std::string& sql, DbRowSink* sink, bool collectRowsOfAnyStatement,
                          const std::shared_ptr<CancelToken>& token, bool checkDeferredLog = true);
    struct LoggedAttempt {
        QueryResult result;
        std::vector<StatementInfo> statements;
        bool isQuery = false;
    };
    bool fitsInOneTransaction(const std::string& sql);
    // The text is one SET or RESET statement (of a variable or a setting), or one COPY.
    bool runsAloneUntransacted(const std::string& sql);
    static std::optional<std::string> summaryOf(const LoggedAttempt& attempt);
    static int64_t loggedRowCount(const LoggedAttempt& attempt);
    // The statement of a logged command, its rows hashed (and kept when asked) while they stream.
    LoggedAttempt runStatementOf(const std::string& sql, const LoggedCommandOptions& options, bool checkDeferredLog);
    struct LogPlan {
        int64_t logId = -1;
        bool oneTransaction = false;
    };
    // The statement and its final log row; with oneTransaction they commit together, and nullopt says that
    // a log row failed (and took the statement back with it) and the statement should run the other way.
    std::optional<LoggedAttempt> runLoggedStatement(const std::string& sql, const LoggedCommandOptions& options,
                                                    const LogPlan& plan);
    // The pending entry goes to the journal, the statement commits on its own, and its finished row is
    // held back with its outcome in the journal. Nullopt when the journal cannot take the entry.
    std::optional<LoggedAttempt> runDeferredLogCommand(const std::string& source, const std::string& sql,
                                                       const LoggedCommandOptions& options);
    // The finished row of a deferred command, held back (written now when the batch is full).
    void holdFinishedRow(CommandLogJournalEntry entry);
    bool holdsDeferredLogRows() const;
    // Undoes the gateway's own transaction around a logged text.
    void rollbackOwnTransaction();
    // Whether the text may read or write the tables the held rows go to.
    bool mayTouchDeferredLog(const std::string& sql);
    // Whether it may read them through a view or macro without naming them.
    bool readsLogThroughViews(const std::string& sql);
    // `loggedStatement`: the statement a logged command wraps, which takes any stop that arrived before it.
    std::shared_ptr<CancelToken> beginStatement(bool loggedStatement = false);
    void endStatement(const std::shared_ptr<CancelToken>& token);

    mutable std::recursive_mutex statementMutex_;  // serialises every use of the connection
    mutable std::mutex stateMutex_;                // guards handles against concurrent cancel
    std::unique_ptr<ProjectConnection> connection_;  // with the database; none while closed
    std::unique_ptr<SqlLogger> logger_;
    std::unique_ptr<CommandLogJournal> journal_;  // pending entries of logged statements, beside the project
    std::unique_ptr<DeferredCommandLog> deferred_;  // finished rows not written yet (with the journal only)
    std::shared_ptr<CancelToken> activeCancelToken_;
    std::atomic<bool> userCancelRequested_{false};
    std::atomic<bool> excelExtensionLoaded_{false};
    std::atomic<bool> logWritesRunning_{false};  // the log's own writes around a statement: a stop leaves them alone
    std::atomic<bool> stopDuringLogWrites_{false};
    // From a logged command's start until its statement starts: a stop then is kept for the statement.
    bool awaitingLoggedStatement_ = false;  // guarded by stateMutex_
    std::function<bool()> runStopTest_;
};

}  // namespace fernhollow
