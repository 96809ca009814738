/*
 * Lists the kinds of import the application performs itself and keeps a mutex-guarded,
 * process-wide map of the importers that do them, keyed by the inputData text.
 */
#include "core/sql_executor/app_side_import_registry.h"

#include <map>
#include <mutex>

namespace fernhollow {

const std::vector<AppSideImportKind>& appSideImportKinds() {
    static const std::vector<AppSideImportKind> kinds = {
        {"PRINT_REPORT", "print report", "Print report"},
        {"EXCEL", "Excel", "Excel"},
        {"REST_API", "REST API", "REST API"},
        {"JSON", "JSON", "JSON"},
        {"GOOGLE_SHEETS", "Google Sheets", "Google Sheets"},
        {"ODBC", "ODBC", "ODBC"},
    };
    return kinds;
}

namespace {

std::mutex& importersMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, AppSideImporter>& importers() {
    static std::map<std::string, AppSideImporter> map;
    return map;
}

}  // namespace

// The key is not compared with appSideImportKinds(), so it has to match the inputData there
// exactly, case included. Registering a key again replaces its importer.
void AppSideImportRegistry::registerImporter(const std::string& inputData, AppSideImporter importer) {
    std::lock_guard lock(importersMutex());
    importers()[inputData] = std::move(importer);
}

void AppSideImportRegistry::unregisterImporter(const std::string& inputData) {
    std::lock_guard lock(importersMutex());
    importers().erase(inputData);
}

std::optional<AppSideImporter> AppSideImportRegistry::importerFor(const std::string& inputData) {
    std::lock_guard lock(importersMutex());
    auto found = importers().find(inputData);
    if (found == importers().end() || !found->second) return std::nullopt;
    // The copy outlives the lock: an import can run for long without blocking the registry, and
    // unregistering does not disturb one in progress.
    return found->second;
}

}  // namespace fernhollow
