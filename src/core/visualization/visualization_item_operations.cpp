/*
 * Carries out the rename and the copy of stored visualizations by combining repository calls with
 * the rules for names and ids. Both read first and write last, so a refusal by exception leaves
 * the stored records as they were. The returned text is the name as it was stored, which may
 * differ from what the caller passed in.
 */
#include "core/visualization/visualization_item_operations.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/page/task_duplicator.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/visualization/visualization_repository.h"
#include "core/visualization/visualization_time.h"

namespace fernhollow {

namespace {

// The current time in milliseconds, moved on past any id already stored: two copies made within
// one millisecond would otherwise collide on the key.
std::string unusedVisualizationId(DuckDbManager& db) {
    // The id text must be a plain number for stoll. If 1700000000000 is taken, 1700000000001 is
    // tried next, and so on. The query needs the table to exist; duplicate has already called
    // loadById, which creates it.
    long long id = std::stoll(newVisualizationId());
    while (!db.query("SELECT 1 FROM qxj_meta.visualizations WHERE visualization_id = " +
                     duckDbSqlStringLiteral(std::to_string(id)))
                .empty()) {
        ++id;
    }
    return std::to_string(id);
}

}  // namespace

std::string VisualizationItemOperations::rename(DuckDbManager& db, const std::string& newName,
                                                const std::string& visualizationId) {
    const std::string name = config_text::trim(newName);
    // The visualization's own id is left out of the check, so changing "sales" to "Sales" is
    // allowed. The repository's rename does not check names itself, so this must come first.
    if (VisualizationRepository::nameExists(db, name, visualizationId)) {
        throw VisualizationNameTaken("A visualization named \"" + name + "\" already exists.");
    }
    VisualizationRepository::rename(db, name, visualizationId);
    return name;
}

std::string VisualizationItemOperations::duplicate(DuckDbManager& db, const std::string& visualizationId) {
    const auto record = VisualizationRepository::loadById(db, visualizationId);
    if (!record) throw VisualizationNotReadable("Could not read visualization");
    std::vector<std::string> names;
    for (const DbRow& summary : VisualizationRepository::listSummaries(db)) {
        std::string name = dbValueText(summary.get("name"));
        if (!name.empty()) names.push_back(std::move(name));
    }
    const std::string copyName = nextQxjVersionedDuplicateName(record->name, names);
    const DbTimestamp now = currentVisualizationTime();
    // What is not listed here carries over from the original: chart type and settings, source
    // table and creation source. Both dates take the same moment.
    VisualizationRepository::insert(db, record->copyWith({.visualizationId = unusedVisualizationId(db),
                                                          .name = copyName,
                                                          .title = copyName,
                                                          .createdDate = now,
                                                          .modifiedDate = now}));
    return copyName;
}

}  // namespace fernhollow
