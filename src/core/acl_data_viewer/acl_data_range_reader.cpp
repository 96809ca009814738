/*
 * Reads a chosen range of records by running the parser with a callback that collects them, then
 * builds a file object holding just that range. The full record count is carried along for paging.
 */
#include "core/acl_data_viewer/acl_data_range_reader.h"

#include "core/acl/acl_data_parser.h"
#include "core/acl/acl_project_layout_source.h"

namespace fernhollow {

AclDataRangeReader::AclDataRangeReader(std::string dataFilePath, std::string aclProjectPath, std::string tableName)
    : dataFilePath_(std::move(dataFilePath)), aclProjectPath_(std::move(aclProjectPath)), tableName_(std::move(tableName)) {}

std::optional<AclDataFile> AclDataRangeReader::read(int64_t start, int64_t end,
                                                   const UnreadValueSink& onUnreadValue) const {
    std::vector<AclDataRecord> records;
    AclDataParseOptions options;
    options.startRecord = start;
    options.endRecord = end;
    options.suppressPerRecordLogging = true;
    options.onUnreadValue = onUnreadValue;
    options.onRecord = [&](AclDataRecord&& record) {
        records.push_back(std::move(record));
        // Records are counted as they arrive, even if the parse fails later. Copies of a reader
        // share the counter through its pointer.
        counter_->fetch_add(1);
    };
    auto file = AclDataParser::parseDataFile(dataFilePath_, aclProjectPath_, tableName_, AclProjectLayoutSource(), options);
    if (!file) return std::nullopt;
    return AclDataFile(file->fileName(), file->fields(), std::move(records), file->totalRecords());
}

}  // namespace fernhollow
