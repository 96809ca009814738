#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/run_control/page_run_control.h"
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

class DuckDbManager;

struct ManualSqlOutcome {
    std::string databasePath;
    std::optional<SqlRunResult> result;  // none when the run could not start
    std::optional<std::string> failure;  // what stopped it, for the "SQL Execution Error" dialog
};

// One line of the "SQL Execution Complete" dialog.
struct ManualSqlResultLine {
    enum class Style { plain, error, bold, errorDetail, columns };
    std::string text;
    Style style = Style::plain;
    int gapAbove = 0;
};

// SQL typed by the user (or picked from the command log) run once under "manual_entry".
class ManualSqlRun {
public:
    static constexpr const char* kSource = "manual_entry";
    static constexpr const char* kDialogTitle = "Manual SQL Code";
    static constexpr const char* kPrompt = "Enter SQL code to execute:";
    static constexpr const char* kHint =
        "Enter your SQL code here...\n\nExample:\nSELECT * FROM Transactions;\nCREATE TABLE Test AS SELECT * FROM "
        "Transactions;";
    static constexpr const char* kResultsTitle = "SQL Execution Complete";
    static constexpr const char* kErrorTitle = "SQL Execution Error";

    // The project; else a database beside the ACL project; else the per-user scratch database.
    static std::string databasePath(const std::optional<std::string>& projectDatabasePath,
                                    const std::optional<std::string>& aclProjectPath);
    // Opens the database when it is not open, runs the text, and closes what it opened.
    static ManualSqlOutcome execute(DuckDbManager& manager, const std::string& sql,
                                    const std::optional<std::string>& projectDatabasePath,
                                    const std::optional<std::string>& aclProjectPath, const TraceSink& trace = {});

    static std::vector<ManualSqlResultLine> resultLines(const ManualSqlOutcome& outcome);
    // The green bar after a run without errors.
    static std::optional<std::string> successMessage(const ManualSqlOutcome& outcome);
    static std::string errorDialogText(const std::string& failure) { return "Error executing SQL:\n\n" + failure; }
};

}  // namespace fernhollow
