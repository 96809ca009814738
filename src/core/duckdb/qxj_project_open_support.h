#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

struct QxjProjectOpenDiagnostics {
    using Time = std::chrono::sys_time<std::chrono::microseconds>;
    std::string databasePath;
    std::string phase;
    bool databaseExists = false;
    int64_t databaseSize = 0;
    std::optional<Time> databaseModified;
    bool logExists = false;
    int64_t logSize = 0;
    std::optional<Time> logModified;
    bool gatewayOpen = false;
    std::optional<std::string> gatewayPath;
    std::optional<std::string> error;
    std::optional<std::string> stackTrace;

    std::vector<std::string> describe() const;
};

// Asks the user whether to recover (the "Project open conflict" dialog). Returns true when the recovery
// ran and the project opened. Empty: no view is mounted.
using WalRecoveryPrompt = std::function<bool(const std::string& projectPath, const std::string& errorText)>;

// Test-open of a project before it becomes the current one, with write-ahead-log recovery.
class QxjProjectOpenSupport {
public:
    static std::string walPathFor(const std::string& path);
    static bool isWalReplayError(const std::string& errorText);
    static QxjProjectOpenDiagnostics collectDiagnostics(const std::string& path, const std::string& phase,
                                                        const std::optional<std::string>& error = std::nullopt,
                                                        const std::optional<std::string>& stackTrace = std::nullopt);
    // True when the project opens (directly or after a recovery); false when the user declined the
    // recovery; otherwise the open's error is thrown.
    static bool verifyProjectOpenable(const std::string& path, const WalRecoveryPrompt& prompt);
    // The backup path, or none when there was no log. `localStamp` replaces the clock in tests.
    static std::optional<std::string> backupAndRemoveWal(const std::string& path,
                                                         const std::optional<std::string>& localStamp = std::nullopt);
    static bool retryOpenAfterWalRemoval(const std::string& path);
    // Local "YYYY-MM-DDTHH-MM-SS" stamp of the backup name.
    static std::string backupStamp();
};

// The recovery the dialog runs ("Recover project"), without the dialog: statuses are reported through
// `status`. Returns true when the project opened again; on failure returns false with the failure status.
class QxjWalRecovery {
public:
    static constexpr const char* kPreparing = "Closing connections and preparing recovery\u2026";
    static constexpr const char* kNoWal = "No WAL file found. Retrying open\u2026";
    static constexpr const char* kWalBackedUp = "WAL backed up. Retrying open\u2026";
    struct Outcome {
        bool recovered = false;
        std::optional<std::string> backupPath;
        std::string status;
    };
    static Outcome recover(const std::string& projectPath,
                           const std::function<void(const std::string& status)>& status = {});
    static std::string failureStatus(const std::string& error);
};

}  // namespace fernhollow
