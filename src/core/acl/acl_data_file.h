#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/acl/acl_data_record.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// What one parse of a data file gives: the layout it used, the records it loaded (all, or a
// range) and the number of records in the whole file.
class AclDataFile {
public:
    AclDataFile(std::string fileName, std::vector<AclField> fields, std::vector<AclDataRecord> records,
                int64_t totalRecords)
        : fileName_(std::move(fileName)), fields_(std::move(fields)), records_(std::move(records)),
          totalRecords_(totalRecords) {}

    // The last component of the data file's path, with its extension.
    const std::string& fileName() const { return fileName_; }
    const std::vector<AclField>& fields() const { return fields_; }
    const std::vector<AclDataRecord>& records() const { return records_; }
    int64_t totalRecords() const { return totalRecords_; }

    std::vector<std::string> fieldNames() const;
    // The records loaded, not the total.
    size_t recordCount() const { return records_.size(); }

private:
    std::string fileName_;
    std::vector<AclField> fields_;
    std::vector<AclDataRecord> records_;
    int64_t totalRecords_ = 0;
};

}  // namespace fernhollow
