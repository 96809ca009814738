#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <duckdb.h>

#include "core/duckdb/db_row_sink.h"
#include "core/duckdb/duckdb_exception.h"
#include "core/duckdb/sql_gateway.h"
#include "core/duckdb/statement_info.h"

namespace fernhollow {

class DuckDbDatabaseHandle;
class DuckDbConnectionHandle;
class DuckDbPreparedStatement;
class LogReadersProbe;

// Set to stop the statement it was handed to: seen between statements and chunks, and in DuckDB's
// interrupt error.
struct StatementCancelToken {
    std::atomic<bool> cancelled{false};
};

// What a text's run gives back: the kind of its last statement and, for statements that do not return
// rows, DuckDB's changed-row count.
struct StatementRunOutcome {
    StatementInfo lastStatement;
    int64_t rowsChanged = 0;
    int64_t rowsStreamed = 0;
    std::vector<StatementInfo> statements;  // every statement of the text, in order
    std::optional<int64_t> rowsCreated;     // as QueryResult::rowsCreated
};

// DuckDB's error as the gateway reports it: an interrupt is a cancel, anything else a DuckDbException
// with the prefix.
template <class Body>
auto mapStatementErrors(const char* prefix, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const DuckDbCancelledException&) {
        throw;
    } catch (const DuckDbApiError& error) {
        if (error.interrupted()) throw DuckDbCancelledException();
        throw DuckDbException(std::string(prefix) + error.what());
    } catch (const DuckDbException&) {
        throw;
    } catch (const std::exception& error) {
        throw DuckDbException(std::string(prefix) + error.what());
    }
}

// The open project's database and its one connection, below the gateway that logs: statements run as
// they are, with no command-log row, no journal entry and no provenance of their own. The command log,
// its journal and table provenance write through it, so their statements never pass back through the
// gateway that asked for them, and no stop interrupts them (a stop cannot leave their rows half
// written). It keeps what belongs to the connection: the prepared statements, the kinds of the last
// text asked, the keys ensured once, and whether a transaction is open.
// Not locked: its owner serialises every use.
class ProjectConnection : public SqlGateway {
public:
    ProjectConnection(std::unique_ptr<DuckDbDatabaseHandle> database, std::unique_ptr<DuckDbConnectionHandle> connection,
                      std::string path);
    ~ProjectConnection() override;
    ProjectConnection(const ProjectConnection&) = delete;
    ProjectConnection& operator=(const ProjectConnection&) = delete;

    bool isOpen() const override { return true; }
    std::optional<std::string> currentPath() const override { return path_; }
    int execute(const std::string& sql) override;
    DbRows query(const std::string& sql) override;
    int64_t executeParameterized(const std::string& key, const std::string& sql,
                                 const std::vector<DbValue>& parameters) override;
    void executeOverRows(const std::string& sql, const std::vector<RowColumn>& columns,
                         const std::vector<std::vector<DbValue>>& rows) override;
    // A ROLLBACK run here forgets every key: what create made may be gone with it.
    void ensureOncePerProject(const std::string& key, const std::function<void()>& create) override;

    // Called with each statement's kind after it is prepared and before it runs.
    using BeforeStatement = std::function<void(const StatementInfo&)>;
    // Runs the statements of the text in order, streaming the last statement's rows into the sink (with
    // collectRowsOfAnyStatement, whatever rows it answers with). DuckDB's errors pass as DuckDbApiError.
    StatementRunOutcome run(const std::string& sql, DbRowSink* sink, bool collectRowsOfAnyStatement,
                            const StatementCancelToken& token, const BeforeStatement& beforeStatement = {});
    // Statement kinds of every statement of the text (no execution). The kinds of the last text asked are
    // kept, and a lone statement's prepared form is handed to that text's next run.
    std::vector<StatementInfo> statementTypes(const std::string& sql);
    // A BEGIN run on the connection awaits its COMMIT or ROLLBACK.
    bool transactionOpen() const { return transactionOpen_; }
    // The prepared statements go before the connection they belong to closes.
    void releasePreparedStatements();
    duckdb_connection get() const;

    // Whether some view or macro of the project names the command log's tables. Asked on a connection of
    // its own as the project opens; a statement that is not a plain read waits for the answer first, so
    // that the question's transaction never meets a write (DuckDB refuses a key deleted and inserted again
    // while an older transaction runs). Kept until forgotten.
    bool logReadersMayExist();
    // Asked, or known: a statement that may make a reader must be seen.
    bool logReadersAsked() const { return logReaders_.has_value() || logReadersProbe_ != nullptr; }
    // After a statement that may have made a reader: asked again when next needed.
    void forgetLogReaders();
    // Takes the answer of the question asked at open, if it is still out.
    void settleLogReaders();

private:
    std::unique_ptr<DuckDbDatabaseHandle> database_;
    std::unique_ptr<DuckDbConnectionHandle> connection_;
    std::string path_;
    bool transactionOpen_ = false;
    std::string lastKindsText_;
    std::vector<StatementInfo> lastKinds_;
    // The probe's prepared statement of a one-statement text, handed to that text's next run.
    std::unique_ptr<DuckDbPreparedStatement> lastKindsPrepared_;
    std::set<std::string> ensuredKeys_;
    std::map<std::string, std::unique_ptr<DuckDbPreparedStatement>> preparedStatements_;
    std::optional<bool> logReaders_;
    // The question asked at open, until its answer is taken; goes before the database it asks.
    std::unique_ptr<LogReadersProbe> logReadersProbe_;
};

}  // namespace fernhollow
