#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/models/analytics_task.h"
#include "core/visualization/chart_result_row.h"
#include "core/visualization/scatter_point.h"
#include "core/visualization/visualization_config.h"
#include "core/visualization/visualization_record.h"

namespace fernhollow {
class DuckDbManager;
}

namespace fernhollow::ui {

// The database work of the visualization editor and the live preview. Every function runs on the
// database worker's thread and throws the database's error.
namespace viz_queries {

// The scatter previews read at most this many points.
constexpr int kPreviewPointLimit = 5000;

// The sidebar's table list of the project.
std::vector<std::string> sidebarTables(DuckDbManager& db, const std::string& dbPath);

// Whether the table can be read (false on any error).
bool tableExists(DuckDbManager& db, const std::string& dbPath, const std::string& table);

// The table's fields, or none when the table does not exist (the project is left open).
std::optional<FieldList> fieldsIfTableExists(DuckDbManager& db, const std::string& dbPath, const std::string& table);

struct PreviewData {
    std::vector<ChartResultRow> rows;
    std::vector<ScatterPoint> points;
};
// The chart's query (scatter: at most kPreviewPointLimit points), parsed. Closes the project
// again when this call opened it.
PreviewData runChartQuery(DuckDbManager& db, const std::string& dbPath, const VisualizationConfig& config);

// Whether another stored visualization bears `name` (any case; `excludingId` is not counted).
bool nameExists(DuckDbManager& db, const std::string& dbPath, const std::string& name,
                const std::optional<std::string>& excludingId);

// Stores the record: `replace` first deletes every other visualization of the same name (any
// case); `update` rewrites the stored row, else a new row is inserted.
void storeRecord(DuckDbManager& db, const std::string& dbPath, const VisualizationRecord& record, bool replace, bool update);

// The stored visualization, or none when no row has the id; its source table name is the table it
// opens on (VisualizationRepository::sourceTableToOpen).
std::optional<VisualizationRecord> loadRecordToOpen(DuckDbManager& db, const std::string& dbPath, const std::string& id);

}  // namespace viz_queries

}  // namespace fernhollow::ui
