/*
 * Gives executor tests a real project on disk, with its metadata schema, so they can check what a
 * run leaves in the database. Construction opens the file and then creates the schema; the
 * destructor closes the project before the members go. Tests add stored scripts, run SQL through
 * the manager, and read the results back from the same manager.
 */
#pragma once

#include <string>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/models/analytics_task.h"
#include "core/sql_executor/sql_text.h"
#include "support/test_support.h"

namespace fernhollow::testing {

// A flow task of the type, writing the table of its own name, placed `y` down the canvas.
inline AnalyticsTask flowTask(const std::string& id, const std::string& type, const std::string& name, double y) {
    AnalyticsTask task(id, type, "", 0, name, Point{0, y});
    task.outputTableName = name;
    return task;
}

// A fresh project file with its metadata schema, open in a manager of its own.
class ExecutorProject {
public:
    explicit ExecutorProject(const std::string& name = "demo") : path_((dir_ / (name + ".qxj")).string()) {
        manager_.openProject(path_);
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager_);
    }
    ~ExecutorProject() { manager_.closeProject(); }

    DuckDbManager& manager() { return manager_; }
    const std::string& path() const { return path_; }
    const TempDir& dir() const { return dir_; }

    void addScript(const std::string& name, const std::string& body) {
        // The counter is shared by all projects in the test process, so ids stay unique but do not
        // restart at s1 in each test.
        static int counter = 0;
        manager_.execute("INSERT INTO qxj_meta.sql_scripts (script_id, name, body) VALUES ('s" +
                         std::to_string(++counter) + "', '" + sql_text::escapeSingleQuotes(name) + "', '" +
                         sql_text::escapeSingleQuotes(body) + "')");
    }

    // "<status>|<step id>|<command text>" per command-log row, oldest first.
    std::vector<std::string> commandLog() {
        // A missing step id becomes an empty text, which gives rows such as "success||SELECT 1".
        // The log_id settles the order of rows with equal times.
        std::vector<std::string> rows;
        for (const auto& row : manager_.query("SELECT status, coalesce(step_id, ''), command_text FROM "
                                              "qxj_meta.command_log ORDER BY ts_utc, log_id")) {
            rows.push_back(dbValueText(row.value(0)) + "|" + dbValueText(row.value(1)) + "|" +
                           dbValueText(row.value(2)));
        }
        return rows;
    }

    bool tableExists(const std::string& name) {
        return !manager_.query("SELECT 1 FROM information_schema.tables WHERE table_schema = 'main' AND table_name = '" +
                               sql_text::escapeSingleQuotes(name) + "'")
                    .empty();
    }

    std::string scalar(const std::string& sql) {
        auto rows = manager_.query(sql);
        // No rows also reads as an empty text, so a caller cannot tell that apart from an empty
        // value.
        return rows.empty() ? "" : dbValueText(rows.front().value(0));
    }

private:
    // The order of these members matters: path_ is built from dir_, so dir_ must be declared
    // first. They are destroyed in reverse, the manager before the directory.
    TempDir dir_;
    std::string path_;
    DuckDbManager manager_;
};

}  // namespace fernhollow::testing
