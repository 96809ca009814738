/*
 * Ties the lifetime of each DuckDB C handle to a C++ object. The get() methods only lend the
 * handle, so the owner must outlive the use of it. The database, connection and statement owners
 * acquire their handle in the constructor and throw if that fails, while the chunk, type and value
 * owners take over a handle that already exists, which may be null.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <duckdb.h>

namespace fernhollow {

// RAII owners of DuckDB C API handles. Move-only; each releases its handle exactly once.

class DuckDbDatabaseHandle {
public:
    // Opens a file (or ":memory:") with the given configuration settings; throws DuckDbException with DuckDB's
    // message on failure.
    DuckDbDatabaseHandle(const std::string& path, const std::vector<std::pair<std::string, std::string>>& settings);
    ~DuckDbDatabaseHandle();
    // Deleting the copy operations also leaves the class without implicit moves, so an owner that
    // has to change hands is kept in a std::unique_ptr, as openProject does.
    DuckDbDatabaseHandle(const DuckDbDatabaseHandle&) = delete;
    DuckDbDatabaseHandle& operator=(const DuckDbDatabaseHandle&) = delete;
    duckdb_database get() const { return database_; }

private:
    duckdb_database database_ = nullptr;
};

// Must be destroyed before the database it was opened on; declaring it after the database gives
// that order.
class DuckDbConnectionHandle {
public:
    explicit DuckDbConnectionHandle(const DuckDbDatabaseHandle& database);
    ~DuckDbConnectionHandle();
    DuckDbConnectionHandle(const DuckDbConnectionHandle&) = delete;
    DuckDbConnectionHandle& operator=(const DuckDbConnectionHandle&) = delete;
    duckdb_connection get() const { return connection_; }

private:
    duckdb_connection connection_ = nullptr;
};

// Holds a text split into its statements, which are then prepared one by one by index, from 0 to
// count() - 1.
class DuckDbExtractedStatements {
public:
    DuckDbExtractedStatements(duckdb_connection connection, const std::string& sql);
    ~DuckDbExtractedStatements();
    DuckDbExtractedStatements(const DuckDbExtractedStatements&) = delete;
    DuckDbExtractedStatements& operator=(const DuckDbExtractedStatements&) = delete;
    idx_t count() const { return count_; }
    duckdb_extracted_statements get() const { return extracted_; }

private:
    duckdb_extracted_statements extracted_ = nullptr;
    idx_t count_ = 0;
};

class DuckDbPreparedStatement {
public:
    // Prepares statement `index` of the extracted set; throws DuckDbException with DuckDB's message.
    DuckDbPreparedStatement(duckdb_connection connection, const DuckDbExtractedStatements& statements, idx_t index);
    // Prepares a text that holds one statement.
    DuckDbPreparedStatement(duckdb_connection connection, const std::string& sql);
    ~DuckDbPreparedStatement();
    DuckDbPreparedStatement(const DuckDbPreparedStatement&) = delete;
    DuckDbPreparedStatement& operator=(const DuckDbPreparedStatement&) = delete;
    duckdb_prepared_statement get() const { return prepared_; }
    duckdb_statement_type type() const { return duckdb_prepared_statement_type(prepared_); }

private:
    duckdb_prepared_statement prepared_ = nullptr;
};

// Holds the result struct by value: out() goes to the C call that fills it, and get() is for
// reading it afterwards. The struct starts zeroed. A failed result also holds its error text, so
// copy that text before this object goes out of scope.
class DuckDbResultHandle {
public:
    DuckDbResultHandle() = default;
    ~DuckDbResultHandle();
    DuckDbResultHandle(const DuckDbResultHandle&) = delete;
    DuckDbResultHandle& operator=(const DuckDbResultHandle&) = delete;
    duckdb_result* out() { return &result_; }
    duckdb_result& get() { return result_; }
    void markValid() { valid_ = true; }

private:
    duckdb_result result_{};
    bool valid_ = true;  // duckdb_destroy_result is safe on a failed result as well
};

// Takes over a chunk, such as one from duckdb_fetch_chunk, where null means that there are no more
// rows; the bool test tells the two apart.
class DuckDbChunkHandle {
public:
    explicit DuckDbChunkHandle(duckdb_data_chunk chunk) : chunk_(chunk) {}
    ~DuckDbChunkHandle() {
        if (chunk_) duckdb_destroy_data_chunk(&chunk_);
    }
    DuckDbChunkHandle(const DuckDbChunkHandle&) = delete;
    DuckDbChunkHandle& operator=(const DuckDbChunkHandle&) = delete;
    duckdb_data_chunk get() const { return chunk_; }
    // Passes ownership to the caller, who must destroy the chunk. The member becomes null, so the
    // destructor then does nothing.
    duckdb_data_chunk release() { return std::exchange(chunk_, nullptr); }
    explicit operator bool() const { return chunk_ != nullptr; }

private:
    duckdb_data_chunk chunk_ = nullptr;
};

class DuckDbLogicalTypeHandle {
public:
    explicit DuckDbLogicalTypeHandle(duckdb_logical_type type) : type_(type) {}
    ~DuckDbLogicalTypeHandle() {
        if (type_) duckdb_destroy_logical_type(&type_);
    }
    DuckDbLogicalTypeHandle(const DuckDbLogicalTypeHandle&) = delete;
    DuckDbLogicalTypeHandle& operator=(const DuckDbLogicalTypeHandle&) = delete;
    duckdb_logical_type get() const { return type_; }

private:
    duckdb_logical_type type_ = nullptr;
};

// Accepts null, which some DuckDB calls return instead of a value; test the object before using
// get().
class DuckDbValueHandle {
public:
    explicit DuckDbValueHandle(duckdb_value value) : value_(value) {}
    ~DuckDbValueHandle() {
        if (value_) duckdb_destroy_value(&value_);
    }
    DuckDbValueHandle(const DuckDbValueHandle&) = delete;
    DuckDbValueHandle& operator=(const DuckDbValueHandle&) = delete;
    duckdb_value get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

private:
    duckdb_value value_ = nullptr;
};

}  // namespace fernhollow
