/*
 * Asks the catalog on a second connection from a background task and leans towards yes: a failed
 * connect, a failed query and an answer already taken all count as yes.
 */
#include "core/duckdb/log_readers_probe.h"

#include "core/duckdb/duckdb_handles.h"

namespace fernhollow {

LogReadersProbe::LogReadersProbe(duckdb_database database) {
    if (duckdb_connect(database, &connection_) != DuckDBSuccess) {
        connection_ = nullptr;
        return;
    }
    answer_ = std::async(std::launch::async, [connection = connection_] { return ask(connection); });
}

LogReadersProbe::~LogReadersProbe() {
    if (answer_.valid()) {
        // The task still uses the connection, so it is interrupted and awaited before the
        // disconnect below.
        duckdb_interrupt(connection_);
        answer_.wait();
    }
    if (connection_) duckdb_disconnect(&connection_);
}

bool LogReadersProbe::answer() {
    if (!answer_.valid()) return true;
    return answer_.get();
}

bool LogReadersProbe::ask(duckdb_connection connection) {
    DuckDbResultHandle result;
    // An underscore is a wildcard in ILIKE, so it is escaped to match only itself.
    const char* sql =
        "SELECT (SELECT count(*) FROM duckdb_views() WHERE NOT internal AND (sql ILIKE '%command\\_log%' ESCAPE '\\' "
        "OR sql ILIKE '%table\\_metadata%' ESCAPE '\\')) + (SELECT count(*) FROM duckdb_functions() WHERE "
        "macro_definition ILIKE '%command\\_log%' ESCAPE '\\' OR macro_definition ILIKE '%table\\_metadata%' ESCAPE '\\')";
    return duckdb_query(connection, sql, result.out()) != DuckDBSuccess || duckdb_value_int64(result.out(), 0, 0) != 0;
}

}  // namespace fernhollow
