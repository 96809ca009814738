/*
 * Brings one table of an ACL project into a DuckDB project in separable steps: find the data file,
 * decode it into records held in memory, then write them in one transaction. The single-table
 * import chains these steps and logs the result, while the Arbutus import reuses the decoding, the
 * writing and the loss logging with a layout of its own. Values that could not be read travel
 * beside the records in a ConversionCheck, filled during decoding and reported once the table is
 * written. Decoding ends before the target is touched, so a source that gives no records leaves
 * the old table in place.
 */
#include "core/interchange/import_from_acl_helper.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "core/acl/acl_data_parser.h"
#include "core/acl/acl_project_layout_source.h"
#include "core/acl/acl_project_parser.h"
#include "core/acl/acl_project_summaries.h"
#include "core/duckdb/console_print.h"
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
    // The table name must match the map's key exactly, case included. An entry with an empty path
    // counts as no entry.
    const auto entry = dataFilePaths.find(tableName);
    if (entry == dataFilePaths.end() || entry->second.empty()) return std::nullopt;
    const std::string file = AclProjectSummaries::resolveDataFile(aclProjectPath, entry->second);
    // With the error_code overload, a path that cannot be examined reads as "no file" instead of
    // throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::optional<std::vector<AclDataRecord>> ImportFromAclHelper::readRecords(
    const std::string& dataFile, const std::string& aclProjectPath, const AclTable& layout,
    const AclImportCancelToken* cancelToken, const std::function<void(int64_t, int64_t)>& onParseProgress,
    ConversionCheck* unread) {
    AclDataParseOptions options;
    options.suppressPerRecordLogging = true;
    options.cancelToken = cancelToken;
    options.onParseProgress = onParseProgress;
    // The layout the columns are made from is the one the records are decoded with.
    if (layout.recordLength >= 1) {
        // Fields and record length are overridden together or not at all. A layout with length 0
        // sets neither, which leaves the parser with the project path, the table name and the
        // layout source to go by.
        options.fieldDefinitionsOverride = layout.fields;
        options.recordLengthOverride = layout.recordLength;
    }
    // One value the decoder could not read. The record number counts from 0 and is used below as
    // an index into the decoded records.
    struct UnreadValue {
        int64_t record;
        std::string field;
        std::string text;
    };
    // The reports arrive while the file is being parsed, before there are records to correct, so
    // they are gathered here and applied after the parse returns.
    std::vector<UnreadValue> unreadValues;
    if (unread) {
        options.onUnreadValue = [&unreadValues](int64_t record, const std::string& field, const std::string& text) {
            unreadValues.push_back({record, field, text});
        };
    }
    auto file = AclDataParser::parseDataFile(dataFile, aclProjectPath, layout.tableName, AclProjectLayoutSource(),
                                             options);
    if (!file) return std::nullopt;
    std::vector<AclDataRecord> records = file->records();
    if (!unread) return records;
    // A number field holding other text decodes as 0: the table gets no value there, and is told so.
    *unread = {};
    // Walking the layout's fields instead of the reports lists the columns in layout order,
    // whatever order the reports came in.
    for (const AclField& field : layout.fields) {
        // Reports are matched by field name alone, so a second field of the same name would count
        // the same reports again. With two fields "AMT" and three reports, one entry with 3 is
        // kept.
        const bool counted = std::any_of(unread->columns.begin(), unread->columns.end(),
                                         [&](const ColumnConversionLoss& loss) { return loss.column == field.name; });
        if (counted) continue;
        ColumnConversionLoss loss{field.name, 0, 0, {}, 0, std::nullopt, 0, 0};
        for (const UnreadValue& value : unreadValues) {
            if (value.field != field.name) continue;
            ++loss.becameNull;
            // The count goes on past the cap; only the examples stop. Examples number records from
            // 1, so a report for record 0 is shown as record 1.
            if (loss.examples.size() < static_cast<std::size_t>(kConversionCheckExamples))
                loss.examples.push_back({value.record + 1, value.text});
        }
        // A field that lost nothing gets no entry, so the check lists just the columns with
        // losses.
        if (loss.becameNull > 0) unread->columns.push_back(std::move(loss));
    }
    // The range is tested before the cast, since a negative number would become a huge index. With
    // 10 records, a report for record 10 is passed over here, though it was already counted above.
    for (const UnreadValue& value : unreadValues) {
        if (value.record >= 0 && value.record < static_cast<int64_t>(records.size()))
            records[static_cast<std::size_t>(value.record)].set(value.field, std::monostate{});
    }
    return records;
}

void ImportFromAclHelper::logUnreadValues(DuckDbManager& manager, const std::string& table, const std::string& kind,
                                          const std::string& source, const ConversionCheck& unread) {
    // A check without losses writes neither the console line nor the log row. Otherwise the
    // console line is printed even when the manager has no logger.
    if (unread.empty()) return;
    const std::string summary = conversionCheckSummary(unread);
    consolePrint("Import of \"" + table + "\" from " + kind + ": " + summary);
    if (manager.logger()) manager.logger()->logImportConversionLoss(table, kind, source, summary);
}

void ImportFromAclHelper::writeTable(DuckDbManager& manager, const std::string& targetTable,
                                     const std::vector<AclField>& fields, const std::vector<AclDataRecord>& records,
                                     bool replace, const AclImportCancelToken* cancelToken,
                                     const AclImportProgressCallback& onProgress) {
    // The transaction spans many statements: no other thread's statement may join it.
    std::lock_guard hold(manager.statementMutex());
    const std::string table = "main." + interchange_sql::safeSqlIdentifier(targetTable);
    // Drop, create and inserts share one transaction, so a failing insert also brings back the
    // table that was dropped.
    runInTransaction(manager, [&] {
        // Without `replace`, a table that already has this name makes the CREATE fail, and so it
        // is not overwritten.
        if (replace) manager.execute("DROP TABLE IF EXISTS " + table);
        manager.execute("CREATE TABLE " + table + " (" + aclImportColumnDefinitions(fields) + ")");
        // The inserts take the same `fields` as the column definitions, which keeps values and
        // columns in step. They receive the plain target name, not the prepared identifier in
        // `table`.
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
    // This test comes before the target is opened, so a wrong project path leaves the manager's
    // open database unchanged.
    if (!std::filesystem::is_regular_file(project, ec)) throw FernhollowException("ACL project file not found: " + project);
    manager.ensureOpen(target);
    const auto layout = AclProjectParser::getTable(project, aclTableName);
    if (!layout) throw FernhollowException("Table \"" + aclTableName + "\" not found in ACL project.");
    const auto dataFile = dataFilePath(project, AclProjectParser::getDataFilePaths(project), aclTableName);
    if (!dataFile) throw FernhollowException("No data file found for table \"" + aclTableName + "\".");
    ConversionCheck unread;
    const auto records = readRecords(*dataFile, project, *layout, nullptr, {}, &unread);
    // A table without records is refused here, ahead of the replacing write, so an empty source
    // cannot wipe out an existing target.
    if (!records || records->empty())
        throw FernhollowException("No records parsed for table \"" + aclTableName + "\".");
    writeTable(manager, targetTable, layout->fields, *records, true);
    const auto count = static_cast<int64_t>(records->size());
    // Logged only after the write has returned, so a failed import leaves no command row. The
    // count is that of the decoded records, not a query on the new table.
    if (manager.logger()) manager.logger()->logAclTableImport(project, targetTable, count, logSource, aclTableName);
    logUnreadValues(manager, targetTable, "ACL table", logSource, unread);
    return count;
}

}  // namespace fernhollow
