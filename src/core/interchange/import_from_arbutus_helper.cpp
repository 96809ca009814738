#include "core/interchange/import_from_arbutus_helper.h"

#include <filesystem>

#include "core/acl/acl_data_parser.h"
#include "core/acl/acl_project_layout_source.h"
#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/interchange/acl_import_columns.h"
#include "core/interchange/import_from_qxj_helper.h"
#include "core/interchange/interchange_sql.h"
#include "core/utils/app_paths.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogPrefix = "Arbutus\u2192QXJ: ";
constexpr const char* kLogSource = "arbutus_import";

using Phase = AclToQxjImportPhase;

// Steps of one table; the run and the token are shared by all of them.
class TableImport {
public:
    TableImport(DuckDbManager& manager, const AclImportProgressCallback& onProgress, const AclImportCancelToken& token)
        : manager_(manager), onProgress_(onProgress), token_(token) {}

    void emit(Phase phase, const std::string& table = {}, int64_t total = 0) const {
        emitAclImportProgress(&token_, onProgress_, {phase, table, total, 0, 0});
    }

    // The table's records, or none (with its skip line) when the data file gives none.
    std::optional<std::vector<AclDataRecord>> decode(const ArbutusTableDescriptor& table, const AclTable& layout,
                                                     const std::string& targetName) const {
        AclDataParseOptions options;
        options.suppressPerRecordLogging = true;
        options.cancelToken = &token_;
        options.fieldDefinitionsOverride = layout.fields;
        options.recordLengthOverride = layout.recordLength;
        options.onParseProgress = [this, &targetName](int64_t decoded, int64_t inFile) {
            if (onProgress_) onProgress_({Phase::parsingFil, targetName, inFile, 0, decoded});
            throwIfAclImportCanceled(&token_);
        };
        std::vector<AclDataRecord> records;
        options.onRecord = [&records](AclDataRecord&& record) { records.push_back(std::move(record)); };
        // The layout is given, so the reader consults no project file.
        const AclProjectLayoutSource unusedProjectLayouts;
        const auto data =
            AclDataParser::parseDataFile(table.filPath, table.fmtPath, table.name, unusedProjectLayouts, options);
        if (!data || records.empty()) {
            consolePrint(std::string(kLogPrefix) + "skip " + table.name + " (no records)");
            return std::nullopt;
        }
        return records;
    }

    // One transaction: the table and its rows, or nothing.
    void write(const std::vector<AclField>& fields, const std::vector<AclDataRecord>& records,
               const std::string& targetName) const {
        const std::string identifier = interchange_sql::safeSqlIdentifier(targetName);
        manager_.execute("BEGIN TRANSACTION");
        try {
            manager_.execute("CREATE TABLE main." + identifier + " (" + aclImportColumnDefinitions(fields) + ")");
            ImportFromQxjHelper::bulkInsertAclRecords(&token_, manager_, fields, records, targetName, onProgress_);
            manager_.execute("COMMIT");
        } catch (...) {
            try {
                manager_.execute("ROLLBACK");
            } catch (const std::exception&) {
                // The failure that led here is the one to report.
            }
            throw;
        }
    }

private:
    DuckDbManager& manager_;
    const AclImportProgressCallback& onProgress_;
    const AclImportCancelToken& token_;
};

}  // namespace

std::string ImportFromArbutusHelper::resolveNameConflict(const std::string& name,
                                                         const std::vector<std::string>& takenNames) {
    return interchange_sql::resolveNameConflict(name, takenNames, true, 1);
}

ArbutusImportCounts ImportFromArbutusHelper::importFromArbutusToQxj(
    DuckDbManager& manager, const std::string& folderPath, const std::string& targetPath,
    const std::vector<ArbutusTableDescriptor>& selectedTables, std::vector<std::string>& existingTableNames,
    const NameResolver& resolveNameConflict, const AclImportProgressCallback& onProgress,
    const AclImportCancelToken& cancelToken) {
    ArbutusImportCounts counts;
    const TableImport step(manager, onProgress, cancelToken);
    try {
        manager.ensureOpen(targetPath);
        step.emit(Phase::preparing);
        for (const ArbutusTableDescriptor& table : selectedTables) {
            throwIfAclImportCanceled(&cancelToken);
            const auto layout =
                ArbutusProjectParser::parseTableFromFmt(table.fmtPath, app_paths::stem(table.filPath));
            if (!layout) {
                consolePrint(std::string(kLogPrefix) + "skip " + table.name + " (could not parse .FMT)");
                continue;
            }
            std::error_code ec;
            if (!fs::is_regular_file(table.filPath, ec)) {
                consolePrint(std::string(kLogPrefix) + "skip " + table.name + " (missing .FIL)");
                continue;
            }
            const std::string targetName = resolveNameConflict(table.name, existingTableNames);
            step.emit(Phase::parsingFil, targetName);
            const auto records = step.decode(table, *layout, targetName);
            if (!records) continue;
            step.emit(Phase::insertingRows, targetName, static_cast<int64_t>(records->size()));
            try {
                step.write(layout->fields, *records, targetName);
            } catch (const AclImportCanceledException&) {
                throw;
            } catch (const std::exception& error) {
                consolePrint(std::string(kLogPrefix) + "failed " + table.name + ": " + error.what());
                continue;
            }
            ++counts.tables;
            existingTableNames.push_back(targetName);
            if (SqlLogger* logger = manager.logger()) {
                logger->logAclTableImport(DuckDbManager::normalizePath(folderPath), targetName,
                                          static_cast<int64_t>(records->size()), kLogSource, table.name);
            }
        }
    } catch (const AclImportCanceledException&) {
        throw;
    } catch (const std::exception& error) {
        consolePrint(std::string("ImportFromArbutusHelper.importFromArbutusToQxj error: ") + error.what());
        throw;
    }
    return counts;
}

}  // namespace fernhollow
