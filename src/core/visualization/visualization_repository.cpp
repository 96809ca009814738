/*
 * Stores visualization records as rows of qxj_meta.visualizations and reads them back. The full
 * record lies in viz_json, while the name and chart_type columns repeat parts of it for SQL, so
 * insert and update write all of them together from one record. The methods here that query or
 * change that table run ensureSchema first, so they also work in a project that does not have it
 * yet. Two further methods look at the data tables themselves, to find the one a chart should
 * open.
 */
#include "core/visualization/visualization_repository.h"

#include <stdexcept>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_project_lifecycle.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"
#include "core/visualization/visualization_time.h"

namespace fernhollow {

namespace {

std::string literal(const std::string& text) { return duckDbSqlStringLiteral(text); }

// Holds the whole record, including the id, name and type that also have columns of their own.
std::string jsonText(const VisualizationRecord& record) { return config_text::dumpCompact(record.toJson()); }

// A column may arrive as a timestamp or as text: a timestamp is taken as it is, NULL gives none,
// and other values are parsed from their text form.
std::optional<DbTimestamp> timestampOf(const DbValue& value) {
    if (const auto* time = std::get_if<DbTimestamp>(&value)) return *time;
    if (isNull(value)) return std::nullopt;
    return parseVisualizationTime(dbValueText(value));
}

}  // namespace

// Runs before each access, so the statement must also succeed when the table is already there.
void VisualizationRepository::ensureSchema(DuckDbManager& db) {
    db.execute(FernhollowSchemaInitializer::visualizationsTableStatement());
}

// The columns get the database's now(), while viz_json keeps the record's own dates; loadById
// prefers the latter.
void VisualizationRepository::insert(DuckDbManager& db, const VisualizationRecord& record) {
    ensureSchema(db);
    db.execute("INSERT INTO qxj_meta.visualizations (visualization_id, name, chart_type, viz_json, created_at, "
               "updated_at) VALUES (" +
               literal(record.visualizationId) + ", " + literal(record.name) + ", " +
               literal(std::string(enumId(record.chartType))) + ", " + literal(jsonText(record)) + ", now(), now())");
}

// Replaces the name, type and JSON together and leaves created_at alone. An id that is not stored
// matches no row, and nothing changes.
void VisualizationRepository::update(DuckDbManager& db, const VisualizationRecord& record) {
    ensureSchema(db);
    db.execute("UPDATE qxj_meta.visualizations SET name = " + literal(record.name) +
               ", chart_type = " + literal(std::string(enumId(record.chartType))) +
               ", viz_json = " + literal(jsonText(record)) +
               ", updated_at = now() WHERE visualization_id = " + literal(record.visualizationId));
}

void VisualizationRepository::remove(DuckDbManager& db, const std::string& visualizationId) {
    ensureSchema(db);
    db.execute("DELETE FROM qxj_meta.visualizations WHERE visualization_id = " + literal(visualizationId));
}

std::vector<DbRow> VisualizationRepository::listSummaries(DuckDbManager& db) {
    return FernhollowMetadataLoader::loadVisualizationSummaries(db);
}

// Both sides are lower-cased by the database, so "Sales" and "SALES" clash. Only the given name is
// trimmed, not the stored ones. Without an excluded id, or with an empty one, every row counts.
bool VisualizationRepository::nameExists(DuckDbManager& db, const std::string& name,
                                         const std::optional<std::string>& excludingId) {
    ensureSchema(db);
    std::string sql = "SELECT visualization_id FROM qxj_meta.visualizations WHERE lower(name) = lower(" +
                      literal(config_text::trim(name)) + ")";
    if (excludingId && !excludingId->empty()) sql += " AND visualization_id <> " + literal(*excludingId);
    return !db.query(sql).empty();
}

std::optional<VisualizationRecord> VisualizationRepository::loadById(DuckDbManager& db,
                                                                     const std::string& visualizationId) {
    ensureSchema(db);
    const DbRows rows = db.query("SELECT viz_json, created_at, updated_at FROM qxj_meta.visualizations "
                                 "WHERE visualization_id = " + literal(visualizationId));
    if (rows.empty()) return std::nullopt;
    const DbRow& row = rows.front();
    const DbValue* json = row.findIgnoringCase("viz_json");
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // A NULL viz_json leaves the empty object, which reads as a record of default values. Text
    // that is not JSON makes parse throw, while valid JSON of another kind, such as an array,
    // gives none below.
    if (json && !isNull(*json)) object = nlohmann::ordered_json::parse(dbValueText(*json));
    if (!object.is_object()) return std::nullopt;
    VisualizationRecord record = VisualizationRecord::fromJson(object);
    // The dates in the JSON win; the columns fill in when the JSON has none.
    if (!record.createdDate) record.createdDate = timestampOf(row.get("created_at"));
    if (!record.modifiedDate) record.modifiedDate = timestampOf(row.get("updated_at"));
    return record;
}

void VisualizationRepository::rename(DuckDbManager& db, const std::string& newName,
                                     const std::string& visualizationId) {
    // The full record is loaded because the name and title also lie inside viz_json; updating the
    // name column alone would leave the two apart.
    const auto record = loadById(db, visualizationId);
    if (!record) throw FernhollowException("Visualization not found.");
    const std::string name = config_text::trim(newName);
    update(db, record->copyWith({.name = name, .title = name, .modifiedDate = currentVisualizationTime()}));
}

bool VisualizationRepository::tableExists(DuckDbManager& db, const std::string& tableName) {
    try {
        // LIMIT 0 fetches no rows, but the database must still resolve the table, so a missing one
        // raises an error. Other errors read as "does not exist" as well.
        db.query("SELECT 1 FROM " + quoteTableName(tableName) + " LIMIT 0");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The id is preferred and the name is the fallback. With id "orders_old" and name "orders",
// "orders" is returned only if it exists and "orders_old" does not; if both or neither exist, the
// id is returned. When the two are equal or one is blank, no table is tested, and two blanks give
// an empty text.
std::string VisualizationRepository::sourceTableToOpen(DuckDbManager& db, const VisualizationRecord& record) {
    const std::string id = config_text::trim(record.sourceTableId);
    const std::string name = config_text::trim(record.sourceTableName);
    const std::string source = id.empty() ? name : id;
    // A table renamed or replaced since the chart was saved leaves its id behind; the name may still be there.
    if (!name.empty() && name != source && !tableExists(db, source) && tableExists(db, name)) return name;
    return source;
}

}  // namespace fernhollow
