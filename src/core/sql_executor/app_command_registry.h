#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// What a handler of an app-interpreted command gets besides the command text.
struct AppCommandContext {
    DuckDbManager& manager;
    std::string source;
    std::optional<std::string> flowId;
    std::optional<std::string> scriptId;
    std::optional<std::string> stepId;
    // Origin ids for provenance of created tables.
    std::optional<std::string> originFlowId;
    std::optional<std::string> originScriptId;
    // The command as written, before its {{variables}} were replaced (exports check what the
    // values put into their paths).
    std::string writtenText;
    // Lines a replayed import adds to the run's trace and log, "WARNING: ..." (values that did not
    // convert); none where nobody collects them.
    std::vector<std::string>* warnings = nullptr;
};

// Runs one command (placeholders already resolved) and returns the rows it loaded (0 for exports).
// Failures are thrown; their text forms reach the run's error.
using AppCommandHandler = std::function<int64_t(const std::string& commandText, const AppCommandContext& context)>;

// The commands the interpreter runs inside the application, in the order they are recognised.
enum class AppCommand {
    exportToPng,
    exportToExcel,
    runPython,
    importExcel,
    importJson,
    importOdbc,
    importRestApi,
    importGoogleSheets,
    importPrintReport,
    importAcl,
    importQxj,
};

struct AppCommandDescriptor {
    AppCommand command;
    const char* keyword;        // matched as an upper-case prefix of the command's first line
    const char* label;          // in command-log summaries and messages
    const char* failurePrefix;  // before the failure text in the statement's error
    bool isImport;              // imports report their row count
    bool needsProjectPath;      // IMPORT ACL and IMPORT QXJ need the open project's path
};

const std::vector<AppCommandDescriptor>& appCommandDescriptors();

// Handlers registered at start-up by the subsystems that own the commands (importers, exports).
// A command without a handler fails with a message that says so.
class AppCommandRegistry {
public:
    static void registerHandler(AppCommand command, AppCommandHandler handler);
    static void unregisterHandler(AppCommand command);
    static std::optional<AppCommandHandler> handlerFor(AppCommand command);
};

}  // namespace fernhollow
