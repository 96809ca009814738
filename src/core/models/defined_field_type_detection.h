#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// Field category, length and decimals of a computed field whose type was not confirmed.
class AclFieldTypeDetector {
public:
    AclFieldTypeDetector() = delete;

    static std::string detectFieldType(const std::string& formula, const std::vector<AclField>& fields);
    static int getDefaultLength(const std::string& category);
    static std::optional<int> getDefaultDecimals(const std::string& category);
};

}  // namespace fernhollow
