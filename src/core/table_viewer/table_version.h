#pragma once

#include <optional>
#include <string>

namespace fernhollow {

class DuckDbManager;

// What tells one state of a table of the open project from another: its identity in the catalog (a
// table replaced or imported again is a new one), its columns and its row count. None when the
// project holds no table or view of that name (any case).
std::optional<std::string> tableVersion(DuckDbManager& manager, const std::string& table);

}  // namespace fernhollow
