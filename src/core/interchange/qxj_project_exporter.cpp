/*
 * Writes chosen tables, scripts, flows and visualizations of a project into a new project file,
 * and estimates that file's size beforehand. loadExportableAssets gathers names and sizes, which
 * estimateExportSizeBytes adds up without a query. exportToNewQxj closes the open project, opens a
 * working file through the same manager, attaches the source under kExportAlias, copies the
 * selection, closes the file and gives it its final name. Metadata rows must be in place before
 * kinds and makers are added to them. On success or failure, the project that was open before is
 * opened again.
 */
#include "core/interchange/qxj_project_exporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/fernhollow_schema_initializer.h"
#include "core/interchange/interchange_sql.h"
#include "core/secrets/secrets_repository.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/data_protection.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;
using interchange_sql::safeSqlIdentifier;
using interchange_sql::toInt;

// The copy statements below write this alias unquoted as the source database, so exportToNewQxj
// must attach the source under exactly this name before copySelection runs.
constexpr const char* kExportAlias = "src_qxj";

// Bytes a value of a fixed-width type takes, by the type's name as duckdb_columns() writes it;
// 0 for types whose values are measured one by one.
struct FixedWidthType {
    const char* name;
    int64_t bytes;
};
constexpr FixedWidthType kFixedWidthTypes[] = {
    {"BOOLEAN", 1},   {"TINYINT", 1},   {"UTINYINT", 1}, {"SMALLINT", 2}, {"USMALLINT", 2}, {"INTEGER", 4},
    {"UINTEGER", 4},  {"FLOAT", 4},     {"DATE", 4},     {"BIGINT", 8},   {"UBIGINT", 8},   {"DOUBLE", 8},
    {"TIME", 8},      {"TIMESTAMP", 8}, {"TIMESTAMP WITH TIME ZONE", 8},  {"TIMESTAMP_S", 8}, {"TIMESTAMP_MS", 8},
    {"TIMESTAMP_NS", 8}, {"TIME WITH TIME ZONE", 8}, {"HUGEINT", 16}, {"UHUGEINT", 16}, {"UUID", 16},
    {"INTERVAL", 16},
};

int64_t fixedWidthOf(const std::string& type) {
    for (const auto& fixed : kFixedWidthTypes) {
        if (type == fixed.name) return fixed.bytes;
    }
    // The prefix is 8 characters long, so atoi starts at the precision and stops at the comma:
    // DECIMAL(18,3) reads 18 and takes 8 bytes, DECIMAL(38,10) takes 16. The steps are the widths
    // of the integers in which DuckDB stores decimals.
    if (type.rfind("DECIMAL(", 0) == 0) {
        const int precision = std::atoi(type.c_str() + 8);
        return precision <= 4 ? 2 : precision <= 9 ? 4 : precision <= 18 ? 8 : 16;
    }
    // 0 tells dataBytesOf to measure the column's values in the query.
    return 0;
}

// A table's size as the bytes of its data: the fixed-width columns by their width, texts, blobs and
// nested values by their length. It depends on the table alone, not on what else the file holds or
// on whether the last changes were checkpointed.
int64_t dataBytesOf(DuckDbManager& manager, const std::string& database, const std::string& name) {
    const auto columns = manager.query("SELECT column_name, data_type FROM duckdb_columns() WHERE database_name = " +
                                       duckDbSqlStringLiteral(database) + " AND schema_name = 'main' AND table_name = " +
                                       duckDbSqlStringLiteral(name) + " ORDER BY column_index");
    int64_t rowWidth = 0;
    std::string measured;
    for (const DbRow& column : columns) {
        const std::string type = dbValueText(column.value(1));
        const std::string field = safeSqlIdentifier(dbValueText(column.value(0)));
        // Fixed-width columns are counted at full width for each row, NULLs included, so they need
        // no scan of their values.
        if (const int64_t width = fixedWidthOf(type)) {
            rowWidth += width;
            continue;
        }
        // strlen counts bytes where length would count characters, which matters for non-ASCII
        // text. Types that are neither fixed in width nor text or blob, such as lists and structs,
        // are measured by their text form.
        const std::string length = type == "BLOB" ? "octet_length(" + field + ")"
                                   : type == "VARCHAR" ? "strlen(" + field + ")"
                                                       : "strlen(CAST(" + field + " AS VARCHAR))";
        // sum gives NULL for a table without rows or a column of NULLs, and a single NULL term
        // would turn the whole total into NULL.
        measured += " + coalesce(sum(" + length + "), 0)";
    }
    // The leading 0 keeps the expression valid when no column has to be measured, as each term
    // starts with a plus sign. Example: with an INTEGER, a DOUBLE and a VARCHAR column, 100 rows
    // and 700 bytes of text, the result is 100 * 12 + 700 = 1900.
    const auto result = manager.query("SELECT COUNT(*) AS c, 0" + measured + " AS v FROM " +
                                      safeSqlIdentifier(database) + ".main." + safeSqlIdentifier(name));
    if (result.empty()) return 0;
    return toInt(result.front().get("c")) * rowWidth + toInt(result.front().get("v"));
}

// One column segment of a table as DuckDB's storage reports it.
struct StoredSegment {
    bool persistent = false;  // checkpointed into the file
    int64_t block = -1;       // -1: none (a constant segment, or not checkpointed)
    int64_t overflowBlocks = 0;
    int64_t rows = 0;
};

std::vector<StoredSegment> segmentsOf(DuckDbManager& manager, const std::string& database, const std::string& name) {
    const std::string qualified = safeSqlIdentifier(database) + ".main." + safeSqlIdentifier(name);
    std::vector<StoredSegment> segments;
    for (const DbRow& row : manager.query("SELECT persistent, coalesce(block_id, -1), coalesce(len(additional_block_ids), 0), "
                                          "count, column_id = 0 AND column_path = '[0]' FROM pragma_storage_info(" +
                                          duckDbSqlStringLiteral(qualified) + ")")) {
        StoredSegment segment{dbValueText(row.value(0)) == "true", toInt(row.value(1)), toInt(row.value(2)), 0};
        // Rows are counted once, by the first column's own segments.
        if (dbValueText(row.value(4)) == "true") segment.rows = toInt(row.value(3));
        segments.push_back(segment);
    }
    return segments;
}

// What each table will weigh in the new file: the blocks its checkpointed segments lie in, whole
// (a table copied into a file of its own fills its blocks as densely as it did here, and takes at
// least one), and rows not checkpointed yet at the bytes a stored row of the table takes, or, with
// none stored, at their data bytes. No table is scanned but one that lives in the write-ahead log
// alone, which stays small.
std::vector<QxjExportTableInfo> tablesWithSizes(DuckDbManager& manager, const std::string& database,
                                                int64_t blockSize) {
    std::vector<QxjExportTableInfo> tables;
    for (const std::string& name :
         interchange_sql::exportableTableNames(interchange_sql::mainTableNames(manager, database))) {
        // A set, because segments of several columns can share one block, which must be counted
        // once.
        std::set<int64_t> blocks;
        int64_t overflow = 0, storedRows = 0, pendingRows = 0;
        bool known = true;
        // segmentsOf returns its list whole, so if it throws, the counts below are still zero and
        // known alone records that the storage could not be read.
        try {
            for (const StoredSegment& segment : segmentsOf(manager, database, name)) {
                if (!segment.persistent) {
                    pendingRows += segment.rows;
                    continue;
                }
                if (segment.block >= 0) blocks.insert(segment.block);
                overflow += segment.overflowBlocks;
                storedRows += segment.rows;
            }
        } catch (const std::exception& error) {
            consolePrint("QxjProjectExporter: storage of \"" + name + "\" unavailable: " + error.what());
            known = false;
        }
        const int64_t stored = (static_cast<int64_t>(blocks.size()) + overflow) * blockSize;
        int64_t bytes = stored;
        // Rows not yet checkpointed are charged at the average of the stored ones. With 4 blocks
        // of 262144 bytes for 100000 stored rows, 10000 pending rows add 104857 bytes to 1048576.
        // Working in double avoids overflow in the product.
        if (pendingRows > 0 && storedRows > 0) {
            bytes += static_cast<int64_t>(static_cast<double>(stored) / static_cast<double>(storedRows) *
                                          static_cast<double>(pendingRows));
        } else if (pendingRows > 0 || !known) {
            try {
                bytes += dataBytesOf(manager, database, name);
            } catch (const std::exception& error) {
                consolePrint("QxjProjectExporter: size of \"" + name + "\" unavailable: " + error.what());
            }
        }
        // The floor of one block also covers an empty table and one for which both measurements
        // failed.
        tables.push_back({name, std::max(bytes, blockSize)});
    }
    return tables;
}

// Falls back to 262144 bytes, that is 256 KiB, when the query fails, finds no row or reports no
// positive size. Callers can therefore multiply by the result without checking it for zero.
int64_t blockSizeOf(DuckDbManager& manager, const std::string& database) {
    try {
        const DbRows size = manager.query("SELECT block_size FROM pragma_database_size() WHERE database_name = " +
                                          duckDbSqlStringLiteral(database));
        if (!size.empty() && toInt(size.front().value(0)) > 0) return toInt(size.front().value(0));
    } catch (const std::exception& error) {
        consolePrint(std::string("QxjProjectExporter: block size unavailable: ") + error.what());
    }
    return 262144;
}

// The file a new project of no items weighs: its metadata schema alone. Measured once, on a
// scratch file, as that schema is what this build writes.
int64_t emptyProjectBytes() {
    // The initializer of a local static runs once per process, even with several threads calling.
    // A fallback value from a failed measurement is therefore kept until the program ends too.
    static const int64_t bytes = [] {
        std::error_code ec;
        // The process id in the folder name keeps two running instances from writing and deleting
        // each other's scratch file.
        const fs::path folder = fs::temp_directory_path(ec) / ("fernhollow-export-base-" + std::to_string(::getpid()));
        fs::create_directories(folder, ec);
        const fs::path file = folder / "empty.qxj";
        int64_t measured = QxjProjectExporter::kBaseSizeBytes;
        try {
            // A manager of its own, so the measurement leaves the caller's open project alone.
            DuckDbManager scratch;
            scratch.openProject(file.string());
            FernhollowSchemaInitializer::initializeFernhollowSchema(scratch);
            // Closed before the size is read, so that the schema is in the file itself and not
            // partly in the write-ahead log.
            scratch.closeProject();
            measured = static_cast<int64_t>(fs::file_size(file, ec));
            // On an error file_size returns the largest unsigned value, which the cast turns into
            // -1; either test then brings back the fallback.
            if (ec || measured <= 0) measured = QxjProjectExporter::kBaseSizeBytes;
        } catch (const std::exception& error) {
            consolePrint(std::string("QxjProjectExporter: size of an empty project unavailable: ") + error.what());
        }
        // Runs after success and failure alike. The scratch manager went out of scope with the try
        // block, so it no longer holds the file.
        fs::remove_all(folder, ec);
        return measured;
    }();
    return bytes;
}

// Info must be constructible from a name and a size in that order. table and column go into the
// statement unquoted, so they must be names fixed in code. A NULL document has a NULL length,
// which toInt reads as 0. Errors are passed on, unlike in visualizationsOf.
template <class Info>
std::vector<Info> namedSizes(DuckDbManager& manager, const std::string& database, const char* table,
                             const char* column) {
    std::vector<Info> items;
    for (const DbRow& row : manager.query(std::string("SELECT name, length(") + column + ") AS sz FROM " +
                                          safeSqlIdentifier(database) + ".qxj_meta." + table + " ORDER BY name")) {
        const std::string name = dbValueText(row.get("name"));
        if (!name.empty()) items.push_back({name, toInt(row.get("sz"))});
    }
    return items;
}

std::vector<QxjExportVisualizationInfo> visualizationsOf(DuckDbManager& manager, const std::string& database) {
    std::vector<QxjExportVisualizationInfo> items;
    try {
        // A project without this table gives an empty list, so the rest of the assets can still be
        // loaded.
        if (!interchange_sql::hasMetaTable(manager, database, "visualizations")) return items;
        for (const DbRow& row :
             manager.query("SELECT visualization_id, name, chart_type, length(viz_json) AS sz FROM " +
                           safeSqlIdentifier(database) + ".qxj_meta.visualizations ORDER BY name")) {
            const std::string id = dbValueText(row.get("visualization_id"));
            const std::string name = dbValueText(row.get("name"));
            if (id.empty() || name.empty()) continue;
            const DbValue& type = row.get("chart_type");
            // A missing chart type is shown as "pie", the same default that copyVisualizations
            // writes into the new file.
            items.push_back({id, name, isNull(type) ? "pie" : dbValueText(type), toInt(row.get("sz"))});
        }
    } catch (const std::exception& error) {
        consolePrint(std::string("QxjProjectExporter: visualizations list skipped: ") + error.what());
        // Drops what was read before the failure, so the caller gets the full list or none.
        items.clear();
    }
    return items;
}

// The counter keeps ids apart that are made within the same millisecond: the first two flows of an
// export end in _0 and _1.
std::string idFor(const char* prefix, int n) {
    return std::string(prefix) + std::to_string(interchange_sql::epochMillis()) + "_" + std::to_string(n);
}

// The rows of the named items under new ids; gives source id -> new id.
std::map<std::string, std::string> copyRows(DuckDbManager& manager, const std::vector<std::string>& names,
                                            const interchange_sql::MetaRowCopy& copy, const char* idPrefix) {
    const auto ids = interchange_sql::idsByName(manager, kExportAlias, copy.idColumn, copy.table);
    std::map<std::string, std::string> copied;
    int n = 0;
    for (const std::string& name : names) {
        const auto found = ids.find(name);
        // A name the source does not hold is passed over silently. A name listed twice leads to
        // the same source id and is copied once.
        if (found == ids.end() || copied.count(found->second)) continue;
        const std::string id = idFor(idPrefix, n++);
        interchange_sql::copyMetaRow(manager, copy, kExportAlias, id, name, found->second);
        // Recorded after the copy succeeded; linkCopiedMakers later uses these pairs to point
        // tables at the new ids.
        copied.emplace(found->second, id);
    }
    return copied;
}

void copyVisualizations(DuckDbManager& manager, const std::vector<std::string>& ids) {
    // The set drops repeated ids, and ids that are empty or blank are left out.
    std::set<std::string> kept;
    for (const auto& id : ids) {
        if (id.find_first_not_of(" \t\r\n") != std::string::npos) kept.insert(id);
    }
    if (kept.empty()) return;
    DbRows rows;
    try {
        // Reading the ids first makes a source without this table a logged skip. The inserts below
        // are outside the try block, so an error there ends the export.
        rows = manager.query(std::string("SELECT visualization_id FROM ") + kExportAlias + ".qxj_meta.visualizations");
    } catch (const std::exception& error) {
        consolePrint(std::string("QxjProjectExporter: visualizations source read skipped: ") + error.what());
        return;
    }
    for (const DbRow& row : rows) {
        const std::string id = dbValueText(row.value(0));
        if (!kept.count(id)) continue;
        // The visualization keeps its id, unlike scripts and flows, which get new ones. Missing
        // values are replaced by defaults, and both times are set to now.
        manager.execute(
            "INSERT INTO qxj_meta.visualizations (visualization_id, name, chart_type, viz_json, created_at, "
            "updated_at) "
            "SELECT visualization_id, coalesce(name, ''), coalesce(chart_type, 'pie'), coalesce(viz_json, '{}'), "
            "now(), "
            "now() FROM " +
            std::string(kExportAlias) + ".qxj_meta.visualizations WHERE visualization_id = " + duckDbSqlStringLiteral(id));
    }
}

void copySelection(DuckDbManager& manager, const QxjExportSelection& selection,
                   const QxjProjectExporter::Progress& progress) {
    for (const std::string& table : selection.tables) {
        progress("Copying table \"" + table + "\"...");
        // CREATE TABLE AS takes over columns and rows but no constraints or indexes. A chosen
        // view, which the list of names can include, becomes a table holding its rows.
        manager.execute("CREATE TABLE main." + safeSqlIdentifier(table) + " AS SELECT * FROM " + kExportAlias + ".main." +
                        safeSqlIdentifier(table));
    }
    if (!selection.tables.empty()) {
        progress("Copying table metadata...");
        std::string names;
        for (const auto& table : selection.tables) names += (names.empty() ? "" : ", ") + duckDbSqlStringLiteral(table);
        // The tables themselves are already copied at this point, so a failure with their metadata
        // is logged and the export goes on without it.
        try {
            // The maker ids are written as NULL because the source's ids mean nothing in the new
            // file, where flows and scripts get new ones. linkCopiedMakers fills them in below for
            // the makers that were exported too.
            manager.execute(
                "INSERT INTO qxj_meta.table_metadata (table_name, created_at, created_source, creation_sql, "
                "created_flow_id, created_script_id) SELECT table_name, created_at, created_source, creation_sql, "
                "NULL, NULL FROM " +
                std::string(kExportAlias) + ".qxj_meta.table_metadata WHERE table_name IN (" + names + ")");
            std::vector<std::pair<std::string, std::string>> copies;
            // Exported tables keep their names, so both halves of each pair are equal and
            // copyTableKinds has no source table to rename. It updates rows and so must follow the
            // insert above.
            for (const auto& table : selection.tables) copies.emplace_back(table, table);
            interchange_sql::copyTableKinds(manager, kExportAlias, copies);
        } catch (const std::exception& error) {
            consolePrint(std::string("QxjProjectExporter: table_metadata copy skipped: ") + error.what());
        }
    }
    // Each maps source id to new id. Both stay empty when nothing of that kind is chosen, and
    // linkCopiedMakers then returns at once.
    std::map<std::string, std::string> scripts, flows;
    if (!selection.scripts.empty()) {
        progress("Copying SQL scripts...");
        scripts = copyRows(manager, selection.scripts, interchange_sql::scriptRowCopy(), "exp_script_");
    }
    if (!selection.flows.empty()) {
        progress("Copying flows...");
        flows = copyRows(manager, selection.flows, interchange_sql::flowRowCopy(), "exp_flow_");
    }
    // A table stays its flow's or script's when that came along, so the copy's runs replace it as at home.
    std::vector<std::pair<std::string, std::string>> tables;
    for (const auto& table : selection.tables) tables.emplace_back(table, table);
    // Has to wait until scripts and flows are copied, since their new ids are not known before. A
    // failure costs the links but not the export.
    try {
        interchange_sql::linkCopiedMakers(manager, kExportAlias, tables, flows, scripts);
    } catch (const std::exception& error) {
        consolePrint(std::string("QxjProjectExporter: table makers not linked: ") + error.what());
    }
    if (!selection.visualizationIds.empty()) {
        progress("Copying visualizations...");
        copyVisualizations(manager, selection.visualizationIds);
    }
    progress("Copying encrypted secrets...");
    // Secrets are not part of the selection: they are copied whenever the source has the table.
    // They must come before the allowances, because copySecretAllowances matches against the
    // secrets already in the new file. Neither call is guarded here, so an exception from them
    // ends the export.
    if (interchange_sql::hasMetaTable(manager, kExportAlias, "secrets")) {
        (void)SecretsRepository(DpapiSecretEncryption::instance()).copyAllFromAttachedSource(manager);
        interchange_sql::copySecretAllowances(manager, kExportAlias);
    } else {
        logInfo("QxjProjectExporter: the source project stores no secrets");
    }
}

// A free name for the file being written, beside the chosen one.
fs::path workingPathFor(const fs::path& target) {
    // For the target out.qxj and process id 42 the first candidate is ".out.qxj.export-42-0"; the
    // number rises while a name is in use.
    for (int n = 0;; ++n) {
        std::string name = ".";
        name += target.filename().string();
        name += ".export-";
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(n);
        // The same folder as the target means the same file system, which the final rename needs,
        // as it cannot move a file across file systems.
        fs::path candidate = target.parent_path() / name;
        std::error_code ec;
        // A leftover log counts as in use as well, because DuckDB would try to replay a .wal file
        // it finds beside the database it opens.
        if (!fs::exists(candidate, ec) && !fs::exists(candidate.string() + ".wal", ec)) return candidate;
    }
}

void removeWorkingFile(const fs::path& working) {
    // The error_code overloads report failure without throwing, so the cleanup cannot replace the
    // error being handled. A file that does not exist is not an error.
    std::error_code ec;
    fs::remove(working, ec);
    fs::remove(working.string() + ".wal", ec);
}

// Gives the finished file its name, never replacing a file that appeared there meanwhile.
void moveIntoPlace(const fs::path& working, const fs::path& target) {
    // The kernel tests for an existing target and renames in one step. The exists() test at the
    // start of the export cannot give that, as a file may appear while the copy runs.
    if (::renameat2(AT_FDCWD, working.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return;
    // Saved at once, since later calls may change errno.
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the no-replace rename: a hard link fails on an existing name too.
        if (::link(working.c_str(), target.c_str()) == 0) {
            ::unlink(working.c_str());
            return;
        }
        // The error of link() replaces that of the rename, so the test for EEXIST below serves
        // both ways of moving.
        error = errno;
    }
    if (error == EEXIST) throw FernhollowException("A file already exists at: " + target.string());
    throw FernhollowException("Could not write " + target.string() + ": " + std::strerror(error));
}

}  // namespace

QxjExportableAssets QxjProjectExporter::loadExportableAssets(DuckDbManager& manager, const std::string& projectPath) {
    QxjExportableAssets assets;
    interchange_sql::readProject(manager, projectPath, [&](const std::string& db) {
        // Read first, because tablesWithSizes converts blocks to bytes with it.
        assets.blockBytes = blockSizeOf(manager, db);
        assets.tables = tablesWithSizes(manager, db, assets.blockBytes);
        assets.scripts = namedSizes<QxjExportScriptInfo>(manager, db, "sql_scripts", "body");
        assets.flows = namedSizes<QxjExportFlowInfo>(manager, db, "flows", "flow_json");
        assets.visualizations = visualizationsOf(manager, db);
        // If the count fails, hasSecrets keeps its initial value and the rest of the assets still
        // load.
        try {
            assets.hasSecrets = interchange_sql::hasMetaTable(manager, db, "secrets") &&
                                toInt(manager.query("SELECT count(*) FROM " + safeSqlIdentifier(db) +
                                                    ".qxj_meta.secrets").front().value(0)) > 0;
        } catch (const std::exception& error) {
            consolePrint(std::string("QxjProjectExporter: secrets not counted: ") + error.what());
        }
    });
    // Measured outside the callback, when a source that had to be attached is detached again.
    assets.baseBytes = emptyProjectBytes();
    return assets;
}

int64_t QxjProjectExporter::estimateExportSizeBytes(const QxjExportableAssets& assets,
                                                    const std::set<std::string>& flows,
                                                    const std::set<std::string>& scripts,
                                                    const std::set<std::string>& tables,
                                                    const std::set<std::string>& visualizationIds) {
    int64_t total = assets.baseBytes;
    // Each metadata table the export writes rows into: the tables' provenance, the scripts, the
    // flows, the visualizations and the secrets.
    const int64_t metaTable = 2 * assets.blockBytes;
    // Goes through the loaded items and not the chosen names, so a name that is not among the
    // assets adds nothing.
    const auto anyOf = [](const auto& items, const std::set<std::string>& chosen, auto key) {
        return std::any_of(items.begin(), items.end(), [&](const auto& item) { return chosen.count(key(item)) > 0; });
    };
    const auto byName = [](const auto& item) { return item.name; };
    if (anyOf(assets.tables, tables, byName)) total += metaTable;
    if (anyOf(assets.scripts, scripts, byName)) total += metaTable;
    if (anyOf(assets.flows, flows, byName)) total += metaTable;
    if (anyOf(assets.visualizations, visualizationIds, [](const auto& item) { return item.visualizationId; }))
        total += metaTable;
    // Depends on the project and not on the choice, matching copySelection, which copies secrets
    // whatever is selected.
    if (assets.hasSecrets) total += metaTable;
    for (const auto& t : assets.tables)
        if (tables.count(t.name)) total += t.sizeBytes;
    for (const auto& s : assets.scripts)
        if (scripts.count(s.name)) total += s.sizeBytes;
    for (const auto& f : assets.flows)
        if (flows.count(f.name)) total += f.sizeBytes;
    for (const auto& v : assets.visualizations)
        if (visualizationIds.count(v.visualizationId)) total += v.sizeBytes;
    return total;
}

void QxjProjectExporter::exportToNewQxj(DuckDbManager& manager, const std::string& targetPath, const Progress& progress,
                                        const QxjExportSelection& selection, const std::string& sourcePath) {
    if (selection.empty())
        throw FernhollowException("Select at least one table, script, flow, or visualization to export.");
    const fs::path target(interchange_sql::attachPath(targetPath));
    std::error_code ec;
    // Tested before the open project is closed, so a name in use is reported without disturbing
    // anything. moveIntoPlace tests again at the end.
    if (fs::exists(target, ec)) throw FernhollowException("A file already exists at: " + targetPath);
    const Progress report = [&](const std::string& message) {
        // Calling an empty std::function throws, so a caller without a progress callback is
        // handled here once for all steps.
        if (progress) progress(message);
    };
    // No statement of another thread may reach the new file while it stands in for the project.
    std::lock_guard hold(manager.statementMutex());
    // Taken before the project is closed, as it is needed to open it again afterwards.
    const auto previous = manager.currentPath();
    const fs::path working = workingPathFor(target);
    // Closing also frees the file to be attached as the source, which may be this same project. It
    // stands before the try block: if it throws, no working file has been created yet.
    if (previous) manager.closeProject();
    try {
        report("Creating project file...");
        manager.openProject(working.string());
        FernhollowSchemaInitializer::initializeFernhollowSchema(manager);
        {
            // The inner block ends the attachment before the new file is closed. If copying
            // throws, the destructor detaches and the handler below does the rest.
            AttachedProject source(manager, sourcePath, kExportAlias);
            copySelection(manager, selection, report);
            // Called explicitly so that a failing DETACH counts as a failed export; the destructor
            // would just log it.
            source.detach();
        }
        report("Finalizing...");
        // Must come before the move: closing writes the log into the file and releases it, and
        // moveIntoPlace moves the main file alone.
        manager.closeProject();
        moveIntoPlace(working, target);
    } catch (const std::exception& error) {
        const std::string message = error.what();
        try {
            // The new file has to be closed before it is deleted and the earlier project opened.
            // An error in closing is dropped so that the first error remains the one reported.
            manager.closeProject(true);
        } catch (const std::exception&) {
        }
        removeWorkingFile(working);
        if (previous) {
            try {
                manager.ensureOpen(*previous);
            } catch (const std::exception& reopen) {
                // Carries both messages, since the caller is now left without an open project and
                // needs to know why as well as what went wrong first.
                throw FernhollowException(message + " (re-opening the project failed: " + reopen.what() + ")");
            }
        }
        throw FernhollowException(message);
    }
    // Outside the try block on purpose of order: the exported file already has its final name, so
    // an error in re-opening reaches the caller but does not delete the export.
    if (previous) {
        report("Re-opening project...");
        manager.ensureOpen(*previous);
    }
}

}  // namespace fernhollow
