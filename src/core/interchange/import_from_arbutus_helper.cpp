/*
 * Runs the selected Arbutus tables one after another through the ACL import's decoder and writer,
 * with each layout taken from the table's .FMT file. For each table the layout is parsed, a free
 * name chosen, the data decoded and the table written in its own transaction. Only then does the
 * name join the caller's list, which the next table's name is checked against. A skipped table
 * costs one console line, whereas a cancel ends the whole run.
 */
#include "core/interchange/import_from_arbutus_helper.h"

#include <filesystem>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/interchange/import_from_acl_helper.h"
#include "core/interchange/interchange_sql.h"
#include "core/utils/app_paths.h"

namespace fernhollow {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogPrefix = "Arbutus\u2192QXJ: ";
// Both the import row and the row about unread values carry this source, so the two can be matched
// in the log.
constexpr const char* kArbutusLogSource = "arbutus_import";

using Phase = AclToQxjImportPhase;

// The table's records, or none (with its skip line) when the data file gives none.
std::optional<std::vector<AclDataRecord>> decode(const ArbutusTableDescriptor& table, const AclTable& layout,
                                                 const std::string& targetName, const AclImportCancelToken& token,
                                                 const AclImportProgressCallback& onProgress, ConversionCheck& unread) {
    // The decoder calls this as it goes, with the records done and the total in the file. Progress
    // is reported first, then a set token throws from inside the callback, which ends the parse
    // midway.
    const auto parseProgress = [&](int64_t decoded, int64_t inFile) {
        if (onProgress) onProgress({Phase::parsingFil, targetName, inFile, 0, decoded});
        throwIfAclImportCanceled(&token);
    };
    // The layout from the .FMT stands in for a project's: the layout file's path takes the project's place.
    auto records = ImportFromAclHelper::readRecords(table.filPath, table.fmtPath, {table.name, layout.fields,
                                                    layout.recordLength}, &token, parseProgress, &unread);
    // A file that decodes to zero records is treated like one that cannot be decoded, so no empty
    // table is created for it.
    if (!records || records->empty()) {
        consolePrint(std::string(kLogPrefix) + "skip " + table.name + " (no records)");
        return std::nullopt;
    }
    return records;
}

}  // namespace

std::string ImportFromArbutusHelper::resolveNameConflict(const std::string& name,
                                                         const std::vector<std::string>& takenNames) {
    // The last two arguments carry the rules the header states: ignore case and number from 1.
    // With "Sales" and "sales_1" taken, "SALES" becomes "SALES_2".
    return interchange_sql::resolveNameConflict(name, takenNames, true, 1);
}

ArbutusImportCounts ImportFromArbutusHelper::importFromArbutusToQxj(
    DuckDbManager& manager, const std::string& folderPath, const std::string& targetPath,
    const std::vector<ArbutusTableDescriptor>& selectedTables, std::vector<std::string>& existingTableNames,
    const NameResolver& resolveNameConflict, const AclImportProgressCallback& onProgress,
    const AclImportCancelToken& cancelToken) {
    // When the run throws, these counts are lost, but the caller's `existingTableNames` still
    // holds the tables finished until then.
    ArbutusImportCounts counts;
    const auto emit = [&](Phase phase, const std::string& table, int64_t total) {
        emitAclImportProgress(&cancelToken, onProgress, {phase, table, total, 0, 0});
    };
    try {
        manager.ensureOpen(targetPath);
        emit(Phase::preparing, {}, 0);
        for (const ArbutusTableDescriptor& table : selectedTables) {
            throwIfAclImportCanceled(&cancelToken);
            // The layout is checked against the data file's own name, not the descriptor's:
            // "in/Orders.FIL" gives "Orders", which the layout's FILE_NAME has to match.
            const auto layout =
                ArbutusProjectParser::parseTableFromFmt(table.fmtPath, app_paths::stem(table.filPath));
            if (!layout) {
                consolePrint(std::string(kLogPrefix) + "skip " + table.name + " (could not parse .FMT)");
                continue;
            }
            std::error_code ec;
            // The descriptor only holds a path, and the file may have gone since the folder was
            // listed.
            if (!fs::is_regular_file(table.filPath, ec)) {
                consolePrint(std::string(kLogPrefix) + "skip " + table.name + " (missing .FIL)");
                continue;
            }
            // The call goes to the parameter, which hides the static method of the same name, so
            // the caller decides how conflicts are settled. Progress from here on shows the
            // resolved name, not the source name.
            const std::string targetName = resolveNameConflict(table.name, existingTableNames);
            emit(Phase::parsingFil, targetName, 0);
            ConversionCheck unread;
            const auto records = decode(table, *layout, targetName, cancelToken, onProgress, unread);
            if (!records) continue;
            emit(Phase::insertingRows, targetName, static_cast<int64_t>(records->size()));
            try {
                // Replacing is off: should the name exist after all, the CREATE fails and the
                // table is skipped, not overwritten.
                ImportFromAclHelper::writeTable(manager, targetName, layout->fields, *records, false, &cancelToken,
                                                onProgress);
            } catch (const AclImportCanceledException&) {
                // A cancel has to leave the loop, unlike the errors caught below, which cost only
                // this table.
                throw;
            } catch (const std::exception& error) {
                consolePrint(std::string(kLogPrefix) + "failed " + table.name + ": " + error.what());
                continue;
            }
            ++counts.tables;
            // Added only after the write succeeded, so a table that failed does not push the next
            // one of that name to a higher number.
            existingTableNames.push_back(targetName);
            if (SqlLogger* logger = manager.logger()) {
                logger->logAclTableImport(DuckDbManager::normalizePath(folderPath), targetName,
                                          static_cast<int64_t>(records->size()), kArbutusLogSource, table.name);
            }
            ImportFromAclHelper::logUnreadValues(manager, targetName, "Arbutus table", kArbutusLogSource, unread);
        }
    } catch (const AclImportCanceledException&) {
        // A cancel is an expected end and passes on without the error line printed for other
        // exceptions.
        throw;
    } catch (const std::exception& error) {
        consolePrint(std::string("ImportFromArbutusHelper.importFromArbutusToQxj error: ") + error.what());
        throw;
    }
    return counts;
}

}  // namespace fernhollow
