#pragma once

#include <optional>
#include <string>

#include "core/duckdb/table_metadata_registry.h"

namespace fernhollow {

class DuckDbManager;

// Rerunning a table's stored creation statement ("Reload data" of the table properties).
class TableReload {
public:
    enum class Level { success, warning, error };
    struct Outcome {
        Level level = Level::success;
        std::string message;
    };

    static constexpr const char* kSource = "table_reload";

    static bool canReloadCreationSql(const std::optional<TableCreationMetadata>& record);
    // Why the stored statement must not run for this table, or none. A statement that creates other
    // tables but not this one (the table was renamed since) would recreate the old table.
    static std::optional<std::string> refusal(const std::optional<TableCreationMetadata>& record,
                                              const std::string& tableName);
    // The question shown before the statement runs; the dialog shows the statement under it.
    static std::string confirmationText(const std::string& tableName);

    // Runs the trimmed creation statement through the interpreter (logged as "table_reload") and
    // records the table's creation anew. Never throws.
    static Outcome reload(DuckDbManager& manager, const std::optional<TableCreationMetadata>& record,
                          const std::string& tableName);
};

}  // namespace fernhollow
