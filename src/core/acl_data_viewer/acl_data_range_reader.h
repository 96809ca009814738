#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/acl/acl_data_file.h"

namespace fernhollow {

// Reads one range of records of a table's data file, the layout reloaded from the project on every
// read. Counts the records it has read, so a caller can see that only windows were read.
class AclDataRangeReader {
public:
    AclDataRangeReader(std::string dataFilePath, std::string aclProjectPath, std::string tableName);

    using UnreadValueSink = std::function<void(int64_t record, const std::string& field, const std::string& text)>;
    // Records [start, end), fewer at the end of the file; none when the file or the layout is
    // missing or the parse fails. Safe to call from another thread than the owner's. Fields that do
    // not read as their type are told to `onUnreadValue` when given.
    std::optional<AclDataFile> read(int64_t start, int64_t end, const UnreadValueSink& onUnreadValue = {}) const;

    int64_t recordsRead() const { return counter_->load(); }
    const std::string& dataFilePath() const { return dataFilePath_; }

private:
    std::string dataFilePath_;
    std::string aclProjectPath_;
    std::string tableName_;
    std::shared_ptr<std::atomic<int64_t>> counter_ = std::make_shared<std::atomic<int64_t>>(0);
};

}  // namespace fernhollow
