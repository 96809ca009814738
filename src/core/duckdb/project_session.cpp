/*
 * Pairs ensureOpen with closeProject, using the flag the first returns.
 */
#include "core/duckdb/project_session.h"

#include <iostream>

#include "core/duckdb/duckdb_manager.h"

namespace fernhollow {

ProjectSession::ProjectSession(DuckDbManager& manager, const std::string& path)
    : manager_(manager), opened_(manager.ensureOpen(path)) {}

ProjectSession::~ProjectSession() {
    if (!opened_) return;
    // An exception leaving a destructor would end the program, so a failed close is only printed.
    try {
        manager_.closeProject();
    } catch (const std::exception& error) {
        std::cerr << "Error closing the project: " << error.what() << '\n';
    }
}

}  // namespace fernhollow
