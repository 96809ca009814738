#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

struct QxjExportTableInfo {
    std::string name;
    int64_t sizeBytes = 0;
};
struct QxjExportScriptInfo {
    std::string name;
    int64_t sizeBytes = 0;
};
struct QxjExportFlowInfo {
    std::string name;
    int64_t sizeBytes = 0;
};
struct QxjExportVisualizationInfo {
    std::string visualizationId;
    std::string name;
    std::string chartType;
    int64_t sizeBytes = 0;
};

// What a project offers for export: tables by name, scripts, flows and visualizations by name order.
struct QxjExportableAssets {
    std::vector<QxjExportTableInfo> tables;
    std::vector<QxjExportScriptInfo> scripts;
    std::vector<QxjExportFlowInfo> flows;
    std::vector<QxjExportVisualizationInfo> visualizations;
    // What the new file weighs with nothing in it.
    int64_t baseBytes = 131072;
    // The project file's block: each metadata table that receives rows takes two.
    int64_t blockBytes = 0;
    // The secrets go along whatever is chosen.
    bool hasSecrets = false;
    bool isEmpty() const { return tables.empty() && scripts.empty() && flows.empty() && visualizations.empty(); }
};

// What to export; the export walks the lists in their order.
struct QxjExportSelection {
    std::vector<std::string> flows;
    std::vector<std::string> scripts;
    std::vector<std::string> tables;
    std::vector<std::string> visualizationIds;
    bool empty() const { return flows.empty() && scripts.empty() && tables.empty() && visualizationIds.empty(); }
};

// Copies a chosen part of a project into a new project file: the tables with their provenance,
// scripts and flows under new ids, visualizations under their own ids, and every stored secret.
// The file is written under a temporary name beside the chosen one and takes the chosen name only
// when complete, so a failed export leaves no file behind; an existing file is never replaced.
// The source is attached read-only while the new file is the open database, and the project that
// was open is open again afterwards, also after a failure.
class QxjProjectExporter {
public:
    using Progress = std::function<void(const std::string& message)>;

    // Lists the open project (or another one, attached read-only). A table's size is what its data
    // takes in the file as DuckDB stores it; the base is what a new project file weighs empty.
    static QxjExportableAssets loadExportableAssets(DuckDbManager& manager, const std::string& projectPath);

    // The assets' base plus the sizes of the selected items.
    static int64_t estimateExportSizeBytes(const QxjExportableAssets& assets, const std::set<std::string>& flows,
                                           const std::set<std::string>& scripts, const std::set<std::string>& tables,
                                           const std::set<std::string>& visualizationIds);

    static void exportToNewQxj(DuckDbManager& manager, const std::string& targetPath, const Progress& progress,
                               const QxjExportSelection& selection, const std::string& sourcePath);

    // The base of the estimate where an empty project could not be measured.
    static constexpr int64_t kBaseSizeBytes = 131072;
};

}  // namespace fernhollow
