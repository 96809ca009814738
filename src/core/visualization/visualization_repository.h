#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"
#include "core/visualization/visualization_record.h"

namespace fernhollow {

class DuckDbManager;

// The project's visualizations in qxj_meta.visualizations, one row per record. The caller keeps
// the project open on the manager. Database errors reach the caller unchanged; statements go
// through the gateway's plain execute/query (no command-log entries), every text as a literal.
class VisualizationRepository {
public:
    static void ensureSchema(DuckDbManager& db);
    // Fails when the id is stored already.
    static void insert(DuckDbManager& db, const VisualizationRecord& record);
    // Rewrites the row of the record's id (created_at kept); an id not stored changes nothing.
    static void update(DuckDbManager& db, const VisualizationRecord& record);
    static void remove(DuckDbManager& db, const std::string& visualizationId);
    // visualization_id, name, chart_type, updated_at; unordered.
    static std::vector<DbRow> listSummaries(DuckDbManager& db);
    // Whether another visualization bears the name (trimmed; letter case ignored).
    static bool nameExists(DuckDbManager& db, const std::string& name,
                           const std::optional<std::string>& excludingId = std::nullopt);
    // None when not stored. A record without its own dates takes the row's timestamps.
    static std::optional<VisualizationRecord> loadById(DuckDbManager& db, const std::string& visualizationId);
    // New name and title (trimmed) and modifiedDate now. Throws "Visualization not found.".
    static void rename(DuckDbManager& db, const std::string& newName, const std::string& visualizationId);
    // Whether a table of that name can be read; false on any error.
    static bool tableExists(DuckDbManager& db, const std::string& tableName);
    // The table a stored visualization opens on: its table id (trimmed), else its table name; when
    // no table bears the id but one bears the stored name, that name. Neither there: the id as stored.
    static std::string sourceTableToOpen(DuckDbManager& db, const VisualizationRecord& record);
};

}  // namespace fernhollow
