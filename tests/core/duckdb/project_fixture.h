#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "support/test_support.h"

namespace fernhollow::testing {

// A fresh .qxj project with the metadata schema, open on its own gateway.
class ProjectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Audit.qxj").string();
        manager.openProject(path);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
    }
    void TearDown() override { manager.closeProject(); }

    // The single value of a one-row, one-column query, as text ("" for NULL).
    std::string scalar(const std::string& sql) {
        const auto rows = manager.query(sql);
        if (rows.empty() || rows.front().empty()) return "<no row>";
        return dbValueText(rows.front().value(0));
    }
    bool scalarIsNull(const std::string& sql) {
        const auto rows = manager.query(sql);
        return !rows.empty() && isNull(rows.front().value(0));
    }

    TempDir dir;
    std::string path;
    DuckDbManager manager;
};

}  // namespace fernhollow::testing
