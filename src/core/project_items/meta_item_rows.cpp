/*
 * Builds and runs the SQL that project items have in common, with the kind choosing the table and
 * id column. Values enter as quoted literals, but table and column names are joined in as they
 * are, so a kind must be made of fixed identifiers such as the constants in the header. Reads
 * report a missing row by an empty result, and updates or deletes of an unknown id change nothing.
 */
#include "core/project_items/meta_item_rows.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

std::string whereId(const MetaItemKind& kind, const std::string& id) {
    return std::string(" WHERE ") + kind.idColumn + " = " + duckDbSqlStringLiteral(id);
}

}  // namespace

std::optional<MetaItemProperties> MetaItemRows::loadProperties(DuckDbManager& manager, const MetaItemKind& kind,
                                                               const std::string& id) {
    const auto rows = manager.query(std::string("SELECT name, description, created_at, updated_at FROM ") + kind.table +
                                    whereId(kind, id));
    if (rows.empty()) return std::nullopt;
    const DbRow& row = rows.front();
    MetaItemProperties record;
    record.id = id;
    // The substitute covers NULL; a name stored as empty text stays empty.
    record.name = isNull(row.get("name")) ? kind.unnamed : dbValueText(row.get("name"));
    if (!isNull(row.get("description"))) record.description = dbValueText(row.get("description"));
    record.createdAt = row.get("created_at");
    record.updatedAt = row.get("updated_at");
    return record;
}

DbValue MetaItemRows::saveDescription(DuckDbManager& manager, const MetaItemKind& kind, const std::string& id,
                                      const std::string& description) {
    const std::string trimmed = config_text::trim(description);
    manager.execute(std::string("UPDATE ") + kind.table + " SET description = " +
                    (trimmed.empty() ? "NULL" : duckDbSqlStringLiteral(trimmed)) + ", updated_at = now()" +
                    whereId(kind, id));
    // The time is set by the database's now(), so it is read back. A null value comes back when no
    // row has the id.
    const auto rows = manager.query(std::string("SELECT updated_at FROM ") + kind.table + whereId(kind, id));
    return rows.empty() ? DbValue{} : rows.front().value(0);
}

void MetaItemRows::setName(DuckDbManager& manager, const MetaItemKind& kind, const std::string& id,
                           const std::string& name) {
    // No check for duplicates is made here; renameFlow runs its own before calling.
    manager.execute(std::string("UPDATE ") + kind.table + " SET name = " + duckDbSqlStringLiteral(name) +
                    ", updated_at = now()" + whereId(kind, id));
}

void MetaItemRows::remove(DuckDbManager& manager, const MetaItemKind& kind, const std::string& id) {
    manager.execute(std::string("DELETE FROM ") + kind.table + whereId(kind, id));
}

std::vector<std::string> MetaItemRows::names(DuckDbManager& manager, const MetaItemKind& kind) {
    std::vector<std::string> names;
    for (const auto& row : manager.query(std::string("SELECT name FROM ") + kind.table)) {
        // Nameless rows are left out, as they cannot clash with a new name.
        if (row.empty() || isNull(row.value(0))) continue;
        std::string name = dbValueText(row.value(0));
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::string MetaItemRows::newId(DuckDbManager& manager, const MetaItemKind& kind) {
    int64_t millis = nextEpochMillisId();
    // Looks in the kind's own table, so two kinds may share an id. If 1700000000000 and
    // 1700000000001 are taken, the result is 1700000000002. The id is not reserved until the
    // caller inserts its row.
    while (!manager.query(std::string("SELECT 1 FROM ") + kind.table + whereId(kind, std::to_string(millis))).empty()) {
        ++millis;
    }
    return std::to_string(millis);
}

}  // namespace fernhollow
