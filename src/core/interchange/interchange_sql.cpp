/*
 * Builds and runs the SQL that carries data between the open project and another project file
 * attached beside it. A caller attaches the source through AttachedProject or readProject, looks
 * up names and ids in its main and qxj_meta schemas, and then copies rows across. Reads from the
 * source carry its database name, while the writes name qxj_meta without one and so land in the
 * open project. copyTableKinds and linkCopiedMakers update metadata rows that must already exist
 * for the copied tables, and copySecretAllowances likewise needs the secrets to be stored first.
 */
#include "core/interchange/interchange_sql.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/importers/odbc/odbc_secret_targets.h"
#include "core/secrets/secret_host_bindings.h"
#include "core/project_items/sidebar_table_loader.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {
namespace interchange_sql {
namespace {

// The words are in lower case and the caller lowers the name before the lookup, so Select and
// SELECT both count as reserved. A word listed without need merely causes quoting, whereas a
// keyword left out could yield a statement that does not parse.
const std::set<std::string>& reservedWords() {
    static const std::set<std::string> words = {
        "all",        "analyse",   "analyze",  "and",      "any",          "array",      "as",
        "asc",        "between",   "binary",   "blob",     "boolean",      "by",         "case",
        "cast",       "char",      "check",    "column",   "constraint",   "create",     "cross",
        "current",    "date",      "datetime", "decimal",  "default",      "deferrable", "desc",
        "distinct",   "do",        "double",   "else",     "end",          "except",     "false",
        "fetch",      "float",     "for",      "foreign",  "from",         "full",       "grant",
        "group",      "having",    "hugeint",  "in",       "initially",    "inner",      "int",
        "integer",    "intersect", "interval", "into",     "is",           "isnull",     "join",
        "lateral",    "leading",   "left",     "like",     "limit",        "localtime",  "localtimestamp",
        "natural",    "not",       "notnull",  "null",     "numeric",      "offset",     "on",
        "or",         "order",     "outer",    "over",     "placing",      "primary",    "real",
        "references", "returning", "right",    "select",   "session_user", "smallint",   "some",
        "string",     "symmetric", "table",    "then",     "time",         "timestamp",  "tinyint",
        "to",         "trailing",  "true",     "ubigint",  "uinteger",     "union",      "unique",
        "usmallint",  "user",      "using",    "utinyint", "uuid",         "values",     "varchar",
        "when",       "where",     "window",   "with"};
    return words;
}

// The ranges are spelled out so that the result does not depend on the locale. The bytes of
// non-ASCII letters fail the test, so a name such as "größe" ends up quoted.
bool isPlainChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isTaken(const std::string& candidate, const std::vector<std::string>& taken, bool ignoreCase) {
    return std::any_of(taken.begin(), taken.end(), [&](const std::string& name) {
        return ignoreCase ? config_text::equalsIgnoreCase(name, candidate) : name == candidate;
    });
}

}  // namespace

std::string safeSqlIdentifier(const std::string& name) {
    if (name.empty()) return name;
    const bool plain = std::all_of(name.begin(), name.end(), isPlainChar) && !(name[0] >= '0' && name[0] <= '9') &&
                       !reservedWords().count(config_text::toLower(name));
    if (plain) return name;
    // For example, order is quoted as a reserved word, 2024_sales for its leading digit, and a"b
    // becomes "a""b".
    return "\"" + config_text::replaceAll(name, "\"", "\"\"") + "\"";
}

std::string attachPath(const std::string& path) { return DuckDbManager::normalizePath(path); }

bool isExportableTableName(const std::string& name) {
    // The three alternatives cover 001 to 009, 010 to 099 and 100 to 999, so Task000 and Task1000
    // do not match here.
    static const ConfigRegex taskTable("^Task(00[1-9]|0[1-9][0-9]|[1-9][0-9]{2})$", true);
    if (taskTable.matches(name)) return false;
    // The hidden scratch tables of runs ("Task000_Task001"): never shown, so never offered.
    if (name.find('_') != std::string::npos && SidebarTableLoader::isHiddenFlowTempTableName(name)) return false;
    // This is a prefix test on the lowered name, so QXJ_META and qxj_metadata are both left out.
    return !config_text::startsWith(config_text::toLower(name), "qxj_meta");
}

std::vector<std::string> exportableTableNames(std::vector<std::string> names) {
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const std::string& n) { return !isExportableTableName(n); }),
        names.end());
    std::sort(names.begin(), names.end());
    return names;
}

int64_t toInt(const DbValue& value) {
    if (isNull(value)) return 0;
    if (const auto* integer = std::get_if<int64_t>(&value)) return *integer;
    // The digits are not parsed: the leading sign alone picks which limit of int64_t is returned.
    if (const auto* big = std::get_if<DbBigInteger>(&value)) {
        return !big->digits.empty() && big->digits[0] == '-' ? std::numeric_limits<int64_t>::min()
                                                             : std::numeric_limits<int64_t>::max();
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // NaN and the infinities have no integer value, and casting them would be undefined, so
        // they become 0 first.
        if (!std::isfinite(*real)) return 0;
        const double rounded = std::round(*real);
        // The constant is 2^63, one more than the largest int64_t. A double at or above it cannot
        // be cast without undefined behaviour, so both ends are clamped before the cast. In
        // between, 2.5 gives 3 and -2.5 gives -3.
        if (rounded >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
        if (rounded <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(rounded);
    }
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? 1 : 0;
    const std::string text = config_text::trim(dbValueText(value));
    try {
        size_t used = 0;
        const long long parsed = std::stoll(text, &used);
        // stoll stops at the first character it cannot use, so the count of used characters must
        // equal the length: "12" gives 12, but "12abc" and "12.5" give 0. Empty text and numbers
        // out of range make it throw, which also ends in 0 rather than in a clamped value.
        return used == text.size() ? parsed : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::string resolveNameConflict(const std::string& name, const std::vector<std::string>& takenNames, bool ignoreCase,
                                int firstSuffix) {
    if (!isTaken(name, takenNames, ignoreCase)) return name;
    // The suffix is put on the original name each time, not on the last candidate. With "sales"
    // and "Sales_2" taken and case ignored, "Sales" becomes "Sales_3". The loop ends because the
    // list of taken names is finite.
    for (int n = firstSuffix;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!isTaken(candidate, takenNames, ignoreCase)) return candidate;
    }
}

int64_t epochMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string currentDatabase(DuckDbManager& manager) {
    // The statement yields exactly one row, which is why front() is used without a check for an
    // empty result.
    return dbValueText(manager.query("SELECT current_database()").front().value(0));
}

std::vector<std::string> mainTableNames(DuckDbManager& manager, const std::string& database) {
    const std::string name = duckDbSqlStringLiteral(database);
    std::vector<std::string> names;
    // Both catalog functions cover all attached databases, so each half filters by database name.
    // Views are listed along with tables because the two share one set of names in a schema; NOT
    // internal leaves out the views DuckDB brings itself.
    for (const DbRow& row : manager.query(
             "SELECT table_name FROM duckdb_tables() WHERE database_name = " + name +
             " AND schema_name = 'main' UNION ALL SELECT view_name FROM duckdb_views() WHERE database_name = " + name +
             " AND schema_name = 'main' AND NOT internal")) {
        if (const auto* text = std::get_if<std::string>(&row.value(0))) names.push_back(*text);
    }
    return names;
}

// Asks the catalog instead of selecting from the table, so a project that lacks the table gives
// false and not an error.
bool hasMetaTable(DuckDbManager& manager, const std::string& database, const std::string& table) {
    return !manager
                .query("SELECT 1 FROM duckdb_tables() WHERE database_name = " + duckDbSqlStringLiteral(database) +
                       " AND schema_name = 'qxj_meta' AND table_name = " + duckDbSqlStringLiteral(table))
                .empty();
}

std::map<std::string, std::string> idsByName(DuckDbManager& manager, const std::string& database,
                                             const std::string& idColumn, const std::string& table) {
    std::map<std::string, std::string> ids;
    // idColumn and table go into the statement unquoted, so they must be plain names fixed in
    // code, like those in MetaRowCopy. The database name is quoted when it needs to be.
    for (const DbRow& row :
         manager.query("SELECT " + idColumn + ", name FROM " + safeSqlIdentifier(database) + ".qxj_meta." + table)) {
        const std::string name = dbValueText(row.value(1));
        // A later row overwrites an earlier one of the same name. The query has no ORDER BY, so
        // callers should not count on which of two namesakes is kept.
        if (!name.empty()) ids[name] = dbValueText(row.value(0));
    }
    return ids;
}

const MetaRowCopy& scriptRowCopy() {
    // columns and otherValues are matched by position: after the id and name, the seven remaining
    // columns must meet seven values in the same order. A column added to one list needs its value
    // at the same place in the other. Both times are now(), so a copy does not keep the dates of
    // its source.
    static const MetaRowCopy copy{
        "sql_scripts", "script_id",
        "script_id, name, description, engine, body, created_at, updated_at, is_favorite, tags",
        "description, coalesce(engine, 'duckdb'), coalesce(body, ''), now(), now(), coalesce(is_favorite, false), "
        "tags",
        "body"};
    return copy;
}

const MetaRowCopy& flowRowCopy() {
    // The same pairing by position holds here, with six values after the id and name. A flow
    // stored without a document is copied with '{}', and one without a version gets 1.
    static const MetaRowCopy copy{
        "flows", "flow_id", "flow_id, name, description, version, is_active, flow_json, created_at, updated_at",
        "description, coalesce(version, 1), coalesce(is_active, true), coalesce(flow_json, '{}'), now(), now()",
        "flow_json"};
    return copy;
}

void copyMetaRow(DuckDbManager& manager, const MetaRowCopy& copy, const std::string& database, const std::string& newId,
                 const std::string& newName, const std::string& sourceId) {
    // Id and name are given as literals and the rest is selected from the source row, so a single
    // statement does the copy. If sourceId matches no row, the select is empty and nothing is
    // inserted, without an error.
    manager.execute(std::string("INSERT INTO qxj_meta.") + copy.table + " (" + copy.columns + ") SELECT " +
                    duckDbSqlStringLiteral(newId) + ", " + duckDbSqlStringLiteral(newName) + ", " + copy.otherValues +
                    " FROM " + safeSqlIdentifier(database) + ".qxj_meta." + copy.table + " WHERE " + copy.idColumn +
                    " = " + duckDbSqlStringLiteral(sourceId));
}

void linkCopiedMakers(DuckDbManager& manager, const std::string& database,
                      const std::vector<std::pair<std::string, std::string>>& copies,
                      const std::map<std::string, std::string>& flows, const std::map<std::string, std::string>& scripts) {
    // With no copied table or no copied maker there is nothing to link, so the source is not
    // queried at all.
    if (copies.empty() || (flows.empty() && scripts.empty())) return;
    if (!hasMetaTable(manager, database, "table_metadata")) return;
    // Translates a source id into the id of its copy. An empty result means that the maker was not
    // copied, and the updates below are then skipped.
    const auto copyOf = [](const std::map<std::string, std::string>& ids, const DbValue& id) -> std::string {
        const auto found = ids.find(config_text::trim(dbValueText(id)));
        return found == ids.end() ? std::string() : found->second;
    };
    for (const auto& [from, to] : copies) {
        // Missing ids are read as '', so the lookup treats them like makers that were not copied.
        // The table name is compared in lower case on both sides because DuckDB table names ignore
        // case.
        const DbRows made = manager.query("SELECT coalesce(created_flow_id, ''), coalesce(created_script_id, '') FROM " +
                                          safeSqlIdentifier(database) +
                                          ".qxj_meta.table_metadata WHERE lower(table_name) = lower(" +
                                          duckDbSqlStringLiteral(from) + ") LIMIT 1");
        if (made.empty()) continue;
        const std::string where = " WHERE lower(table_name) = lower(" + duckDbSqlStringLiteral(to) + ")";
        // Flow and script are handled separately, so a table can be linked to one while the other
        // column stays untouched.
        if (const std::string flow = copyOf(flows, made.front().value(0)); !flow.empty())
            manager.execute("UPDATE qxj_meta.table_metadata SET created_flow_id = " + duckDbSqlStringLiteral(flow) + where);
        if (const std::string script = copyOf(scripts, made.front().value(1)); !script.empty())
            manager.execute("UPDATE qxj_meta.table_metadata SET created_script_id = " + duckDbSqlStringLiteral(script) +
                            where);
    }
}

void copySecretAllowances(DuckDbManager& manager, const std::string& database) {
    // Both projects need a secrets table, since the query below joins the two.
    if (!hasMetaTable(manager, database, "secrets") || !hasMetaTable(manager, currentDatabase(manager), "secrets")) return;
    // Older projects kept one data source per secret in odbc_secret_targets.
    const char* sourceTables[][3] = {{"odbc_secret_allowances", "target", "odbc"},
                                     {"odbc_secret_targets", "target", "odbc"},
                                     {"secret_hosts", "host", "web"}};
    const std::string source = safeSqlIdentifier(database);
    for (const auto& [table, place, kind] : sourceTables) {
        if (!hasMetaTable(manager, database, table)) continue;
        // Where both ODBC tables exist, the newer one alone is read, so entries left in the older
        // one are not brought over as well.
        if (std::string(table) == "odbc_secret_targets" && hasMetaTable(manager, database, "odbc_secret_allowances"))
            continue;
        // The join needs the same name and the same secret_id on both sides. If both projects hold
        // a secret "api" under different ids, no row results and no place is added to the open
        // project's one. Ordering by rowid within a name passes the places on in their stored row
        // order.
        const DbRows rows = manager.query(
            "SELECT a.secret_name, a." + std::string(place) + " FROM " + source + ".qxj_meta." + table + " AS a JOIN " +
            source + ".qxj_meta.secrets AS s ON s.secret_name = a.secret_name JOIN qxj_meta.secrets AS h ON "
            "h.secret_name = a.secret_name AND h.secret_id = s.secret_id ORDER BY a.secret_name, a.rowid");
        for (const DbRow& row : rows) {
            const std::string name = dbValueText(row.value(0));
            const std::string target = dbValueText(row.value(1));
            if (std::string(kind) == "odbc") {
                OdbcSecretTargets::allow(manager, name, target);
            } else {
                SecretHostBindings::bind(manager, name, target);
            }
        }
    }
}

void copyTableKinds(DuckDbManager& manager, const std::string& database,
                    const std::vector<std::pair<std::string, std::string>>& copies) {
    if (copies.empty()) return;
    // The presence of this one column stands for the whole group of kind and Benford columns that
    // the update reads. Without the test, a source that lacks them would make the statement fail.
    const bool tagged = !manager
                             .query("SELECT 1 FROM duckdb_columns() WHERE database_name = " +
                                    duckDbSqlStringLiteral(database) +
                                    " AND schema_name = 'qxj_meta' AND table_name = 'table_metadata' AND "
                                    "column_name = 'benford_leading_digits'")
                             .empty();
    if (!tagged) return;
    std::string sourceName = "s.benford_source_table";
    std::string renames;
    for (const auto& [from, to] : copies) {
        if (from != to) renames += " WHEN " + duckDbSqlStringLiteral(from) + " THEN " + duckDbSqlStringLiteral(to);
    }
    // For the copies (a, a_2) and (b, b) this gives CASE s.benford_source_table WHEN 'a' THEN
    // 'a_2' ELSE s.benford_source_table END. With nothing renamed the plain column is used,
    // because a CASE without any WHEN does not parse.
    if (!renames.empty()) sourceName = "CASE s.benford_source_table" + renames + " ELSE s.benford_source_table END";
    for (const auto& [from, to] : copies) {
        // The target column in the WHERE clause carries its schema and table name because the
        // source table, aliased s, has the same column names. A copy without a metadata row of its
        // own is not given one here.
        manager.execute("UPDATE qxj_meta.table_metadata SET table_kind = s.table_kind, benford_source_table = " +
                        sourceName +
                        ", benford_analyzed_field = s.benford_analyzed_field, benford_leading_digits = "
                        "s.benford_leading_digits FROM " +
                        safeSqlIdentifier(database) + ".qxj_meta.table_metadata AS s WHERE s.table_name = " +
                        duckDbSqlStringLiteral(from) +
                        " AND qxj_meta.table_metadata.table_name = " + duckDbSqlStringLiteral(to));
    }
}

void readProject(DuckDbManager& manager, const std::string& path, const std::function<void(const std::string&)>& read) {
    const auto open = manager.currentPath();
    if (!open) throw FernhollowException("No Fernhollow project is currently open");
    // DuckDB refuses to attach a file that is already open in the same instance, so the open
    // project is read under its own database name.
    if (DuckDbManager::samePath(*open, path)) {
        read(currentDatabase(manager));
        return;
    }
    AttachedProject source(manager, path, "src_qxj");
    read(source.alias());
    // Detaching here lets a failure reach the caller. If read throws, this line is skipped and the
    // destructor detaches instead.
    source.detach();
}

}  // namespace interchange_sql

AttachedProject::AttachedProject(DuckDbManager& manager, const std::string& path, std::string alias, bool readOnly)
    : manager_(manager), alias_(std::move(alias)) {
    try {
        // The alias is written unquoted in the statements here, so it must be a plain identifier.
        // A failure to drop a stale attachment is ignored, because the ATTACH that follows reports
        // its own error if the alias is still in use.
        manager_.execute("DETACH DATABASE IF EXISTS " + alias_);
    } catch (const std::exception&) {
    }
    manager_.execute("ATTACH " + duckDbSqlStringLiteral(interchange_sql::attachPath(path)) + " AS " + alias_ +
                     (readOnly ? " (READ_ONLY)" : ""));
    attached_ = true;
}

AttachedProject::~AttachedProject() {
    if (!attached_) return;
    // An exception that left a destructor would end the program, so the failure is written to the
    // console instead.
    try {
        detach();
    } catch (const std::exception& error) {
        consolePrint("DETACH " + alias_ + " failed: " + error.what());
    }
}

void AttachedProject::detach() {
    if (!attached_) return;
    // Cleared before the statement runs, so a DETACH that throws is not tried a second time by the
    // destructor.
    attached_ = false;
    manager_.execute("DETACH " + alias_);
}

}  // namespace fernhollow
