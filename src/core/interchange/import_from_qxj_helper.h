#pragma once

#include <string>
#include <vector>

#include "core/acl/acl_data_record.h"
#include "core/acl/acl_import_cancel.h"
#include "core/interchange/acl_to_qxj_import_progress.h"
#include "core/interchange/imported_flow_tables.h"
#include "core/records/acl_field.h"

namespace fernhollow {

class DuckDbManager;

// The names another project offers for import (tables without the flow's intermediate tables).
struct QxjProjectNames {
    std::vector<std::string> tables;
    std::vector<std::string> scripts;
    std::vector<std::string> flows;
    bool empty() const { return tables.empty() && scripts.empty() && flows.empty(); }
};

// What one import brought over. `secrets` is the target's secret count after the copy (0 when the
// copy failed); `failures` names each item that could not be copied and why; `renames` every name
// that differs from the source's.
struct QxjImportCounts {
    int tables = 0;
    int scripts = 0;
    int flows = 0;
    int secrets = 0;
    std::vector<std::string> failures;
    std::vector<ImportRename> renames;
};

struct QxjImportRequest {
    std::string sourcePath;
    std::string targetPath;
    std::vector<std::string> selectedTables;  // in the order to import
    std::vector<std::string> selectedScripts;
    std::vector<std::string> selectedFlows;
    // Names present in the target; every name the import creates is appended. A name in use gets
    // the first free "_2", "_3", ... suffix (table names compared ignoring case).
    std::vector<std::string> existingTableNames;
    std::vector<std::string> existingScriptNames;
    std::vector<std::string> existingFlowNames;
};

// What an import from an ACL project brought over.
struct AclImportCounts {
    int tables = 0;
    int scripts = 0;
    int flows = 0;
};

struct AclImportRequest {
    std::string aclProjectPath;
    std::string targetPath;
    std::vector<std::string> selectedTables;  // ACL names, in the order to import
    std::vector<std::string> selectedScripts;
    std::vector<std::string> selectedFlows;
    // Names present in the target; every name the import creates is appended (same rule as above).
    std::vector<std::string> existingTableNames;
    std::vector<std::string> existingScriptNames;
    std::vector<std::string> existingFlowNames;
    AclImportProgressCallback onProgress;      // may be empty
    const AclImportCancelToken* cancelToken = nullptr;  // may be null
};

// Brings tables, SQL scripts, flows and every stored secret of another project into the open one.
// The other project is attached read-only and never written. Each table, script and flow is copied
// on its own: one that fails is reported (a table also logged with the status "error") and the
// others still come over. Copied flows are pointed at the copied tables and scripts, and never
// write a table the project held before (ImportedFlowTables).
class ImportFromQxjHelper {
public:
    // Listing reads another project attached read-only (the open project stays open); the open
    // project itself is read directly. Never throws: an empty list on any error.
    static std::vector<std::string> loadTableNames(DuckDbManager& manager, const std::string& projectPath);
    static std::vector<std::string> loadScriptNames(DuckDbManager& manager, const std::string& projectPath);
    static std::vector<std::string> loadFlowNames(DuckDbManager& manager, const std::string& projectPath);
    // All three at once; throws with the database's message when the file cannot be read as a project.
    static QxjProjectNames loadNames(DuckDbManager& manager, const std::string& projectPath);

    // The request's name lists grow by the names created. Throws (target unchanged) when the
    // source cannot be attached or read.
    static QxjImportCounts importFromQxjToQxj(DuckDbManager& manager, QxjImportRequest& request);

    // Tables of an ACL project (one transaction each), then its scripts and stored flows, into the
    // project at the target path (opened when needed, left open). A table that fails is printed
    // and skipped; a cancel ends the run with AclImportCanceledException, leaving the tables already
    // committed. Other errors that end the run (the target cannot be opened) are rethrown.
    static AclImportCounts importFromAclToQxj(DuckDbManager& manager, AclImportRequest& request);

    // The records into the existing table `tableName` of the open project, batch by batch, with
    // (insertingRows, name, N, inserted, 0) reports every 1000 rows and once at the end. Throws
    // AclImportCanceledException when the token is found set before a batch, and the database's
    // error. The caller owns the transaction.
    static constexpr int64_t kAclInsertBatchRows = 250;
    static constexpr int64_t kAclProgressStepRows = 1000;
    static void bulkInsertAclRecords(const AclImportCancelToken* cancelToken, DuckDbManager& manager,
                                     const std::vector<AclField>& fields, const std::vector<AclDataRecord>& records,
                                     const std::string& tableName, const AclImportProgressCallback& onProgress = {});

    // One file: the same path with either separator, or the same file on disk.
    static bool samePath(const std::string& a, const std::string& b);
};

}  // namespace fernhollow
