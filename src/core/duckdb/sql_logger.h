#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/command_log_journal_entry.h"
#include "core/duckdb/utc_now.h"
#include "core/records/db_value.h"

namespace fernhollow {

class SqlGateway;

// Unique ids in the stored forms: epoch milliseconds / microseconds, strictly increasing within the process
// so that two inserts in one millisecond never share an id.
int64_t nextEpochMillisId();
int64_t nextEpochMicrosId();

// The SQL of a command-log ts_utc from UTC epoch microseconds (a parameter or literal text): the value
// now() gives in the same session at that instant.
std::string commandLogTimestampSql(const std::string& microsParameter);

// Writer of qxj_meta.command_log rows: the pending/final pair around a statement and one finished row per
// import. Logging never stops the work: failures only print a warning.
class SqlLogger {
public:
    explicit SqlLogger(SqlGateway& gateway) : gateway_(gateway) {}

    // The pending row's log id, or -1 when no row could be written. Throws DuckDbException
    // "Database must be open to log commands" when no project is open.
    int64_t logBefore(const std::string& source, const std::string& commandText,
                      const std::optional<std::string>& flowId = std::nullopt,
                      const std::optional<std::string>& stepId = std::nullopt);

    // The pending row under the given id: throws when it could not be written.
    void insertPending(int64_t logId, const std::string& source, const std::string& commandText,
                       const std::optional<std::string>& flowId, const std::optional<std::string>& stepId);
    // What a finished row records of its statement.
    using Outcome = CommandLogOutcome;
    // The finished rows of journal entries that hold their outcome, in one insert, as their pending rows
    // completed by completeEntry would read (ts_utc as now() would have given it when the entry was
    // made). With skipExistingIds a row whose log id is taken adds nothing. Returns the rows written;
    // throws when they could not be written.
    int64_t insertFinishedRows(const std::vector<CommandLogJournalEntry>& entries, bool skipExistingIds = false);

    void logAfter(int64_t durationMs, int64_t logId, const std::optional<std::string>& resultSummary,
                  std::optional<int64_t> rowsAffected, const std::string& status,
                  const std::optional<std::string>& errorMessage = std::nullopt,
                  const std::optional<std::string>& resultHash = std::nullopt);

    // logAfter's update alone: throws when the row could not be completed.
    void completeEntry(int64_t durationMs, int64_t logId, const std::optional<std::string>& resultSummary,
                       std::optional<int64_t> rowsAffected, const std::string& status,
                       const std::optional<std::string>& errorMessage = std::nullopt,
                       const std::optional<std::string>& resultHash = std::nullopt);

    static std::optional<std::string> generateResultSummary(const DbRows* rows, std::optional<int64_t> rowsAffected);
    // The same from the count of rows a query returned (none for other statements).
    static std::optional<std::string> generateResultSummary(std::optional<int64_t> rowsReturned,
                                                            std::optional<int64_t> rowsAffected);
    static std::optional<std::string> hashResults(const DbRows* rows);

    // Import loggers: the command text is the replayable command of the import (see the qxj/ builders;
    // the templated overloads in import_command_logging.h take the configurations themselves).
    // `lossNote`, when not empty, follows the summary: what the import's casts lost.
    void logExcelImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                        const std::string& source, const std::string& lossNote = {});
    void logJsonImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                       const std::string& source, const std::string& lossNote = {});
    void logRestApiImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                          const std::string& source, const std::string& lossNote = {});
    void logCsvImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                      const std::string& source, const std::string& lossNote = {});
    // An import that failed: its error row.
    void logCsvImportFailure(const std::string& commandText, const std::string& source, const std::string& error);
    // What the casts of a CSV import run as script statements lost: a row of its own after the
    // statement's row, whose command is a comment (a replay does nothing twice).
    void logCsvImportLoss(const std::string& tableName, const std::string& source, const std::string& lossNote);
    // The same, noted on the import's own row instead: the latest successful row under `source`
    // whose statement made the table (rows held back must be written first). A row of its own
    // (logCsvImportLoss) when there is none.
    void noteCsvImportLoss(const std::string& tableName, const std::string& source, const std::string& lossNote);
    // The same for another kind of file, e.g. "Parquet".
    void logImportConversionLoss(const std::string& tableName, const std::string& kind, const std::string& source,
                                 const std::string& lossNote);
    void logGoogleSheetsImport(const std::string& tableName, const std::string& commandText, int64_t rowCount,
                               const std::string& source, const std::string& lossNote = {});
    struct OdbcLabelParts {
        std::string connectionMode;
        std::optional<std::string> dsnName;
        std::string driverName;
        std::optional<std::string> database;
        std::optional<std::string> dbqPath;
    };
    static std::string odbcLabel(const OdbcLabelParts& parts);
    void logOdbcImport(const std::string& tableName, const std::string& commandText, const OdbcLabelParts& label,
                       int64_t rowCount);
    // What a replayed ODBC import changed or lost in typing its values (a comment command).
    void logOdbcImportLoss(const std::string& tableName, const std::string& source, const std::string& lossNote);
    void logPrintReportImport(const std::string& commandText, int64_t rowCount, const std::string& source,
                              const std::string& tableName);
    void logAclTableImport(const std::string& aclProjectPath, const std::string& tableName, int64_t rowCount,
                           const std::string& source, const std::string& sourceTable);
    void logQxjTableImport(const std::string& tableName, int64_t rowCount, const std::string& sourceTable,
                           const std::string& sourceProjectPath, const std::string& status,
                           const std::optional<std::string>& errorMessage = std::nullopt);
    void logRestApiHttpDebug(const std::string& dumpText);

private:
    // The values of a finished row, in the order its statements take them (ts_utc as epoch microseconds).
    static std::vector<DbValue> finishedRowValues(const CommandLogJournalEntry& entry);
    // New finished rows through DuckDB's appender: nothing to parse or plan per value.
    void appendFinishedRows(const std::vector<CommandLogJournalEntry>& entries);
    // "Imported <n> rows into table "<t>" from <kind>", then what did not convert.
    void logFileImport(const std::string& kind, const std::string& tableName, const std::string& commandText,
                       int64_t rowCount, const std::string& source, const std::string& lossNote);
    void insertFinishedRow(const std::string& source, const std::string& commandText, int64_t rowsAffected,
                           const std::string& summary, const std::string& warning);

    SqlGateway& gateway_;
};

}  // namespace fernhollow
