#pragma once

#include <functional>
#include <string>

#include "core/duckdb/sql_gateway.h"

namespace fernhollow {

class DuckDbManager;

// ensureOpen for the length of one operation: closes the project again (with its checkpoint) only
// when this session opened it, on every way out.
class ProjectSession {
public:
    ProjectSession(DuckDbManager& manager, const std::string& path);
    ~ProjectSession();
    ProjectSession(const ProjectSession&) = delete;
    ProjectSession& operator=(const ProjectSession&) = delete;

    bool openedHere() const { return opened_; }

private:
    DuckDbManager& manager_;
    bool opened_;
};

}  // namespace fernhollow
