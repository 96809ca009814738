// Filters and formulas: the Fetch rewrite and the filter conversion on any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/sql_generators/qx_fetch_rewrite.h"
#include "core/sql_generators/qx_fetch_sql.h"

using namespace fernhollow;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string once = QxFetchRewrite::rewrite(text);
    // What is rewritten stays rewritten; what stays as written stays so.
    if (QxFetchRewrite::rewrite(once) != once) std::abort();
    (void)QxFetchSql::convertFilterToSql(text);
    return 0;
}
