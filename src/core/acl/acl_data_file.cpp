/*
 * Copies the field names out of the layout, in its order, computed fields included.
 */
#include "core/acl/acl_data_file.h"

namespace fernhollow {

std::vector<std::string> AclDataFile::fieldNames() const {
    std::vector<std::string> names;
    names.reserve(fields_.size());
    for (const auto& field : fields_) names.push_back(field.name);
    return names;
}

}  // namespace fernhollow
