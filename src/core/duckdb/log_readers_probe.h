#pragma once

#include <future>

#include <duckdb.h>

namespace fernhollow {

// Whether some view or macro of the open project names the command log's tables. DuckDB lists a
// project's macros only among all of its thousands of functions (tens of milliseconds), so the question
// is put on a connection of its own as the project opens and its answer awaited where it is needed.
// The answer is the catalog as committed when the question started.
class LogReadersProbe {
public:
    // Starts asking on a new connection to the database.
    explicit LogReadersProbe(duckdb_database database);
    // Stops a question still running and waits for it.
    ~LogReadersProbe();
    LogReadersProbe(const LogReadersProbe&) = delete;
    LogReadersProbe& operator=(const LogReadersProbe&) = delete;

    // The answer, awaited; a question that failed answers yes.
    bool answer();

    // The question asked on the caller's connection, at once.
    static bool ask(duckdb_connection connection);

private:
    duckdb_connection connection_ = nullptr;
    std::future<bool> answer_;
};

}  // namespace fernhollow
