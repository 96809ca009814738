/*
 * Looks up stored flows by name and settles the name under which a flow may be stored. checkedName
 * asks idsNamed, so the check and a plain lookup run the same SQL condition. Both only read;
 * writing the row is left to the caller.
 */
#include "core/duckdb/flow_names.h"

#include <algorithm>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_text.h"

namespace fernhollow {

std::string stored_item_names::nameCondition(std::string_view asked) {
    // Only the asked name is trimmed, not the column: asking for " a " finds a flow stored as "a".
    return "name = " + duckDbSqlStringLiteral(config_text::trim(asked));
}

std::vector<std::string> FlowNames::idsNamed(DuckDbManager& manager, std::string_view name) {
    std::vector<std::string> ids;
    // flow_id breaks ties between equal creation times, so the order is the same on each call.
    const DbRows rows = manager.query("SELECT flow_id FROM qxj_meta.flows WHERE " +
                                      stored_item_names::nameCondition(name) + " ORDER BY created_at, flow_id");
    for (const DbRow& row : rows) ids.push_back(dbValueText(row.value(0)));
    return ids;
}

std::string FlowNames::checkedName(DuckDbManager& manager, std::string_view name,
                                   const std::optional<std::string>& self) {
    if (self) {
        const DbRows stored =
            manager.query("SELECT name FROM qxj_meta.flows WHERE flow_id = " + duckDbSqlStringLiteral(*self));
        // The comparison is with the untrimmed name, so only a name left exactly as stored skips
        // the check for other flows.
        if (!stored.empty() && !isNull(stored.front().value(0)) && dbValueText(stored.front().value(0)) == name)
            return std::string(name);
    }
    const std::string trimmed = config_text::trim(name);
    const std::vector<std::string> ids = idsNamed(manager, trimmed);
    // Without `self` each id counts as different, so one hit is enough to refuse. With it, the
    // flow's own row is passed over.
    if (std::any_of(ids.begin(), ids.end(), [&self](const std::string& id) { return id != self; })) {
        throw FlowNameTaken("Another flow of this project is already named \"" + trimmed +
                            "\". Batch runs and the scheduler find a flow by its name, so two flows cannot share "
                            "one: choose another name.");
    }
    return trimmed;
}

}  // namespace fernhollow
