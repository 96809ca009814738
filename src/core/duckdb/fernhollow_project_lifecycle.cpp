/*
 * Creates, opens and loads .qxj project files and hands the results to the caller's callbacks, so
 * the code itself touches no window. Creation opens the database through DuckDbManager, runs the
 * schema initializer and closes again what it opened. Both ways of opening a project go through
 * QxjProjectOpenSupport::verifyProjectOpenable before any callback hears of the path. Loading
 * metadata is a separate step: it holds the project, reads scripts, flows and visualizations into
 * one ProjectSidebarLists and delivers them together. Failures mostly end as messages or console
 * lines, while createProject and a ProjectNotHeldException reach the caller as exceptions.
 */
#include "core/duckdb/fernhollow_project_lifecycle.h"

#include <algorithm>
#include <filesystem>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::toLower;
using config_text::trim;

namespace fs = std::filesystem;

void showLifecycleMessage(const UserMessageSink& messages, UserMessageKind kind, const std::string& text) {
    if (messages) messages(kind, text);
}

// The size test keeps substr from starting before the text. Case is ignored, so "Sales.QXJ"
// counts, and so does a bare ".qxj".
bool endsWithQxj(const std::string& path) {
    return path.size() >= 4 && toLower(path.substr(path.size() - 4)) == ".qxj";
}

// A null becomes an empty text and any other type its text form, so readers of the result can rely
// on a text value.
DbValue textOrEmpty(const DbValue& value) { return isNull(value) ? DbValue{std::string()} : DbValue{dbValueText(value)}; }

std::vector<DbRow> loadScripts(DuckDbManager& gateway) {
    std::vector<DbRow> entries;
    for (const DbRow& row : gateway.query("SELECT script_id, name, description, is_favorite FROM qxj_meta.sql_scripts")) {
        const DbValue favorite = FernhollowMetadataLoader::rowKey(row, "is_favorite");
        // A null or a value that is not a boolean counts as not favorite.
        const bool isFavorite = std::holds_alternative<bool>(favorite) && std::get<bool>(favorite);
        entries.push_back(makeDbRow({{"script_id", FernhollowMetadataLoader::rowKey(row, "script_id")},
                                     {"name", textOrEmpty(FernhollowMetadataLoader::rowKey(row, "name"))},
                                     {"description", FernhollowMetadataLoader::rowKey(row, "description")},
                                     {"is_favorite", isFavorite}}));
    }
    return entries;
}

std::vector<DbRow> loadFlows(DuckDbManager& gateway) {
    std::vector<DbRow> entries;
    for (const DbRow& row : gateway.query("SELECT flow_id, name, description, is_active FROM qxj_meta.flows")) {
        const DbValue active = FernhollowMetadataLoader::rowKey(row, "is_active");
        // The default is the reverse of is_favorite: only an explicit false makes a flow inactive,
        // so a null or a value of another type leaves it active.
        const bool isActive = !(std::holds_alternative<bool>(active) && !std::get<bool>(active));
        entries.push_back(makeDbRow({{"flow_id", FernhollowMetadataLoader::rowKey(row, "flow_id")},
                                     {"name", textOrEmpty(FernhollowMetadataLoader::rowKey(row, "name"))},
                                     {"description", FernhollowMetadataLoader::rowKey(row, "description")},
                                     {"is_active", isActive}}));
    }
    return entries;
}

}  // namespace

std::string FernhollowProjectCreator::projectPathFor(const std::string& folder, const std::string& trimmedName) {
    return (fs::path(folder) / (trimmedName + ".qxj")).string();
}

std::string FernhollowProjectCreator::createProject(const std::string& folder, const std::string& name) {
    const std::string path = projectPathFor(folder, trim(name));
    auto& gateway = DuckDbManager::instance();
    // The result decides who closes: the project is closed below only when this call reports
    // having opened it, so one that was already open stays open for its other users.
    const bool opened = gateway.ensureOpen(path);
    try {
        FernhollowSchemaInitializer::initializeFernhollowSchema(gateway);
    } catch (...) {
        // The same closing as on success, done before the rethrow so that a failed schema does not
        // leave the project open. The bare throw passes on the original exception with its type
        // and message.
        if (opened) gateway.closeProject();
        throw;
    }
    if (opened) gateway.closeProject();
    return path;
}

bool FernhollowProjectCreator::createNewFernhollowProject(
    const std::string& folder, const std::string& name,
    const std::function<void(const std::string&, const std::string&)>& created, const UserMessageSink& messages) {
    const std::string trimmedName = trim(name);
    // A blank name or folder ends the command with false and without a message.
    if (trimmedName.empty() || trim(folder).empty()) return false;
    try {
        const std::string path = createProject(folder, trimmedName);
        // Runs after createProject has finished with the file, and before the success message. It
        // is inside the try, so an exception from the callback also ends in the error message and
        // false.
        if (created) created(path, trimmedName);
        showLifecycleMessage(messages, UserMessageKind::success, "Fernhollow project created: " + trimmedName);
        return true;
    } catch (const std::exception& error) {
        showLifecycleMessage(messages, UserMessageKind::error, std::string("Error creating Fernhollow project: ") + error.what());
        return false;
    }
}

// For "C:\data/sales.v2.qxj" the last separator leaves "sales.v2.qxj" and the last dot leaves
// "sales.v2". A file name without a dot is returned whole.
std::string FernhollowProjectOpener::projectNameFor(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

void FernhollowProjectOpener::openFernhollowProject(
    const std::string& chosenPath, const WalRecoveryPrompt& prompt,
    const std::function<void(const std::string&, const std::string&)>& opened, const UserMessageSink& messages,
    const std::function<void(const std::string&)>& onError) {
    try {
        // A false result ends the call quietly: no callback runs and no message is shown here.
        // Failures that deserve a text arrive as exceptions.
        if (!QxjProjectOpenSupport::verifyProjectOpenable(chosenPath, prompt)) return;
        const std::string name = projectNameFor(chosenPath);
        if (opened) opened(chosenPath, name);
        showLifecycleMessage(messages, UserMessageKind::success, "Fernhollow project loaded: " + name);
    } catch (const std::exception& error) {
        const std::string message = std::string("Error opening Fernhollow project: ") + error.what();
        // The error goes to one place only: a given onError replaces the message sink.
        if (onError) {
            onError(message);
        } else {
            showLifecycleMessage(messages, UserMessageKind::error, message);
        }
    }
}

// Sends a .qxj path down the project route and every other existing path to flowFileLoader.
// Exceptions derived from std::exception do not leave this function; they become a console line
// and a dialog.
void CommandLineFileLoader::loadFileFromCommandLine(const std::string& filePath, const Callbacks& callbacks) {
    auto dialog = [&callbacks](const std::string& title, const std::string& message) {
        if (callbacks.errorDialog) callbacks.errorDialog(title, message);
    };
    try {
        logInfo("Loading file from command line: " + filePath);
        std::error_code ec;
        // With an error_code, a failing lookup returns false instead of throwing, so a path that
        // cannot be examined is reported like a missing one.
        if (!fs::exists(filePath, ec)) {
            consolePrint("ERROR: File does not exist: " + filePath);
            dialog("File not found", "The specified file does not exist:\n" + filePath);
            return;
        }
        if (endsWithQxj(filePath)) {
            logInfo("Detected .qxj file - opening as Fernhollow project");
            // This inner try gives project failures their own dialog text; the outer one would
            // report them as a general file error.
            try {
                if (!QxjProjectOpenSupport::verifyProjectOpenable(filePath, callbacks.prompt)) return;
                const std::string name = FernhollowProjectOpener::projectNameFor(filePath);
                // The order matters: the project is announced first, then tables and metadata are
                // reloaded and the secrets validated for it. An exception in one step skips the
                // later ones and the success message.
                if (callbacks.projectOpened) callbacks.projectOpened(filePath, name);
                if (callbacks.tableListReload) callbacks.tableListReload();
                if (callbacks.metadataReload) callbacks.metadataReload();
                if (callbacks.validateSecrets) callbacks.validateSecrets(filePath);
                showLifecycleMessage(callbacks.messages, UserMessageKind::success, "Fernhollow project loaded: " + name);
            } catch (const std::exception& error) {
                consolePrint(std::string("ERROR opening Fernhollow project: ") + error.what());
                dialog("Error opening Fernhollow project",
                       std::string("Failed to open the Fernhollow project file:\n") + error.what() +
                           "\n\nPlease check that the file is a valid .qxj database file.");
            }
            // Reached after success and after failure alike, so a .qxj file that would not open is
            // never tried as workflow JSON.
            return;
        }
        logInfo("File is not a .qxj file - attempting to load as workflow JSON");
        if (callbacks.flowFileLoader) callbacks.flowFileLoader(filePath);
    } catch (const std::exception& error) {
        consolePrint(std::string("ERROR loading file from command line: ") + error.what());
        dialog("Error loading file", std::string("Failed to load the file:\n") + error.what());
    }
}

// Returns a copy, so the value may outlive the row. A missing column gives a null value, which
// callers therefore treat like a stored null.
DbValue FernhollowMetadataLoader::rowKey(const DbRow& row, const std::string& name) {
    const DbValue* value = row.findIgnoringCase(name);
    return value ? *value : DbValue{};
}

// Compares trimmed lower-case names, so " beta" sorts after "Alpha". The sort is stable: entries
// whose names compare equal keep the order in which the query returned them.
void FernhollowMetadataLoader::sortByName(std::vector<DbRow>& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const DbRow& a, const DbRow& b) {
        return toLower(trim(dbValueText(rowKey(a, "name")))) < toLower(trim(dbValueText(rowKey(b, "name"))));
    });
}

void FernhollowMetadataLoader::loadFernhollowMetadata(const std::optional<std::string>& projectPath,
                                                      const Callbacks& callbacks) {
    loadFernhollowMetadata(DuckDbManager::instance(), projectPath, callbacks);
}

// Reports loading(true) before the reads and loading(false) on each way out that is handled here,
// always ahead of `loaded` or `clear`, so those callbacks run with the loading state already
// ended.
void FernhollowMetadataLoader::loadFernhollowMetadata(DuckDbManager& gateway,
                                                      const std::optional<std::string>& projectPath,
                                                      const Callbacks& callbacks) {
    auto loading = [&callbacks](bool on) {
        if (callbacks.loading) callbacks.loading(on);
    };
    // No project means empty lists: whatever the receiver still shows from an earlier project is
    // cleared, and the database is not touched.
    if (!projectPath || projectPath->empty()) {
        loading(false);
        if (callbacks.clear) callbacks.clear();
        return;
    }
    loading(true);
    try {
        // The returned object lives to the end of the try block, so it spans all three reads and
        // the `loaded` callback. Shortening its scope would take the hold away from the reads.
        const auto held = gateway.holdProject(*projectPath);
        ProjectSidebarLists lists;
        // Each list has its own try, so one that cannot be read stays empty while the others still
        // load. A project without a flows table, for instance, still shows its scripts.
        try {
            lists.scripts = loadScripts(gateway);
            sortByName(lists.scripts);
        } catch (const std::exception& error) {
            consolePrint(std::string("Error loading SQL scripts (table may not exist): ") + error.what());
        }
        try {
            lists.flows = loadFlows(gateway);
            sortByName(lists.flows);
        } catch (const std::exception& error) {
            consolePrint(std::string("Error loading visual flows (table may not exist): ") + error.what());
        }
        try {
            lists.visualizations = loadVisualizationSummaries(gateway);
            sortByName(lists.visualizations);
        } catch (const std::exception& error) {
            consolePrint(std::string("Error loading visualizations (table may not exist): ") + error.what());
        }
        loading(false);
        if (callbacks.loaded) callbacks.loaded(lists);
    } catch (const ProjectNotHeldException&) {
        // The loading state ends before the rethrow, as nothing after it would do so. `clear` is
        // deliberately absent here, unlike in the handler below.
        loading(false);
        throw;  // a stale read: the lists of the project now open stay as they are
    } catch (const std::exception& error) {
        consolePrint(std::string("Error loading Fernhollow metadata: ") + error.what());
        loading(false);
        // A failure outside the three separate reads leaves no lists to trust, so the receiver is
        // told to empty what it has.
        if (callbacks.clear) callbacks.clear();
    }
}

std::vector<DbRow> FernhollowMetadataLoader::loadVisualizationSummaries(DuckDbManager& gateway) {
    // Run before the query so that a project lacking this table yields an empty list, not an
    // error. The statement changes nothing when the table exists, but it does need the qxj_meta
    // schema.
    gateway.execute(FernhollowSchemaInitializer::visualizationsTableStatement());
    std::vector<DbRow> entries;
    for (const DbRow& row :
         gateway.query("SELECT visualization_id, name, chart_type, updated_at FROM qxj_meta.visualizations")) {
        const DbValue chart = rowKey(row, "chart_type");
        const DbValue updated = rowKey(row, "updated_at");
        // The id and name are forced to text, with null as empty, whereas a null updated_at stays
        // null so that "no time" can be told from a text.
        entries.push_back(makeDbRow({{"visualization_id", textOrEmpty(rowKey(row, "visualization_id"))},
                                     {"name", textOrEmpty(rowKey(row, "name"))},
                                     {"chart_type", isNull(chart) ? DbValue{std::string("pie")} : DbValue{dbValueText(chart)}},
                                     {"updated_at", isNull(updated) ? DbValue{} : DbValue{dbValueText(updated)}}}));
    }
    return entries;
}

}  // namespace fernhollow
