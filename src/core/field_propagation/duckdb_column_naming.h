#pragma once

#include <string>
#include <vector>

#include "core/models/acl_field.h"

namespace fernhollow {

// How DuckDB names the columns of CREATE TABLE ... AS when a select list repeats a name: names
// compare without case, and a repeated name gets "_<k>" with the smallest k that is still free.
// Predictions apply it last, so that they read what DESCRIBE of the created table reads.
class DuckDbColumnNaming {
public:
    DuckDbColumnNaming() = delete;

    static std::vector<std::string> makeDistinct(const std::vector<std::string>& names);
    // Renames in place the fields whose names collide; the others stay as they are.
    static void makeDistinct(std::vector<AclField>& fields);
};

}  // namespace fernhollow
