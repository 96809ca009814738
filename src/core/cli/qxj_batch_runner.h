#pragma once

#include <optional>
#include <string>

#include "core/cli/qxj_cli_args.h"
#include "core/sql_executor/sql_run_result.h"

namespace fernhollow {

class DuckDbManager;
class StartupLogger;
class BatchLogSink;

// The process exit codes of a batch run.
enum class BatchExitCode {
    success = 0,           // ran without errors (also: not a batch job, nothing done)
    failed = 1,            // an exception ended the run
    invalidArguments = 2,  // the command line is invalid; usage printed
    notFound = 4,          // project, script or flow missing, or a name that is not unique
    runErrors = 5,         // the run reported errors, or the flow has nothing to run
};

// A script or flow row found by id or exact name.
struct ResolvedNamedItem {
    std::optional<std::string> id;
    std::string name;
    std::string body;      // scripts
    std::string flowJson;  // flows
    std::optional<std::string> error;
};

// Runs one saved SQL script or flow of a project with no window; reports through standard output,
// the --log file and the exit code. The project is closed with a checkpoint at the end, so no
// write-ahead log is left behind.
class QxjBatchRunner {
public:
    static int run(const QxjCliArgs& args, StartupLogger& startupLog);
    // The same with a manager of the caller's (tests).
    static int run(const QxjCliArgs& args, StartupLogger& startupLog, DuckDbManager& manager);

    static ResolvedNamedItem resolveScript(DuckDbManager& manager, const QxjCliArgs& args);
    static ResolvedNamedItem resolveFlow(DuckDbManager& manager, const QxjCliArgs& args);
    // Trimmed, "\" read as "/", redundant separators and "." / ".." segments removed.
    static std::string normalizeProjectPath(const std::string& path);

private:
    static int runScript(DuckDbManager& manager, const QxjCliArgs& args, const BatchLogSink& sink);
    static int runFlow(DuckDbManager& manager, const QxjCliArgs& args, const std::string& projectPath,
                       const BatchLogSink& sink);
    // `scriptName`: the script a script run was given, named where its failure names the run's label.
    static int finishFromSqlResults(const SqlRunResult& result, const std::string& successMessage,
                                    const BatchLogSink& sink, const std::optional<std::string>& scriptName = std::nullopt);
};

}  // namespace fernhollow
