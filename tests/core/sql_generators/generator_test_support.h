/*
 * Turns short task descriptions into the models that the SQL generators take, and runs the
 * resulting scripts in an in-memory DuckDB. makeFlow converts each TaskSpec through makeTask and
 * keeps their order. ScriptDb owns one database and one connection for its whole life, so tables
 * created by one run call are there for later run and rows calls. Failures inside DuckDB surface
 * as std::runtime_error, after the C handles involved have been released.
 */
#pragma once

// Builders of flow fixtures for the generator tests, and a throw-away DuckDB to run scripts in.

#include <duckdb.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/models/analytics_task_model.h"

namespace fernhollow::testing {

// Tests fill this by position, as in {"o", TaskType::openTable, "Sales", {"e"}}, so the member
// order is part of its use. The defaults let a test leave out the trailing members.
struct TaskSpec {
    std::string id{};
    TaskType type = TaskType::openTable;
    std::string inputData{};
    std::vector<std::string> targets{};
    double x = 0;
    double y = 0;
    std::string name{};  // defaults to the id
    std::string outputTableName{};
};

inline AnalyticsTaskModel makeTask(const TaskSpec& spec) {
    std::vector<TaskConnectionModel> connections;
    for (const std::string& target : spec.targets) connections.emplace_back(target);
    return AnalyticsTaskModel(spec.id, spec.name.empty() ? spec.id : spec.name, spec.type, connections,
                              spec.inputData, Point{spec.x, spec.y}, spec.outputTableName);
}

inline std::vector<AnalyticsTaskModel> makeFlow(const std::vector<TaskSpec>& specs) {
    std::vector<AnalyticsTaskModel> tasks;
    for (const TaskSpec& spec : specs) tasks.push_back(makeTask(spec));
    return tasks;
}

// A final line end adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives "a",
// "" and "b". Empty text gives no lines, and a CR before the LF stays in the line.
inline std::vector<std::string> splitLinesForTest(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

using TextRows = std::vector<std::vector<std::string>>;

// In-memory DuckDB through the C API: runs a script statement by statement, reads rows as text.
class ScriptDb {
public:
    // A null path opens a database in memory, so nothing is left on disk.
    ScriptDb() {
        if (duckdb_open(nullptr, &db_) == DuckDBError) throw std::runtime_error("cannot open DuckDB");
        if (duckdb_connect(db_, &con_) == DuckDBError) throw std::runtime_error("cannot connect to DuckDB");
    }
    ~ScriptDb() {
        // The connection goes first, as it belongs to the database closed after it.
        duckdb_disconnect(&con_);
        duckdb_close(&db_);
    }
    // A copy would hold the same two handles and release them a second time.
    ScriptDb(const ScriptDb&) = delete;
    ScriptDb& operator=(const ScriptDb&) = delete;

    // Runs every statement of the script in order; throws with DuckDB's message on a failure.
    void run(const std::string& script) {
        duckdb_extracted_statements statements = nullptr;
        const idx_t count = duckdb_extract_statements(con_, script.c_str(), &statements);
        // Zero means either that the script did not parse or that it holds no statement, such as
        // one made of comments only. The error text tells the two apart, and only the first
        // throws.
        if (count == 0) {
            const char* error = duckdb_extract_statements_error(statements);
            const std::string message = error != nullptr ? error : "";
            duckdb_destroy_extracted(&statements);
            if (!message.empty()) throw std::runtime_error(message);
            return;
        }
        for (idx_t i = 0; i < count; ++i) {
            duckdb_prepared_statement prepared = nullptr;
            // Each statement is prepared just before it runs, not all of them up front, because a
            // later one may name a table that an earlier one creates. When one fails, those before
            // it have already taken effect.
            if (duckdb_prepare_extracted_statement(con_, statements, i, &prepared) == DuckDBError) {
                // The message is copied into a string first, since the pointer belongs to the
                // prepared statement destroyed on the next line. The result's error below is
                // handled the same way.
                const std::string message = duckdb_prepare_error(prepared);
                duckdb_destroy_prepare(&prepared);
                duckdb_destroy_extracted(&statements);
                throw std::runtime_error(message);
            }
            duckdb_result result;
            const bool failed = duckdb_execute_prepared(prepared, &result) == DuckDBError;
            const std::string message = failed ? duckdb_result_error(&result) : "";
            duckdb_destroy_result(&result);
            duckdb_destroy_prepare(&prepared);
            if (failed) {
                duckdb_destroy_extracted(&statements);
                throw std::runtime_error(message);
            }
        }
        duckdb_destroy_extracted(&statements);
    }

    // The rows of one query, each value as DuckDB's text ("NULL" for null).
    TextRows rows(const std::string& sql) {
        duckdb_result result;
        if (duckdb_query(con_, sql.c_str(), &result) == DuckDBError) {
            const std::string message = duckdb_result_error(&result);
            duckdb_destroy_result(&result);
            throw std::runtime_error(message);
        }
        TextRows out;
        const idx_t columns = duckdb_column_count(&result);
        const idx_t count = duckdb_row_count(&result);
        for (idx_t r = 0; r < count; ++r) {
            std::vector<std::string> row;
            for (idx_t c = 0; c < columns; ++c) {
                // Takes the column before the row. The returned text belongs to the caller, so it
                // is copied and then freed. A null and the literal text NULL look the same in the
                // output.
                char* value = duckdb_value_varchar(&result, c, r);
                row.emplace_back(value != nullptr ? value : "NULL");
                duckdb_free(value);
            }
            out.push_back(std::move(row));
        }
        duckdb_destroy_result(&result);
        return out;
    }

private:
    duckdb_database db_ = nullptr;
    duckdb_connection con_ = nullptr;
};

}  // namespace fernhollow::testing
