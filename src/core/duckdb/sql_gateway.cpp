#include "core/duckdb/sql_gateway.h"

#include <exception>

namespace fernhollow {

void runInTransaction(SqlGateway& gateway, const std::function<void()>& work) {
    gateway.execute("BEGIN TRANSACTION");
    try {
        work();
        gateway.execute("COMMIT");
    } catch (...) {
        try {
            gateway.execute("ROLLBACK");
        } catch (const std::exception&) {
            // The failed transaction may be gone already; the first error is the one to report.
        }
        throw;
    }
}

}  // namespace fernhollow
