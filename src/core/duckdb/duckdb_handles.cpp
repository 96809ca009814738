/*
 * Acquires and frees the DuckDB C handles that the gateway and its one-off queries work with. A
 * constructor that fails copies the error text where there is one, frees what the C call left
 * behind and throws, because C++ runs no destructor for an object whose constructor threw. The
 * destructors then release what was built. A connection needs a living database, and statements
 * need a living connection, so owners are declared in that order and unwind in reverse.
 */
#include "core/duckdb/duckdb_handles.h"

#include "core/duckdb/duckdb_exception.h"
#include "core/utils/usable_cores.h"

namespace fernhollow {

DuckDbDatabaseHandle::DuckDbDatabaseHandle(const std::string& path,
                                           const std::vector<std::pair<std::string, std::string>>& settings) {
    duckdb_config config = nullptr;
    if (duckdb_create_config(&config) != DuckDBSuccess) throw DuckDbException("Could not create DuckDB configuration");
    // DuckDB counts every online core; under taskset or a cpuset its threads would only take turns.
    std::vector<std::pair<std::string, std::string>> all{{"threads", std::to_string(usableCores())}};
    // Settings are applied in order, so a caller's own "threads" entry comes after the default one
    // and replaces it.
    all.insert(all.end(), settings.begin(), settings.end());
    for (const auto& [name, value] : all) {
        if (duckdb_set_config(config, name.c_str(), value.c_str()) != DuckDBSuccess) {
            // No owner object holds the configuration, so it is destroyed by hand before the
            // throw.
            duckdb_destroy_config(&config);
            throw DuckDbException("Invalid DuckDB setting: " + name);
        }
    }
    char* error = nullptr;
    const duckdb_state state = duckdb_open_ext(path.c_str(), &database_, config, &error);
    duckdb_destroy_config(&config);
    if (state != DuckDBSuccess) {
        // The text is copied first, because the buffer belongs to DuckDB and is freed on the next
        // line.
        std::string message = error ? error : "unknown error";
        if (error) duckdb_free(error);
        database_ = nullptr;
        throw DuckDbApiError(message, false);
    }
}

DuckDbDatabaseHandle::~DuckDbDatabaseHandle() {
    if (database_) duckdb_close(&database_);
}

DuckDbConnectionHandle::DuckDbConnectionHandle(const DuckDbDatabaseHandle& database) {
    if (duckdb_connect(database.get(), &connection_) != DuckDBSuccess) {
        connection_ = nullptr;
        throw DuckDbApiError("Could not connect to the DuckDB database", false);
    }
}

DuckDbConnectionHandle::~DuckDbConnectionHandle() {
    if (connection_) duckdb_disconnect(&connection_);
}

DuckDbExtractedStatements::DuckDbExtractedStatements(duckdb_connection connection, const std::string& sql) {
    count_ = duckdb_extract_statements(connection, sql.c_str(), &extracted_);
    // Zero statements without an error text is a valid outcome, for example for an empty text:
    // count_ stays 0 and loops over the set do nothing.
    if (count_ == 0) {
        const char* error = extracted_ ? duckdb_extract_statements_error(extracted_) : nullptr;
        if (error && *error) {
            // The error text belongs to the extracted set, so it is copied before the set is
            // destroyed.
            std::string message = error;
            duckdb_destroy_extracted(&extracted_);
            throw DuckDbApiError(message, false);
        }
    }
}

DuckDbExtractedStatements::~DuckDbExtractedStatements() {
    if (extracted_) duckdb_destroy_extracted(&extracted_);
}

DuckDbPreparedStatement::DuckDbPreparedStatement(duckdb_connection connection,
                                                 const DuckDbExtractedStatements& statements, idx_t index) {
    if (duckdb_prepare_extracted_statement(connection, statements.get(), index, &prepared_) != DuckDBSuccess) {
        // A failed prepare can still hand back a statement object that carries the error; it is
        // read first and destroyed afterwards.
        const char* error = prepared_ ? duckdb_prepare_error(prepared_) : nullptr;
        std::string message = error ? error : "could not prepare the statement";
        if (prepared_) duckdb_destroy_prepare(&prepared_);
        throw DuckDbApiError(message, false);
    }
}

DuckDbPreparedStatement::DuckDbPreparedStatement(duckdb_connection connection, const std::string& sql) {
    if (duckdb_prepare(connection, sql.c_str(), &prepared_) != DuckDBSuccess) {
        const char* error = prepared_ ? duckdb_prepare_error(prepared_) : nullptr;
        std::string message = error ? error : "could not prepare the statement";
        if (prepared_) duckdb_destroy_prepare(&prepared_);
        throw DuckDbApiError(message, false);
    }
}

DuckDbPreparedStatement::~DuckDbPreparedStatement() {
    if (prepared_) duckdb_destroy_prepare(&prepared_);
}

DuckDbResultHandle::~DuckDbResultHandle() {
    if (valid_) duckdb_destroy_result(&result_);
}

}  // namespace fernhollow
