#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "support/test_support.h"

namespace fernhollow::testing {

// A fresh project file open on its own gateway; session variables live on its connection.
class VariablesProjectFixture : public ::testing::Test {
protected:
    void SetUp() override {
        path = (dir / "Variables.qxj").string();
        manager.openProject(path);
    }
    void TearDown() override { manager.closeProject(true); }

    void run(const std::string& sql) { manager.execute(sql); }
    std::string scalarText(const std::string& sql) {
        const auto rows = manager.query(sql);
        return rows.empty() ? "<no row>" : dbValueText(rows.front().value(0));
    }

    TempDir dir;
    std::string path;
    DuckDbManager manager;
};

}  // namespace fernhollow::testing
