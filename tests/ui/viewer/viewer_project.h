#pragma once

#include <string>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "support/test_support.h"

namespace fernhollow::testing {

// A fresh project on the process-wide gateway with the tables `setupSql` makes; closed at the end.
class ViewerProject {
public:
    ViewerProject(const std::string& fileName, const std::string& setupSql) : path((dir / fileName).string()) {
        DuckDbManager& manager = DuckDbManager::instance();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        manager.execute(setupSql);
    }
    ~ViewerProject() {
        if (DuckDbManager::instance().isOpen()) DuckDbManager::instance().closeProject();
    }

    TempDir dir;
    std::string path;
};

// The first value of the first row, as text ("" for no row).
inline std::string scalar(const std::string& sql) {
    const auto rows = DuckDbManager::instance().query(sql);
    return rows.empty() ? "" : dbValueText(rows.front().value(0));
}

}  // namespace fernhollow::testing
