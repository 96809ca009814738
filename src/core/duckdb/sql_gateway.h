#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"

namespace fernhollow {

// What the command log, its journal and table provenance need of the open project's database: its
// statements, nothing of how the project is opened or held. The gateway that logs (DuckDbManager)
// hands them its connection (ProjectConnection), below it; the callers above it pass the gateway.
class SqlGateway {
public:
    virtual ~SqlGateway() = default;

    virtual bool isOpen() const = 0;
    // The open project's file; none while closed.
    virtual std::optional<std::string> currentPath() const = 0;
    // Runs the statements of the text in order; returns 0.
    virtual int execute(const std::string& sql) = 0;
    // Runs the statements of the text in order and returns the rows of the last one.
    virtual DbRows query(const std::string& sql) = 0;
    // One statement with its parameters ($1, $2, ...), prepared once per key; DuckDB's changed-row count.
    virtual int64_t executeParameterized(const std::string& key, const std::string& sql,
                                         const std::vector<DbValue>& parameters) = 0;
    // One statement over rows handed to it as the table `appended_data` (columns col1, col2, ... of the
    // given kinds): the rows go through DuckDB's appender instead of being parsed as parameters of a text.
    enum class RowColumn { Integer, Text };
    virtual void executeOverRows(const std::string& sql, const std::vector<RowColumn>& columns,
                                 const std::vector<std::vector<DbValue>>& rows) = 0;
    // Runs create the first time the key is asked for in the open project.
    virtual void ensureOncePerProject(const std::string& key, const std::function<void()>& create) = 0;
};

// Runs `work` between BEGIN TRANSACTION and COMMIT; any failure rolls back and is thrown again.
void runInTransaction(SqlGateway& gateway, const std::function<void()>& work);

}  // namespace fernhollow
