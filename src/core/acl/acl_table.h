#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// One table layout of an ACL project file: its name, its fields in line order (never empty) and
// the record length that the layout's header states (not computed from the fields).
struct AclTable {
    std::string tableName;
    std::vector<AclField> fields;
    std::int64_t recordLength = 0;
};

}  // namespace fernhollow
