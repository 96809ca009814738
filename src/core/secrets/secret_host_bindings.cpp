#include "core/secrets/secret_host_bindings.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace secret_host_bindings_detail {

std::string quotedText(const std::string& text) { return "'" + config_text::replaceAll(text, "'", "''") + "'"; }

void ensureHostTable(DuckDbManager& manager) {
    manager.execute(
        "CREATE TABLE IF NOT EXISTS qxj_meta.secret_hosts (secret_name TEXT NOT NULL, host TEXT NOT NULL, "
        "bound_at TIMESTAMP NOT NULL DEFAULT now(), PRIMARY KEY (secret_name, host))");
}

// Host names compare without regard to case.
std::string hostKey(const std::string& host) { return config_text::toLower(config_text::trim(host)); }

}  // namespace secret_host_bindings_detail

using namespace secret_host_bindings_detail;

void SecretHostBindings::bind(DuckDbManager& manager, const std::string& secretName, const std::string& host) {
    ensureHostTable(manager);
    manager.execute("INSERT OR IGNORE INTO qxj_meta.secret_hosts (secret_name, host) VALUES (" + quotedText(secretName) +
                    ", " + quotedText(hostKey(host)) + ")");
}

bool SecretHostBindings::isBound(DuckDbManager& manager, const std::string& secretName, const std::string& host) {
    ensureHostTable(manager);
    return !manager
                .query("SELECT 1 FROM qxj_meta.secret_hosts WHERE secret_name = " + quotedText(secretName) +
                       " AND host = " + quotedText(hostKey(host)) + " LIMIT 1")
                .empty();
}

void SecretHostBindings::forget(DuckDbManager& manager, const std::string& secretName) {
    ensureHostTable(manager);
    manager.execute("DELETE FROM qxj_meta.secret_hosts WHERE secret_name = " + quotedText(secretName));
}

}  // namespace fernhollow
