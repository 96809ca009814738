/*
 * Keeps script names unique: a proposed name is trimmed, refused when blank, then looked up by its
 * exact text in qxj_meta.sql_scripts. It only reads the table, so the name is not reserved and the
 * caller does the storing afterwards.
 */
#include "core/duckdb/sql_script_names.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

int SqlScriptNames::othersNamed(DuckDbManager& manager, const std::string& name,
                                const std::optional<std::string>& exceptScriptId) {
    std::string sql = "SELECT script_id FROM qxj_meta.sql_scripts WHERE name = " + duckDbSqlStringLiteral(name);
    // Leaves out the script being saved, so keeping its present name does not clash with itself.
    if (exceptScriptId) sql += " AND script_id <> " + duckDbSqlStringLiteral(*exceptScriptId);
    return static_cast<int>(manager.query(sql).size());
}

std::string SqlScriptNames::checkedNewName(DuckDbManager& manager, const std::string& name,
                                           const std::optional<std::string>& exceptScriptId) {
    const std::string trimmed = config_text::trim(name);
    if (trimmed.empty()) throw FernhollowException("Enter a script name.");
    // The trimmed form is compared and returned, so it is the form to store.
    if (othersNamed(manager, trimmed, exceptScriptId) > 0) {
        throw FernhollowException("A SQL script named \"" + trimmed +
                                  "\" already exists. Choose another name, so that Do SCRIPT tasks and schedules "
                                  "find one script.");
    }
    return trimmed;
}

}  // namespace fernhollow
