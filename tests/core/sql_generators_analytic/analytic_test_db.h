/*
 * Gives each test its own in-memory DuckDB and turns the C API's error codes into exceptions that
 * carry DuckDB's message and the SQL. A test first calls `run` for its fixture and the generated
 * script, then reads back through `rows` or `columns`, which share one private query path. The
 * connection stays open between calls, so tables made by one call are there for the next, and
 * everything is gone when the object is destroyed.
 */
#pragma once

// A throw-away in-memory DuckDB for the analytic generator tests: run a fixture, run the
// generated SQL, read back rows as text so expectations can be written digit for digit.

#include <duckdb.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace fernhollow::testing {

using TextRow = std::vector<std::string>;
using TextRows = std::vector<TextRow>;

// Owns both handles. Copying is disabled because two destructors would otherwise close the same
// database.
class AnalyticTestDb {
public:
    AnalyticTestDb() {
        // A null path asks DuckDB for an in-memory database, so no file is left behind.
        if (duckdb_open(nullptr, &db_) == DuckDBError) throw std::runtime_error("cannot open DuckDB");
        if (duckdb_connect(db_, &con_) == DuckDBError) throw std::runtime_error("cannot connect");
    }
    ~AnalyticTestDb() {
        // The connection depends on the database, so it is released first.
        duckdb_disconnect(&con_);
        duckdb_close(&db_);
    }
    AnalyticTestDb(const AnalyticTestDb&) = delete;
    AnalyticTestDb& operator=(const AnalyticTestDb&) = delete;

    // Runs every statement of a script; throws with DuckDB's message on the first failure.
    void run(const std::string& script) {
        duckdb_extracted_statements statements = nullptr;
        idx_t count = duckdb_extract_statements(con_, script.c_str(), &statements);
        // Zero statements means either a parse error or a script with nothing to run, such as one
        // of comments only. Only the error text tells them apart: a real message is thrown, the
        // empty case returns quietly.
        if (count == 0) {
            std::string error = statements ? duckdb_extract_statements_error(statements) : "no statement";
            duckdb_destroy_extracted(&statements);
            if (error.empty() || error == "no statement") return;
            throw std::runtime_error(error + "\n" + script);
        }
        for (idx_t i = 0; i < count; ++i) {
            duckdb_prepared_statement prepared = nullptr;
            // Preparing happens inside the loop because a statement may name a table that an
            // earlier one in the script creates.
            if (duckdb_prepare_extracted_statement(con_, statements, i, &prepared) == DuckDBError) {
                std::string error = duckdb_prepare_error(prepared);
                duckdb_destroy_prepare(&prepared);
                duckdb_destroy_extracted(&statements);
                throw std::runtime_error(error + "\n" + script);
            }
            duckdb_result result;
            bool failed = duckdb_execute_prepared(prepared, &result) == DuckDBError;
            // The message belongs to the result, so it is copied before the result is destroyed. A
            // failed result has to be destroyed too.
            std::string error = failed ? duckdb_result_error(&result) : "";
            duckdb_destroy_result(&result);
            duckdb_destroy_prepare(&prepared);
            if (failed) {
                duckdb_destroy_extracted(&statements);
                throw std::runtime_error(error + "\n" + script);
            }
        }
        duckdb_destroy_extracted(&statements);
    }

    // Rows of one query as text; NULL reads as "NULL".
    TextRows rows(const std::string& query) { return select(query, nullptr); }

    // Column names of one query.
    std::vector<std::string> columns(const std::string& query) {
        std::vector<std::string> names;
        select(query, &names);
        return names;
    }

    // The handle is only lent: it ends with this object, and callers must not disconnect it.
    duckdb_connection connection() const { return con_; }

private:
    // Collects the column names only when `names` is given.
    TextRows select(const std::string& query, std::vector<std::string>* names) {
        duckdb_result result;
        if (duckdb_query(con_, query.c_str(), &result) == DuckDBError) {
            std::string error = duckdb_result_error(&result);
            duckdb_destroy_result(&result);
            throw std::runtime_error(error + "\n" + query);
        }
        idx_t columnCount = duckdb_column_count(&result);
        idx_t rowCount = duckdb_row_count(&result);
        if (names) {
            for (idx_t c = 0; c < columnCount; ++c) names->push_back(duckdb_column_name(&result, c));
        }
        TextRows out;
        for (idx_t r = 0; r < rowCount; ++r) {
            TextRow row;
            for (idx_t c = 0; c < columnCount; ++c) {
                // Tested before the text is fetched, so that NULL and an empty string stay
                // distinct.
                if (duckdb_value_is_null(&result, c, r)) {
                    row.push_back("NULL");
                    continue;
                }
                // DuckDB allocates this text for the caller, so it is copied into the row and then
                // freed.
                char* value = duckdb_value_varchar(&result, c, r);
                row.push_back(value ? value : "");
                if (value) duckdb_free(value);
            }
            out.push_back(std::move(row));
        }
        duckdb_destroy_result(&result);
        return out;
    }

    duckdb_database db_ = nullptr;
    duckdb_connection con_ = nullptr;
};

}  // namespace fernhollow::testing
