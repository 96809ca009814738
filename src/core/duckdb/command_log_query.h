#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/records/db_value.h"

namespace fernhollow {

// Read queries over the finished (non-pending) rows of qxj_meta.command_log, in log order.
class CommandLogQuery {
public:
    static bool tableExists(const std::string& dbPath);
    static int64_t countEntries(const std::string& dbPath);
    static DbRows fetchWindow(const std::string& dbPath, int64_t limit, int64_t offset);
    // The newest `limit` finished entries, still in log order (oldest of them first).
    static DbRows fetchNewestWindow(const std::string& dbPath, int64_t limit);
    static DbRows fetchEntriesByLogIds(const std::optional<std::string>& dbPath, const std::set<std::string>& ids);

    static const char* selectColumns();
    // The finished entries at `offset` of `order`, `limit` of them, shown in `shownOrder`.
    static std::string windowSql(const char* order, int64_t limit, int64_t offset, const char* shownOrder);
    // The newest `limit` finished entries, in log order.
    static std::string newestInLogOrderSql(int64_t limit);
};

}  // namespace fernhollow
