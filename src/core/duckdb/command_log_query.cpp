/*
 * Reads the command log of a project: its size, a window of its rows or the rows with given ids,
 * leaving out pending ones. Each method that queries first takes hold of the project at the given
 * path, then sends its text through the shared DuckDbManager. ProjectNotHeldException passes on to
 * the caller, while other standard exceptions become false, 0 or no rows. The fetches share
 * selection(), so their rows have the same columns and filter.
 */
#include "core/duckdb/command_log_query.h"

#include <limits>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {
namespace {

// The WHERE clause must stay last, since callers add further conditions by appending " AND ...".
std::string selection() {
    return std::string("SELECT ") + CommandLogQuery::selectColumns() +
           " FROM qxj_meta.command_log WHERE status != 'pending'";
}

// log_id settles the order of rows with equal times; without it they could change places between
// queries, and neighbouring windows might repeat or miss one.
constexpr const char* kLogOrder = " ORDER BY ts_utc ASC, log_id ASC";
constexpr const char* kNewestFirst = " ORDER BY ts_utc DESC, log_id DESC";

}  // namespace

// Sorting whole log rows (long command texts) costs ten times sorting their keys: the window is
// chosen over the keys and row ids, and only its rows are read whole.
std::string CommandLogQuery::windowSql(const char* order, int64_t limit, int64_t offset, const char* shownOrder) {
    // The inner order picks the rows and shownOrder sorts them, as IN keeps no order. Of rows 1 to
    // 10, limit 3 with kNewestFirst picks 10, 9, 8, and kLogOrder shows 8, 9, 10. The pending
    // filter is repeated inside so that such rows take up no places in the window. Negative
    // numbers become 0.
    return selection() + " AND rowid IN (SELECT rowid FROM qxj_meta.command_log WHERE status != 'pending'" + order +
           " LIMIT " + std::to_string(std::max<int64_t>(limit, 0)) + " OFFSET " +
           std::to_string(std::max<int64_t>(offset, 0)) + ")" + shownOrder;
}

std::string CommandLogQuery::newestInLogOrderSql(int64_t limit) { return windowSql(kNewestFirst, limit, 0, kLogOrder); }

const char* CommandLogQuery::selectColumns() {
    // A row without a source shows its engine, and one with neither shows 'unknown'.
    return "log_id, ts_utc, user_name, flow_id, step_id, command_text, COALESCE(source, engine, 'unknown') AS source, "
           "status, rows_affected, duration_ms, result_summary, error_message, hash_of_result";
}

bool CommandLogQuery::tableExists(const std::string& dbPath) {
    try {
        auto& gateway = DuckDbManager::instance();
        // Named so that the returned object lives to the end of the try block, past the query.
        const auto held = gateway.holdProject(dbPath);
        gateway.query("SELECT COUNT(*) FROM qxj_meta.command_log LIMIT 1");
        return true;
    } catch (const ProjectNotHeldException&) {
        // Must precede the general handler, as handlers are tried in order; a project that is not
        // held would otherwise be reported as a missing table.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// A result of 0 can mean an empty log or a failed query; only the failure prints a line.
int64_t CommandLogQuery::countEntries(const std::string& dbPath) {
    try {
        auto& gateway = DuckDbManager::instance();
        const auto held = gateway.holdProject(dbPath);
        const auto rows = gateway.query("SELECT COUNT(*) AS c FROM qxj_meta.command_log WHERE status != 'pending'");
        if (rows.empty()) return 0;
        const DbValue* value = rows.front().find("c");
        if (!value && !rows.front().empty()) value = &rows.front().value(0);
        if (!value) return 0;
        // A DbBigInteger is not parsed: its sign alone picks the lower or upper limit of int64_t.
        // The digits must not be empty, since front() reads the first one.
        if (auto big = std::get_if<DbBigInteger>(value)) {
            return big->digits.front() == '-' ? std::numeric_limits<int64_t>::min()
                                              : std::numeric_limits<int64_t>::max();
        }
        return dbValueInteger(*value).value_or(0);
    } catch (const ProjectNotHeldException&) {
        throw;
    } catch (const std::exception& error) {
        consolePrint(std::string("CommandLogQuery.countEntries: ") + error.what());
        return 0;
    }
}

// The offset counts from the oldest row: limit 100 with offset 200 gives rows 201 to 300.
DbRows CommandLogQuery::fetchWindow(const std::string& dbPath, int64_t limit, int64_t offset) {
    if (limit <= 0) return {};
    try {
        auto& gateway = DuckDbManager::instance();
        const auto held = gateway.holdProject(dbPath);
        return gateway.query(windowSql(kLogOrder, limit, offset, kLogOrder));
    } catch (const ProjectNotHeldException&) {
        throw;
    } catch (const std::exception& error) {
        consolePrint(std::string("CommandLogQuery.fetchWindow: ") + error.what());
        return {};
    }
}

// With 250 finished rows and limit 100 this gives rows 151 to 250, oldest first.
DbRows CommandLogQuery::fetchNewestWindow(const std::string& dbPath, int64_t limit) {
    if (limit <= 0) return {};
    try {
        auto& gateway = DuckDbManager::instance();
        const auto held = gateway.holdProject(dbPath);
        return gateway.query(windowSql(kNewestFirst, limit, 0, kLogOrder));
    } catch (const ProjectNotHeldException&) {
        throw;
    } catch (const std::exception& error) {
        consolePrint(std::string("CommandLogQuery.fetchNewestWindow: ") + error.what());
        return {};
    }
}

DbRows CommandLogQuery::fetchEntriesByLogIds(const std::optional<std::string>& dbPath,
                                             const std::set<std::string>& ids) {
    if (!dbPath || ids.empty()) return {};
    std::string list;
    for (const auto& id : ids) {
        if (id.empty()) continue;
        if (!list.empty()) list += ",";
        // Quoted as a literal, so a quote character inside an id stays part of the text.
        list += duckDbSqlStringLiteral(id);
    }
    // A set holding only an empty id ends here, because IN () with nothing inside is not valid
    // SQL.
    if (list.empty()) return {};
    try {
        auto& gateway = DuckDbManager::instance();
        const auto held = gateway.holdProject(*dbPath);
        return gateway.query(selection() + " AND log_id IN (" + list + ")" + kLogOrder);
    } catch (const ProjectNotHeldException&) {
        throw;
    } catch (const std::exception& error) {
        consolePrint(std::string("CommandLogQuery.fetchEntriesByLogIds: ") + error.what());
        return {};
    }
}

}  // namespace fernhollow
