/*
 * Keeps the fixed table of commands run inside the application and a process-wide map from command
 * to handler. Subsystems register handlers, and the dispatcher walks the table to recognise a
 * command, then asks for its handler. One mutex guards each access to the map.
 */
#include "core/sql_executor/app_command_registry.h"

#include <map>
#include <mutex>

namespace fernhollow {

// The order counts: the dispatcher takes the first keyword that matches, so a keyword that begins
// with another one has to stand before it.
const std::vector<AppCommandDescriptor>& appCommandDescriptors() {
    static const std::vector<AppCommandDescriptor> descriptors = {
        {AppCommand::exportToPng, "EXPORT TO PNG", "QXJ EXPORT TO PNG", "QXJ EXPORT TO PNG failed: ", false, false},
        {AppCommand::exportToExcel, "EXPORT TO EXCEL", "QXJ EXPORT TO EXCEL", "QXJ Excel export failed: ", false, false},
        {AppCommand::runPython, "RUN PYTHON", "RUN PYTHON", "", false, false},
        {AppCommand::importExcel, "IMPORT EXCEL", "QXJ IMPORT EXCEL", "QXJ Import Excel failed: ", true, false},
        {AppCommand::importJson, "IMPORT JSON", "QXJ IMPORT JSON", "QXJ Import JSON failed: ", true, false},
        {AppCommand::importOdbc, "IMPORT ODBC", "QXJ IMPORT ODBC", "QXJ Import ODBC failed: ", true, false},
        {AppCommand::importRestApi, "IMPORT REST API", "QXJ IMPORT REST API", "QXJ Import REST API failed: ", true, false},
        {AppCommand::importGoogleSheets, "IMPORT GOOGLE SHEETS", "QXJ IMPORT GOOGLE SHEETS",
         "QXJ Import Google Sheets failed: ", true, false},
        {AppCommand::importPrintReport, "IMPORT PRINT REPORT", "QXJ IMPORT PRINT REPORT",
         "QXJ Import Print Report failed: ", true, false},
        {AppCommand::importAcl, "IMPORT ACL", "QXJ IMPORT ACL", "QXJ IMPORT ACL failed: ", true, true},
        {AppCommand::importQxj, "IMPORT QXJ", "QXJ IMPORT QXJ", "QXJ IMPORT QXJ failed: ", true, true},
    };
    return descriptors;
}

namespace {

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

// Created on first use, so registration works even during static initialisation. Callers must hold
// registryMutex().
std::map<AppCommand, AppCommandHandler>& handlers() {
    static std::map<AppCommand, AppCommandHandler> map;
    return map;
}

}  // namespace

void AppCommandRegistry::registerHandler(AppCommand command, AppCommandHandler handler) {
    std::lock_guard lock(registryMutex());
    // A second registration for the same command replaces the first.
    handlers()[command] = std::move(handler);
}

void AppCommandRegistry::unregisterHandler(AppCommand command) {
    std::lock_guard lock(registryMutex());
    handlers().erase(command);
}

std::optional<AppCommandHandler> AppCommandRegistry::handlerFor(AppCommand command) {
    std::lock_guard lock(registryMutex());
    auto found = handlers().find(command);
    // An empty std::function counts as no handler, as calling it would throw.
    if (found == handlers().end() || !found->second) return std::nullopt;
    // Returns a copy, so the handler runs after the lock is released and may use the registry
    // itself.
    return found->second;
}

}  // namespace fernhollow
