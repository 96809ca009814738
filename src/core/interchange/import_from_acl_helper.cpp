#include "core/interchange/import_from_acl_helper.h"

#include <filesystem>
#include <mutex>

#include "core/acl/acl_data_parser.h"
#include "core/acl/acl_project_layout_source.h"
#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_project_summaries.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/project_session.h"
#include "core/duckdb/sql_logger.h"
#include "core/interchange/acl_import_columns.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/interchange/interchange_sql.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

std::optional<std::string> ImportFromAclHelper::dataFilePath(const std::string& aclProjectPath,
                                                             const std::map<std::string, std::string>& dataFilePaths,
                                                             const std::string& tableName) {
    const auto entry = dataFilePaths.find(tableName);
    if (entry == dataFilePaths.end() || entry->second.empty()) return std::nullopt;
    const std::string file = AclProjectSummaries::resolveDataFile(aclProjectPath, entry->second);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::optional<std::vector<AclDataRecord>> ImportFromAclHelper::readRecords(
    const std::string& dataFile, const std::string& aclProjectPath, const AclTable& layout,
    const AclImportCancelToken* cancelToken, const std::function<void(int64_t, int64_t)>& onParseProgress) {
    AclDataParseOptions options;
    options.suppressPerRecordLogging = true;
    options.cancelToken = cancelToken;
    options.onParseProgress = onParseProgress;
    // The layout the columns are made from is the one the records are decoded with.
    if (layout.recordLength >= 1) {
        options.fieldDefinitionsOverride = layout.fields;
        options.recordLengthOverride = layout.recordLength;
    }
    auto file = AclDataParser::parseDataFile(dataFile, aclProjectPath, layout.tableName, AclProjectLayoutSource(),
                                             options);
    if (!file) return std::nullopt;
    return file->records();
}

void ImportFromAclHelper::writeTable(DuckDbManager& manager, const std::string& targetTable,
                                     const std::vector<AclField>& fields, const std::vector<AclDataRecord>& records,
                                     bool replace, const AclImportCancelToken* cancelToken,
                                     const AclImportProgressCallback& onProgress) {
    // The transaction spans many statements: no other thread's statement may join it.
    std::lock_guard hold(manager.statementMutex());
    const std::string table = "main." + interchange_sql::safeSqlIdentifier(targetTable);
    runInTransaction(manager, [&] {
        if (replace) manager.execute("DROP TABLE IF EXISTS " + table);
        manager.execute("CREATE TABLE " + table + " (" + aclImportColumnDefinitions(fields) + ")");
        ImportFromQxjHelper::bulkInsertAclRecords(cancelToken, manager, fields, records, targetTable, onProgress);
    });
}

int64_t ImportFromAclHelper::importSingleAclTableToQxj(DuckDbManager& manager, const std::string& logSource,
                                                       const std::string& targetTable,
                                                       const std::string& aclProjectPath,
                                                       const std::string& aclTableName,
                                                       const std::string& targetProjectPath) {
    const std::string project = DuckDbManager::normalizePath(aclProjectPath);
    const std::string target = DuckDbManager::normalizePath(targetProjectPath);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(project, ec)) throw FernhollowException("ACL project file not found: " + project);
    manager.ensureOpen(target);
    const auto layout = AclProjectParser::getTable(project, aclTableName);
    if (!layout) throw FernhollowException("Table \"" + aclTableName + "\" not found in ACL project.");
    const auto dataFile = dataFilePath(project, AclProjectParser::getDataFilePaths(project), aclTableName);
    if (!dataFile) throw FernhollowException("No data file found for table \"" + aclTableName + "\".");
    const auto records = readRecords(*dataFile, project, *layout);
    if (!records || records->empty())
        throw FernhollowException("No records parsed for table \"" + aclTableName + "\".");
    writeTable(manager, targetTable, layout->fields, *records, true);
    const auto count = static_cast<int64_t>(records->size());
    if (manager.logger()) manager.logger()->logAclTableImport(project, targetTable, count, logSource, aclTableName);
    return count;
}

}  // namespace fernhollow
