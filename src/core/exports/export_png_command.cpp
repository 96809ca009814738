/*
 * Runs the EXPORT TO PNG command: the text is parsed to a JSON payload, checked, and turned into a
 * visualization job or Benford results that a drawing surface saves as an image. The surface comes
 * from a provider that must be registered beforehand; it is kept in a process-wide slot guarded by
 * a mutex. Data is loaded here through the manager, and the surface receives it ready to draw.
 * Failures reach the caller as exceptions, including those the surface reports as text.
 */
#include "core/exports/export_png_command.h"

#include <filesystem>
#include <mutex>

#include "core/duckdb/duckdb_manager.h"
#include "core/exports/png_export_surface.h"
#include "core/exports/visualization_png_job.h"
#include "core/qxj/export_png_options.h"
#include "core/qxj/qxj_command_grammar.h"
#include "core/table_viewer/benford_results.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/visualization/visualization_repository.h"

namespace fernhollow {
namespace {

using config_text::toLower;
using config_text::toUpper;
using config_text::trim;
using nlohmann::json;

// Created on first use, so registration works even during static initialization.
std::mutex& providerMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read or replace the slot only while holding providerMutex.
PngExportSurfaceProvider& providerSlot() {
    static PngExportSurfaceProvider provider;
    return provider;
}

// A value's text form: the text of a JSON text, the written-out value of anything else, "" when
// missing or null.
std::string textOf(const json& payload, const char* key) {
    const auto it = payload.find(key);
    if (it == payload.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// Only a JSON true counts; the text "true" and the number 1 are both false.
bool isTrue(const json& payload, const char* key) {
    const auto it = payload.find(key);
    return it != payload.end() && it->is_boolean() && it->get<bool>();
}

// Numbers lose their fraction, so 2.9 gives 2. Text must be a whole number to its last character:
// "2" gives 2, while "2x" stops after one of two characters and falls back to 1. The range is left
// to the caller.
int digitCountOf(const json& payload) {
    const auto it = payload.find("leadingDigitCount");
    if (it == payload.end() || it->is_null()) return 1;
    if (it->is_number()) return static_cast<int>(it->get<double>());
    try {
        size_t used = 0;
        const std::string text = trim(textOf(payload, "leadingDigitCount"));
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

// The stored record, with the exporting task as its source when the record names no task of its
// own (a visualization made in the editor, exported by a flow). The stored row is not changed.
std::optional<VisualizationRecord> recordForExport(DuckDbManager& manager, const json& payload) {
    std::optional<VisualizationRecord> record =
        VisualizationRepository::loadById(manager, trim(textOf(payload, "visualizationId")));
    // Returns early both when no record was found and when the record already names its task.
    if (!record || !trim(record->creationSource.taskId.value_or("")).empty()) return record;
    const std::string taskId = trim(textOf(payload, "sourceTaskId"));
    const std::string taskName = trim(textOf(payload, "sourceTaskName"));
    if (taskId.empty() && taskName.empty()) return record;
    VisualizationCreationSource source = record->creationSource;
    // Only the parts the payload fills in replace the record's own, so a missing task name keeps
    // the stored one.
    if (!taskId.empty()) source.taskId = taskId;
    if (!taskName.empty()) source.taskName = taskName;
    VisualizationRecordChanges changes;
    changes.creationSource = source;
    return record->copyWith(changes);
}

// The payload must already be known to hold an object under "config": reading a missing key of a
// constant JSON object with [] is undefined.
VisualizationPngJob visualizationJob(DuckDbManager& manager, const json& payload, const std::string& dbPath) {
    const std::string sourceTable = trim(textOf(payload, "sourceTable"));
    VisualizationPngJob job{VisualizationConfig::fromJson(payload["config"], sourceTable)};
    VisualizationConfigChanges table;
    // Set on the finished config as well, so the payload's table wins over one the config may
    // name.
    table.sourceTable = sourceTable;
    job.config = job.config.copyWith(table);
    job.record = recordForExport(manager, payload);
    job.includeFooter = isTrue(payload, "includeMetadataFooter");
    job.sourceTable = sourceTable;
    job.sourceTaskId = textOf(payload, "sourceTaskId");
    job.sourceTaskName = textOf(payload, "sourceTaskName");
    const auto name = payload.find("visualizationName");
    // A name in the payload wins even when it is empty; only a missing or null name falls back to
    // the record, and then to no name.
    job.visualizationName = name != payload.end() && !name->is_null() ? textOf(payload, "visualizationName")
                            : job.record                              ? job.record->name
                                                                      : std::string();
    // Comes last because it is handed the job with its config and table already settled.
    loadVisualizationPngData(manager, dbPath, job);
    return job;
}

void makeFolderOf(const std::string& savePath) {
    const auto slash = savePath.find_last_of('/');
    if (slash == std::string::npos) return;
    const std::string folder = savePath.substr(0, slash);
    // A path directly under the root, such as "/a.png", leaves an empty folder name and needs
    // nothing created, whereas "out/img/a.png" creates "out/img".
    if (folder.empty() || folder == "." || folder == savePath) return;
    std::filesystem::create_directories(folder);
}

}  // namespace

void setExportToPngUiContextProvider(PngExportSurfaceProvider provider) {
    std::lock_guard lock(providerMutex());
    providerSlot() = std::move(provider);
}

// Hands out a copy, so the caller runs the provider after the lock is released and a provider may
// itself use these functions without deadlock.
PngExportSurfaceProvider exportToPngUiContextProvider() {
    std::lock_guard lock(providerMutex());
    return providerSlot();
}

// Finds the command line, gathers the lines after it and parses them as one JSON object. The
// payload has to start on a line of its own, since the rest of the command line is not read.
json parseExportToPngPayload(const std::string& commandText) {
    const auto lines = config_text::split(commandText, '\n');
    size_t commandLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = trim(lines[i]);
        if (line.empty() || line.starts_with("--")) continue;
        if (toUpper(line).starts_with("EXPORT TO PNG")) {
            commandLine = i;
            break;
        }
    }
    if (commandLine == lines.size()) throw QxjCommandFormatException("Expected command to start with EXPORT TO PNG");
    std::string body;
    for (size_t i = commandLine + 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string trimmed = trim(line);
        // Comment lines may stand between the JSON lines. No text value is lost this way, because
        // JSON strings cannot contain raw line breaks.
        if (trimmed.empty() || trimmed.starts_with("--")) continue;
        if (!body.empty()) body += '\n';
        body += line;
    }
    body = trim(body);
    if (body.empty()) throw QxjCommandFormatException("EXPORT TO PNG is missing JSON payload");
    json payload;
    try {
        payload = json::parse(body);
    } catch (const json::exception& error) {
        // Callers see malformed JSON as the same exception type as any other format error in the
        // command.
        throw QxjCommandFormatException(error.what());
    }
    if (!payload.is_object()) throw QxjCommandFormatException("EXPORT TO PNG payload must be a JSON object");
    return payload;
}

std::string exportToPngPath(const json& payload) { return trim(textOf(payload, "path")); }

void executeExportToPngCommand(const std::string& commandText, DuckDbManager& manager) {
    const json payload = parseExportToPngPayload(commandText);
    const std::string path = exportToPngPath(payload);
    if (path.empty()) throw FernhollowException("EXPORT TO PNG is missing a target path.");
    const std::string savePath = ExportPngOptions::resolveSavePath(path, isTrue(payload, "includeDateTime"));
    makeFolderOf(savePath);

    const std::string kind = toLower(textOf(payload, "kind"));
    const PngExportSurfaceProvider provider = exportToPngUiContextProvider();
    // An unset provider and one that returns null are refused alike. The shared pointer keeps the
    // surface alive until the export is done.
    const std::shared_ptr<PngExportSurface> surface = provider ? provider() : nullptr;
    if (!surface) throw FernhollowException("EXPORT TO PNG requires an active UI context (run from the flow view).");

    // The open project only: reading another file would close the flow's own project behind its back.
    const std::string openPath = trim(manager.currentPath().value_or(""));
    std::string dbPath = trim(textOf(payload, "dbPath"));
    // A payload without a database path means the open project; one that names a path must name
    // that same project.
    if (dbPath.empty()) dbPath = openPath;
    if (dbPath.empty()) throw FernhollowException("EXPORT TO PNG requires an open project database.");
    if (!DuckDbManager::samePath(dbPath, openPath)) {
        throw FernhollowException("EXPORT TO PNG can only draw from the open project, not " + dbPath + ".");
    }

    if (kind == "visualization") {
        // Checked before the job is built, because visualizationJob reads "config" without testing
        // for it.
        if (trim(textOf(payload, "sourceTable")).empty() || !payload.contains("config") || !payload["config"].is_object()) {
            throw FernhollowException("EXPORT TO PNG visualization payload is incomplete.");
        }
        const VisualizationPngJob job = visualizationJob(manager, payload, dbPath);
        // The surface returns a message on failure and nothing on success.
        if (auto failure = surface->saveVisualizationPng(job, savePath)) throw FernhollowException(*failure);
        return;
    }
    if (kind == "benford") {
        const std::string outputTable = trim(textOf(payload, "outputTable"));
        const std::string sourceTable = trim(textOf(payload, "sourceTable"));
        const std::string field = trim(textOf(payload, "field"));
        if (outputTable.empty() || sourceTable.empty() || field.empty()) {
            throw FernhollowException("EXPORT TO PNG Benford payload is incomplete.");
        }
        // Out-of-range counts are pulled in rather than refused: 0 becomes 1 and 7 becomes 3.
        const int digits = std::clamp(digitCountOf(payload), 1, 3);
        const BenfordResults results = BenfordResults::load(manager, dbPath, digits, outputTable, field, sourceTable);
        if (auto failure = surface->saveBenfordPng(results, savePath)) throw FernhollowException(*failure);
        return;
    }
    // Also reached when the payload has no kind, which reads as an empty text.
    throw FernhollowException("EXPORT TO PNG unknown kind \"" + kind + "\".");
}

}  // namespace fernhollow
