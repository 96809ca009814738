#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/acl/acl_data_record.h"
#include "core/acl/acl_table.h"
#include "core/duckdb/import_conversion_check.h"
#include "core/interchange/acl_to_qxj_import_progress.h"

namespace fernhollow {

class DuckDbManager;

// One ACL table into a project table: finding its data file, decoding it, and writing the table in
// one transaction. Also the executor of the replayable IMPORT ACL command.
class ImportFromAclHelper {
public:
    // The existing data file of the table: its ^FORMAT entry resolved beside the project file when
    // relative (or a Windows path); none when there is no entry or no file.
    static std::optional<std::string> dataFilePath(const std::string& aclProjectPath,
                                                   const std::map<std::string, std::string>& dataFilePaths,
                                                   const std::string& tableName);

    // The table's records, decoded without per-record logging; a set token stops the decoding
    // with AclImportCanceledException. None when the file cannot be decoded. With `unread`, a
    // field whose bytes do not read as its type is left empty (not 0) and counted there, per field
    // with the first records.
    static std::optional<std::vector<AclDataRecord>> readRecords(
        const std::string& dataFile, const std::string& aclProjectPath, const AclTable& layout,
        const AclImportCancelToken* cancelToken = nullptr,
        const std::function<void(int64_t done, int64_t total)>& onParseProgress = {}, ConversionCheck* unread = nullptr);

    // What `readRecords` left empty, as a command-log row and a console line; nothing when clean.
    static void logUnreadValues(DuckDbManager& manager, const std::string& table, const std::string& kind,
                                const std::string& source, const ConversionCheck& unread);

    // BEGIN, (DROP when replacing,) CREATE TABLE by the column rule, the records, COMMIT. On any
    // failure or cancel the transaction is rolled back and the error passed on: the table is
    // complete or as it was.
    static void writeTable(DuckDbManager& manager, const std::string& targetTable, const std::vector<AclField>& fields,
                           const std::vector<AclDataRecord>& records, bool replace,
                           const AclImportCancelToken* cancelToken = nullptr,
                           const AclImportProgressCallback& onProgress = {});

    // Replaces the target table with the ACL table's records and logs the IMPORT ACL command under
    // `logSource`. Returns the record count. Throws "ACL project file not found: <path>", "Table
    // "<t>" not found in ACL project.", "No data file found for table "<t>".", "No records parsed
    // for table "<t>"." or the database's error (the old table then stays as it was).
    static int64_t importSingleAclTableToQxj(DuckDbManager& manager, const std::string& logSource,
                                             const std::string& targetTable, const std::string& aclProjectPath,
                                             const std::string& aclTableName, const std::string& targetProjectPath);
};

}  // namespace fernhollow
