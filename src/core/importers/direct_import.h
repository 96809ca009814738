#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fernhollow {

class DuckDbManager;

// What a wizard's direct import came to: a failure text for the page's red bar, or the rows.
struct DirectImportOutcome {
    std::optional<std::string> failure;
    int64_t rowCount = 0;
};

// A wizard's direct import into the project database: opens `projectPath` when it is given
// (the project stays open afterwards), refuses when no project is open, then runs `import`.
// `import` returns the row count, or none to have the rows of main."<table>" counted. A failure
// of `import` or of the count is thrown to the caller.
DirectImportOutcome runDirectImport(DuckDbManager& manager, const std::string& projectPath, const std::string& table,
                                    const std::function<std::optional<int64_t>(DuckDbManager&)>& import);

// Whether main already holds a table of that name (names compare without regard to case, as
// DuckDB's do), after opening `projectPath` as runDirectImport does; false when no project is open.
bool directImportTableExists(DuckDbManager& manager, const std::string& projectPath, const std::string& table);

// The rows of main."<table>" as "SELECT COUNT(*) AS c" gives them; 0 when nothing reads as a number.
int64_t countTableRows(DuckDbManager& manager, const std::string& table);

}  // namespace fernhollow
