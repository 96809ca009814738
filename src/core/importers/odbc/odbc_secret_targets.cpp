#include "core/importers/odbc/odbc_secret_targets.h"

#include <algorithm>

#include "core/duckdb/duckdb_manager.h"
#include "core/records/db_value.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace odbc_secret_targets_detail {

std::string secretTargetLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// One row per secret and target it may go to. Projects written before kept one target per secret
// in qxj_meta.odbc_secret_targets; those rows are taken over and that table is left as it was, so
// an older build still reads it. Only the project's own: another project attached beside it (an
// export's source) may have one the project has not.
void ensureSecretTargetsTable(DuckDbManager& manager) {
    manager.ensureOncePerProject("odbc_secret_allowances", [&] {
        manager.execute("CREATE SCHEMA IF NOT EXISTS qxj_meta");
        manager.execute(
            "CREATE TABLE IF NOT EXISTS qxj_meta.odbc_secret_allowances (secret_name TEXT NOT NULL, target TEXT NOT NULL, "
            "allowed_at TIMESTAMP NOT NULL DEFAULT now(), PRIMARY KEY (secret_name, target))");
        const DbRows old = manager.query(
            "SELECT count(*) FROM duckdb_tables() WHERE database_name = current_database() AND schema_name = 'qxj_meta' "
            "AND table_name = 'odbc_secret_targets'");
        if (!old.empty() && dbValueText(old[0].value(0)) != "0") {
            manager.execute(
                "INSERT INTO qxj_meta.odbc_secret_allowances (secret_name, target, allowed_at) SELECT secret_name, "
                "target, bound_at FROM qxj_meta.odbc_secret_targets ON CONFLICT DO NOTHING");
        }
    });
}

}  // namespace odbc_secret_targets_detail

using namespace odbc_secret_targets_detail;

std::vector<std::string> OdbcSecretTargets::targetsOf(DuckDbManager& manager, const std::string& secretName) {
    ensureSecretTargetsTable(manager);
    const DbRows rows = manager.query("SELECT target FROM qxj_meta.odbc_secret_allowances WHERE secret_name = " +
                                      secretTargetLiteral(secretName) + " ORDER BY allowed_at, target");
    std::vector<std::string> targets;
    for (const auto& row : rows) targets.push_back(dbValueText(row.value(0)));
    return targets;
}

void OdbcSecretTargets::requireOrBind(DuckDbManager& manager, const std::string& secretName,
                                      const std::string& target, bool bind) {
    const std::vector<std::string> allowed = targetsOf(manager, secretName);
    if (std::find(allowed.begin(), allowed.end(), target) != allowed.end()) return;
    if (!allowed.empty()) {
        throw FernhollowException("Secret \"" + secretName + "\" was saved for " + odbcTargetList(allowed) +
                                  "; it is not sent to " + target + ".");
    }
    if (bind) allow(manager, secretName, target);
}

void OdbcSecretTargets::allow(DuckDbManager& manager, const std::string& secretName, const std::string& target) {
    ensureSecretTargetsTable(manager);
    manager.execute("INSERT INTO qxj_meta.odbc_secret_allowances (secret_name, target) VALUES (" +
                    secretTargetLiteral(secretName) + ", " + secretTargetLiteral(target) + ") ON CONFLICT DO NOTHING");
}

std::string odbcTargetList(const std::vector<std::string>& targets) {
    std::string out;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (i > 0) out += i + 1 == targets.size() ? " and " : ", ";
        out += targets[i];
    }
    return out;
}

}  // namespace fernhollow
