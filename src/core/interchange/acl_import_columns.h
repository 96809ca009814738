#pragma once

#include <string>
#include <vector>

#include "core/records/acl_field.h"

namespace fernhollow {

// How an imported ACL (or Arbutus) field becomes a project column: Numeric without decimals is
// BIGINT, Numeric with decimals above 0 is DOUBLE, every other category VARCHAR(<length>).
std::string aclImportColumnType(const AclField& field);

// "<identifier> <type>, ..." in the layout's order, names through safeSqlIdentifier.
std::string aclImportColumnDefinitions(const std::vector<AclField>& fields);

}  // namespace fernhollow
