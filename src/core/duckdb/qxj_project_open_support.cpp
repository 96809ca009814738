/*
 * Test-opens a project database and, when replaying its write-ahead log fails, lets the caller
 * recover by setting that log aside. The test open closes any other project first, and passes a
 * replay error to the prompt if there is one. Recovery runs in a fixed order: close the
 * connection, copy the log to a backup, remove it, open again. Each stage takes a snapshot of the
 * files and the shared DuckDbManager and writes it to both logs, so a failed open can be traced by
 * its phases.
 */
#include "core/duckdb/qxj_project_open_support.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/startup_logger.h"
#include "core/utils/local_time.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The file clock may count from another epoch than the system clock, so the file's age is carried
// over: one written 10 seconds ago becomes the system's now minus 10 seconds. The two clocks are
// read one after the other, so the last digits are approximate. An unreadable time gives none,
// which is later printed as "null".
std::optional<QxjProjectOpenDiagnostics::Time> modifiedUtc(const fs::path& path) {
    std::error_code ec;
    const auto time = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::microseconds>(time - fs::file_time_type::clock::now() +
                                                                   std::chrono::system_clock::now());
}

// Splits the time into a whole second and a fraction that is never negative, also before 1970: -1
// microsecond gives the fraction 999999 and the second at -1000000, and 1500000 gives ".500000"
// after the second at 1000000.
std::string timeText(const std::optional<QxjProjectOpenDiagnostics::Time>& time) {
    if (!time) return "null";
    const int64_t micros = time->time_since_epoch().count();
    std::string text = formatDbTimestamp(DbTimestamp{micros - ((micros % 1000000) + 1000000) % 1000000});
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(((micros % 1000000) + 1000000) % 1000000));
    return text + fraction + "Z";
}

// The stack trace is not part of describe(), and it is written only when an error is set as well.
void logDiagnostics(const QxjProjectOpenDiagnostics& record) {
    const auto lines = record.describe();
    for (const auto& line : lines) logInfo("QXJ_OPEN: " + line);
    auto& log = StartupLogger::instance();
    log.log("=== QXJ PROJECT OPEN (" + record.phase + ") ===");
    for (const auto& line : lines) log.log(line);
    if (record.error) {
        log.logError("QXJ open failure", record.error);
        if (record.stackTrace) log.log(*record.stackTrace);
    }
}

}  // namespace

std::vector<std::string> QxjProjectOpenDiagnostics::describe() const {
    auto flag = [](bool value) { return value ? std::string("true") : std::string("false"); };
    std::vector<std::string> lines = {
        "phase: " + phase,
        "dbPath: " + databasePath,
        "db exists: " + flag(databaseExists) + " (" + std::to_string(databaseSize) +
            " bytes, modified: " + timeText(databaseModified) + ")",
        "wal exists: " + flag(logExists) + " (" + std::to_string(logSize) + " bytes, modified: " +
            timeText(logModified) + ")",
        "DuckDbManager open: " + flag(gatewayOpen) + " (current: " + gatewayPath.value_or("null") + ")",
    };
    if (error) lines.push_back("error: " + *error);
    return lines;
}

std::string QxjProjectOpenSupport::walPathFor(const std::string& path) { return path + ".wal"; }

// Decides whether a recovery may be offered, by the wording of the error alone. "replaying wal" is
// enough by itself; a mere mention of ".wal" also needs one of the internal-error phrases, so a
// plain "cannot open x.wal" does not count. The text is lowercased first, so the phrases searched
// for must stay in lower case.
bool QxjProjectOpenSupport::isWalReplayError(const std::string& errorText) {
    const std::string text = lower(errorText);
    if (text.find("replaying wal") != std::string::npos) return true;
    if (text.find(".wal") == std::string::npos) return false;
    return text.find("internal error") != std::string::npos || text.find("internal exception") != std::string::npos ||
           text.find("getdefaultdatabase") != std::string::npos;
}

QxjProjectOpenDiagnostics QxjProjectOpenSupport::collectDiagnostics(const std::string& path, const std::string& phase,
                                                                    const std::optional<std::string>& error,
                                                                    const std::optional<std::string>& stackTrace) {
    QxjProjectOpenDiagnostics record;
    record.databasePath = DuckDbManager::normalizePath(path);
    record.phase = phase;
    // With an error code the file checks do not throw, so a file that vanishes between two calls
    // cannot turn the logging of a failure into a new one.
    std::error_code ec;
    const fs::path db(record.databasePath);
    record.databaseExists = fs::exists(db, ec);
    if (record.databaseExists) {
        record.databaseSize = static_cast<int64_t>(fs::file_size(db, ec));
        // A failed file_size returns the largest unsigned value, which the cast would show as -1.
        if (ec) record.databaseSize = 0;
        record.databaseModified = modifiedUtc(db);
    }
    const fs::path wal(walPathFor(record.databasePath));
    record.logExists = fs::exists(wal, ec);
    if (record.logExists) {
        record.logSize = static_cast<int64_t>(fs::file_size(wal, ec));
        if (ec) record.logSize = 0;
        record.logModified = modifiedUtc(wal);
    }
    auto& gateway = DuckDbManager::instance();
    record.gatewayOpen = gateway.isOpen();
    record.gatewayPath = gateway.currentPath();
    record.error = error;
    record.stackTrace = stackTrace;
    logDiagnostics(record);
    return record;
}

bool QxjProjectOpenSupport::verifyProjectOpenable(const std::string& path, const WalRecoveryPrompt& prompt) {
    const std::string normalized = DuckDbManager::normalizePath(path);
    collectDiagnostics(normalized, "before_open");
    auto& gateway = DuckDbManager::instance();
    try {
        const auto current = gateway.currentPath();
        // Another open project is closed for the test and is not opened again here.
        if (gateway.isOpen() && current && !DuckDbManager::samePath(*current, normalized)) gateway.closeProject();
        const bool opened = gateway.ensureOpen(normalized);
        collectDiagnostics(normalized, "open_ok");
        // Closes only when ensureOpen returned true; on false the gateway is left as it is.
        if (opened) gateway.closeProject();
        return true;
    } catch (const std::exception& error) {
        collectDiagnostics(normalized, "open_failed", std::string(error.what()));
        // The prompt's answer becomes the result, so false means that the recovery did not go
        // through. Without a prompt, or for any other error, the original exception goes on to the
        // caller.
        if (isWalReplayError(error.what()) && prompt) return prompt(normalized, error.what());
        throw;
    }
}

// Hyphens stand in for the colons of the time because Windows does not allow colons in file names.
std::string QxjProjectOpenSupport::backupStamp() { return localTimestampText(std::time(nullptr), "%Y-%m-%dT%H-%M-%S"); }

// Changes not yet checkpointed into the database exist only in the log, so after this call they
// survive only in the backup. Connections to the project must be closed before the call, as
// recover does.
std::optional<std::string> QxjProjectOpenSupport::backupAndRemoveWal(const std::string& path,
                                                                     const std::optional<std::string>& localStamp) {
    const std::string normalized = DuckDbManager::normalizePath(path);
    const std::string wal = walPathFor(normalized);
    std::error_code ec;
    if (!fs::exists(wal, ec)) {
        collectDiagnostics(normalized, "wal_missing");
        return std::nullopt;
    }
    // For "p.db" the name becomes "p.db.wal.recovery_2024-05-01T09-30-00.bak", next to the
    // database.
    const std::string backup = wal + ".recovery_" + localStamp.value_or(backupStamp()) + ".bak";
    // Copy first: the log is removed only once its backup is complete.
    fs::copy_file(wal, backup, fs::copy_options::overwrite_existing);
    // A failed copy throws before this line, which leaves the log in place.
    fs::remove(wal);
    collectDiagnostics(normalized, "wal_removed");
    return backup;
}

// There is no path that returns false: a failed open leaves as an exception, which recover turns
// into a status.
bool QxjProjectOpenSupport::retryOpenAfterWalRemoval(const std::string& path) {
    const std::string normalized = DuckDbManager::normalizePath(path);
    auto& gateway = DuckDbManager::instance();
    // Closing first makes ensureOpen start from a closed gateway instead of finding a connection
    // already there.
    gateway.closeProject();
    if (gateway.ensureOpen(normalized)) gateway.closeProject();
    collectDiagnostics(normalized, "recovery_open_ok");
    return true;
}

std::string QxjWalRecovery::failureStatus(const std::string& error) {
    return "Recovery failed: " + error +
           "\n\nClose every other copy of this app that may have the project open, then try again. If it still fails, "
           "restore from your own backup or contact support with the startup log.";
}

QxjWalRecovery::Outcome QxjWalRecovery::recover(const std::string& projectPath,
                                                const std::function<void(const std::string&)>& status) {
    Outcome outcome;
    // The text is stored before the callback runs, so the outcome holds the last status even when
    // no callback was given.
    auto report = [&](const std::string& text) {
        outcome.status = text;
        if (status) status(text);
    };
    try {
        report(kPreparing);
        DuckDbManager::instance().closeProject();
        // Set before the retry, so the caller still learns where the backup is when the second
        // open fails.
        outcome.backupPath = QxjProjectOpenSupport::backupAndRemoveWal(projectPath);
        report(outcome.backupPath ? kWalBackedUp : kNoWal);
        // Success reports no status of its own: the last text stays "Retrying open", and callers
        // must look at recovered.
        outcome.recovered = QxjProjectOpenSupport::retryOpenAfterWalRemoval(projectPath);
    } catch (const std::exception& error) {
        QxjProjectOpenSupport::collectDiagnostics(projectPath, "recovery_failed", std::string(error.what()));
        report(failureStatus(error.what()));
        outcome.recovered = false;
    }
    return outcome;
}

}  // namespace fernhollow
