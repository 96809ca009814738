#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"

namespace fernhollow {

class DuckDbManager;
class OdbcConnection;
struct OdbcImportConfig;

struct OdbcImportedTable {
    std::string tableName;
    int64_t rowCount = 0;
};

struct OdbcImportResult {
    std::vector<OdbcImportedTable> tables;
    int64_t rowCount() const;
    std::string tableName() const;
    static OdbcImportResult single(const std::string& tableName, int64_t rowCount);
};

struct OdbcImportRequest {
    // Lower-cased column name -> DuckDB type; columns not in it (all, when empty) stay VARCHAR.
    std::map<std::string, std::string> columnTypes;
    std::string sql;        // run on the source as it is (already checked and limited)
    std::string tableName;  // the destination, used as it is
    std::optional<int64_t> maxRows;
    bool writeCommandLog = true;
    std::optional<std::string> originFlowId;
    std::string createdSource = "odbc_import";  // the table's provenance
    std::function<void(int64_t)> progress;
};

// "CAST"/"TRY_CAST" expression that types the staged text `text` as `duckType`, as the import
// writes it: commas dropped from numbers, decimals rounded to the type's scale, yes/no truths.
std::string odbcCastExpression(const std::string& text, const std::string& duckType);
// The exact reading of a decimal text in `duckType`, to tell a rounded value from the text; none
// for the other types, which do not round.
// It is of odbcExactType(duckType), wider than the cast's type.
std::optional<std::string> odbcExactExpression(const std::string& text, const std::string& duckType);
std::string odbcExactType(const std::string& duckType);

// Reads the query's rows in blocks into a typed table built aside, and puts the table in the
// destination's place only when everything was read; a failure leaves the old table as it was.
// Fills `check` with the values that did not convert or were rounded.
OdbcImportResult importOdbcQueryToDuckDb(DuckDbManager& manager, OdbcConnection& connection,
                                         const OdbcImportConfig& config, const OdbcImportRequest& request,
                                         ConversionCheck* check = nullptr);

}  // namespace fernhollow
