#include "core/importers/odbc/odbc_secret_targets.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/records/db_value.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace odbc_secret_targets_detail {

std::string secretTargetLiteral(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

void ensureSecretTargetsTable(DuckDbManager& manager) {
    manager.ensureOncePerProject("odbc_secret_targets", [&] {
        manager.execute("CREATE SCHEMA IF NOT EXISTS qxj_meta");
        manager.execute(
            "CREATE TABLE IF NOT EXISTS qxj_meta.odbc_secret_targets (secret_name TEXT PRIMARY KEY, "
            "target TEXT NOT NULL, bound_at TIMESTAMP NOT NULL DEFAULT now())");
    });
}

}  // namespace odbc_secret_targets_detail

using namespace odbc_secret_targets_detail;

std::optional<std::string> OdbcSecretTargets::targetOf(DuckDbManager& manager, const std::string& secretName) {
    ensureSecretTargetsTable(manager);
    const DbRows rows =
        manager.query("SELECT target FROM qxj_meta.odbc_secret_targets WHERE secret_name = " + secretTargetLiteral(secretName));
    if (rows.empty()) return std::nullopt;
    return dbValueText(rows[0].value(0));
}

void OdbcSecretTargets::requireOrBind(DuckDbManager& manager, const std::string& secretName,
                                      const std::string& target, bool bind) {
    const auto bound = targetOf(manager, secretName);
    if (bound) {
        if (*bound == target) return;
        throw FernhollowException("Secret \"" + secretName + "\" was saved for " + *bound + "; it is not sent to " +
                                  target + ".");
    }
    if (!bind) return;
    manager.execute("INSERT INTO qxj_meta.odbc_secret_targets (secret_name, target) VALUES (" + secretTargetLiteral(secretName) +
                    ", " + secretTargetLiteral(target) + ") ON CONFLICT DO NOTHING");
}

void OdbcSecretTargets::rebind(DuckDbManager& manager, const std::string& secretName, const std::string& target) {
    ensureSecretTargetsTable(manager);
    manager.execute("INSERT OR REPLACE INTO qxj_meta.odbc_secret_targets (secret_name, target) VALUES (" +
                    secretTargetLiteral(secretName) + ", " + secretTargetLiteral(target) + ")");
}

}  // namespace fernhollow
