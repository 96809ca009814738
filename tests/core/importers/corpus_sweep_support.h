#pragma once

// What the corpus sweeps share: the corpus's folder, a project to run tasks on, and a test
// name made of a file's path.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/importers/file_importer_registration.h"
#include "support/test_support.h"
#include "wizard_task_runs.h"

namespace fernhollow::testing {

inline std::filesystem::path sweptCorpusFolder() { return corpusFolder(); }

inline std::string sweptFileTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name;
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// A project whose Import Data tasks run as the window runs a flow of one task.
template <class Base>
class SweptProject : public Base {
protected:
    static void SetUpTestSuite() { registerFileImporters(); }
    void SetUp() override {
        manager_.openProject(project_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    void TearDown() override { manager_.closeProject(); }

    // The run's failure, empty when it went on; its warning for the task in `warning`.
    std::string run(const AnalyticsTask& task, std::string& warning) {
        const FlowRunReport report = runImportTaskFlowReport(manager_, project_, task);
        const auto found = report.conversionWarnings.find(task.id);
        warning = found == report.conversionWarnings.end() ? "" : found->second;
        if (report.outcome == RunOutcome::success) return "";
        return report.message + "\n" + report.result.firstError.value_or("") + "\n";
    }

    TempDir dir_;
    std::string project_ = (dir_ / "p.qxj").string();
    DuckDbManager manager_;
};
// One test per file of the corpus.
using CorpusSweepProject = SweptProject<::testing::TestWithParam<std::string>>;

}  // namespace fernhollow::testing
