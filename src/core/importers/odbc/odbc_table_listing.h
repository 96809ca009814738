#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/odbc/odbc_catalog.h"
#include "core/importers/odbc/odbc_driver_kind.h"

namespace fernhollow {

struct OdbcResultSet;

// The tables a source offers, and where they came from or why none were found.
struct OdbcTableListing {
    std::vector<OdbcTableName> tables;
    std::optional<std::string> note;
};

// What a listing asks of the open connection. Each call throws OdbcException when the driver
// refuses it.
struct OdbcCatalogSource {
    // The driver's table catalog, narrowed to `catalog` when one is given.
    std::function<OdbcResultSet(const std::optional<std::string>& catalog)> tables;
    std::function<OdbcResultSet(const std::string& sql)> query;
};

// The tables of a source by its driver's kind: an Access file through its catalog and its
// MSysObjects table, an Excel workbook through the catalog or else the workbook's own sheets,
// any other source through the catalog. `databasePath` is the file picked on the connection
// step. Throws OdbcFailure when nothing can list the tables.
OdbcTableListing listOdbcSourceTables(const OdbcCatalogSource& source, OdbcDriverKind kind,
                                      const std::string& databasePath);

// Access: names that are not system, temporary or blank.
std::vector<std::string> filterAccessUserTables(const std::vector<std::string>& names);
// The user tables Access keeps in MSysObjects; throws when the query is refused.
std::vector<std::string> listViaMSysObjects(const OdbcCatalogSource& source);
OdbcTableListing listAccessOdbcTables(const OdbcCatalogSource& source, const std::string& databasePath);

// A sheet as the Excel driver names its table: "Data" -> "Data$".
std::string toOdbcExcelSheetName(const std::string& name);
// The workbook's worksheets, in its order, as table names; throws when it has none or cannot be read.
std::vector<std::string> listExcelOdbcSheetNames(const std::string& path);

}  // namespace fernhollow
