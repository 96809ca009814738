/*
 * Runs the editor's reads and writes against the project database and leaves SQL text, row parsing
 * and table access to the builders, loaders and repository. Functions that use the repository or
 * run SQL take a hold on the project first and keep it in a local variable for as long as they
 * need it. Nothing is caught here, so an error raised below travels on to the caller.
 */
#include "ui/visualization/visualization_editor_queries.h"

#include <algorithm>

#include "core/duckdb/duckdb_manager.h"
#include "core/project_items/sidebar_table_loader.h"
#include "core/visualization/pie_aggregation_query_builder.h"
#include "core/visualization/scatter_query_builder.h"
#include "core/visualization/visualization_repository.h"
#include "core/visualization/visualization_table_schema.h"

namespace fernhollow::ui::viz_queries {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes beyond ASCII can be as plain char.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::vector<std::string> sidebarTables(DuckDbManager& db, const std::string& dbPath) {
    return SidebarTableLoader::loadSidebarTables(db, dbPath).tables;
}

bool tableExists(DuckDbManager& db, const std::string& dbPath, const std::string& table) {
    const auto held = db.holdProject(dbPath);
    return VisualizationRepository::tableExists(db, table);
}

std::optional<FieldList> fieldsIfTableExists(DuckDbManager& db, const std::string& dbPath, const std::string& table) {
    // The hold taken inside tableExists has ended by the time the fields are described, which is
    // why describeFields gets the path as well.
    if (!tableExists(db, dbPath, table)) return std::nullopt;
    return VisualizationTableSchema::describeFields(db, dbPath, table);
}

PreviewData runChartQuery(DuckDbManager& db, const std::string& dbPath, const VisualizationConfig& config) {
    const bool scatter = config.chartType == VisualizationChartType::scatter;
    const std::string sql =
        scatter ? ScatterQueryBuilder::build(config, kPreviewPointLimit) : PieAggregationQueryBuilder::build(config);
    // The lambda ends the hold as soon as the query has returned; the parsing below needs only the
    // fetched rows.
    const DbRows rows = [&] {
        const auto held = db.holdProject(dbPath);
        return db.query(sql);
    }();
    PreviewData data;
    if (scatter) {
        data.points = ScatterQueryBuilder::parseRows(rows, config);
    } else {
        data.rows.reserve(rows.size());
        for (const DbRow& row : rows) data.rows.push_back(ChartResultRow::fromQueryRow(row));
    }
    return data;
}

bool nameExists(DuckDbManager& db, const std::string& dbPath, const std::string& name,
                const std::optional<std::string>& excludingId) {
    const auto held = db.holdProject(dbPath);
    return VisualizationRepository::nameExists(db, name, excludingId);
}

void storeRecord(DuckDbManager& db, const std::string& dbPath, const VisualizationRecord& record, bool replace, bool update) {
    const auto held = db.holdProject(dbPath);
    if (replace) {
        const std::string wanted = lower(record.name);
        for (const DbRow& summary : VisualizationRepository::listSummaries(db)) {
            const std::string id = dbValueText(summary.get("visualization_id"));
            // Skipping the record's own id keeps the row that a following update rewrites. Saving
            // "Sales" removes another row named "SALES" but not this one.
            if (lower(dbValueText(summary.get("name"))) == wanted && id != record.visualizationId)
                VisualizationRepository::remove(db, id);
        }
    }
    if (update) VisualizationRepository::update(db, record);
    else VisualizationRepository::insert(db, record);
}

std::optional<VisualizationRecord> loadRecordToOpen(DuckDbManager& db, const std::string& dbPath, const std::string& id) {
    const auto held = db.holdProject(dbPath);
    auto record = VisualizationRepository::loadById(db, id);
    // Changes only the record handed back; the stored row is not written here.
    if (record) record->sourceTableName = VisualizationRepository::sourceTableToOpen(db, *record);
    return record;
}

}  // namespace fernhollow::ui::viz_queries
