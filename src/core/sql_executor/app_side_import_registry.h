#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"

namespace fernhollow {

class DuckDbManager;

// An Import Data task configured through a wizard: the flow runner imports it in the
// application before the script runs (the script holds only comments for it).
struct AppSideImportKind {
    const char* inputData;    // the task's inputData: "PRINT_REPORT", "EXCEL", ...
    const char* kind;         // in traces: "print report", "Excel", ...
    const char* kindCapital;  // in failure traces: "Print report", "Excel", ...
};

const std::vector<AppSideImportKind>& appSideImportKinds();

struct AppSideImportRequest {
    DuckDbManager& manager;
    std::string savedConfigText;  // the task's saved wizard settings (JSON)
    std::string targetTable;
    std::string source;           // "Visual Flow"
    std::optional<std::string> flowId;
    // Receives the values that did not convert (none when the importer has no typed columns).
    ConversionCheck* conversionCheck = nullptr;
    // The columns the task's earlier runs read past (AnalyticsTask::columnsReadPast): none of them
    // is a column renamed. This run's go into conversionCheck.
    std::vector<std::string> columnsReadPast = {};
};

// Runs one import and returns the rows loaded; failures are thrown.
using AppSideImporter = std::function<int64_t(const AppSideImportRequest& request)>;

// Importers registered at start-up by the importer subsystems, keyed by inputData. A kind
// without an importer fails its task's import with a message that says so.
class AppSideImportRegistry {
public:
    static void registerImporter(const std::string& inputData, AppSideImporter importer);
    static void unregisterImporter(const std::string& inputData);
    static std::optional<AppSideImporter> importerFor(const std::string& inputData);
};

}  // namespace fernhollow
