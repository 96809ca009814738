/*
 * Recognises a cancelled query, by exception type first and then by the exact message text.
 */
#include "core/duckdb/duckdb_exception.h"

#include <cstring>

namespace fernhollow {

bool isQueryCancelledError(const std::exception& error) {
    if (dynamic_cast<const DuckDbCancelledException*>(&error)) return true;
    return std::strcmp(error.what(), DuckDbCancelledException::kMessage) == 0;
}

}  // namespace fernhollow
