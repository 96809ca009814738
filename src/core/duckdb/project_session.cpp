#include "core/duckdb/project_session.h"

#include <iostream>

#include "core/duckdb/duckdb_manager.h"

namespace fernhollow {

ProjectSession::ProjectSession(DuckDbManager& manager, const std::string& path)
    : manager_(manager), opened_(manager.ensureOpen(path)) {}

ProjectSession::~ProjectSession() {
    if (!opened_) return;
    try {
        manager_.closeProject();
    } catch (const std::exception& error) {
        std::cerr << "Error closing the project: " << error.what() << '\n';
    }
}

void runInTransaction(DuckDbManager& manager, const std::function<void()>& work) {
    manager.execute("BEGIN TRANSACTION");
    try {
        work();
        manager.execute("COMMIT");
    } catch (...) {
        try {
            manager.execute("ROLLBACK");
        } catch (const std::exception&) {
            // The failed transaction may be gone already; the first error is the one to report.
        }
        throw;
    }
}

}  // namespace fernhollow
