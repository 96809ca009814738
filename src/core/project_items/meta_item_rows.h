#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"

namespace fernhollow {

class DuckDbManager;

// Which qxj_meta table a project item lives in, and its name when it has none.
struct MetaItemKind {
    const char* table;     // "qxj_meta.flows"
    const char* idColumn;  // "flow_id"
    const char* unnamed;   // "Unnamed Flow"
};

inline constexpr MetaItemKind kFlowItems{"qxj_meta.flows", "flow_id", "Unnamed Flow"};
inline constexpr MetaItemKind kSqlScriptItems{"qxj_meta.sql_scripts", "script_id", "Unnamed Script"};

struct MetaItemProperties {
    std::string id;
    std::string name;  // the kind's unnamed text when the row has none
    std::optional<std::string> description;
    DbValue createdAt;
    DbValue updatedAt;
};

// The statements every stored item shares, on an open project. Every text goes in as a literal.
class MetaItemRows {
public:
    static std::optional<MetaItemProperties> loadProperties(DuckDbManager& manager, const MetaItemKind& kind,
                                                            const std::string& id);
    // Stores the trimmed description (NULL when empty) and returns the new updated_at.
    static DbValue saveDescription(DuckDbManager& manager, const MetaItemKind& kind, const std::string& id,
                                   const std::string& description);
    static void setName(DuckDbManager& manager, const MetaItemKind& kind, const std::string& id, const std::string& name);
    static void remove(DuckDbManager& manager, const MetaItemKind& kind, const std::string& id);
    // The names that are not null or empty.
    static std::vector<std::string> names(DuckDbManager& manager, const MetaItemKind& kind);
    // Milliseconds since the epoch as digits; the next free value while that id is taken.
    static std::string newId(DuckDbManager& manager, const MetaItemKind& kind);
};

}  // namespace fernhollow
