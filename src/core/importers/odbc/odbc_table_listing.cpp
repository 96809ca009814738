#include "core/importers/odbc/odbc_table_listing.h"

#include <filesystem>

#include "core/importers/excel/excel_workbook_loader.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_failure.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace odbc_table_listing_detail {

std::vector<OdbcTableName> unqualified(const std::vector<std::string>& names) {
    std::vector<OdbcTableName> out;
    for (const std::string& name : names) out.push_back({"", name});
    return out;
}

std::vector<std::string> namesOf(const std::vector<OdbcTableName>& tables) {
    std::vector<std::string> out;
    for (const OdbcTableName& table : tables) out.push_back(table.name);
    return out;
}

std::string absoluteFilePath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(config_text::trim(path), failed);
    return (failed ? std::filesystem::path(config_text::trim(path)) : absolute).lexically_normal().string();
}

}  // namespace odbc_table_listing_detail

using namespace odbc_table_listing_detail;

std::vector<std::string> filterAccessUserTables(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        const std::string upper = config_text::toUpper(name);
        if (config_text::isBlank(name) || config_text::contains(upper, "INFORMATION_SCHEMA") || name.starts_with("~") ||
            upper.starts_with("MSYS") || upper.starts_with("USYS") || upper.starts_with("F_")) {
            continue;
        }
        kept.push_back(name);
    }
    return kept;
}

std::vector<std::string> listViaMSysObjects(const OdbcCatalogSource& source) {
    const OdbcResultSet result = source.query(
        "SELECT Name\nFROM MSysObjects\nWHERE Type = 1\n  AND Left([Name], 1) <> '~'\n  AND Left([Name], 4) <> 'MSys'\n"
        "ORDER BY Name\n");
    std::size_t column = 0;
    for (std::size_t i = 0; i < result.columns.size(); ++i) {
        if (config_text::toUpper(result.columns[i]) == "NAME") {
            column = i;
            break;
        }
    }
    std::vector<std::string> names;
    for (const auto& row : result.rows) {
        if (column >= row.size() || !row[column]) continue;
        const std::string name = config_text::trim(*row[column]);
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

// Reading the file's own table list (DAO or OLE DB) needs the Windows database engines; here the
// file is only checked to be there, and the driver's catalog and MSysObjects are asked.
OdbcTableListing listAccessOdbcTables(const OdbcCatalogSource& source, const std::string& databasePath) {
    if (!config_text::isBlank(databasePath)) {
        const std::string path = absoluteFilePath(databasePath);
        std::error_code failed;
        if (!std::filesystem::is_regular_file(path, failed)) throw OdbcFailure("Database file not found: " + path);
        try {
            std::vector<std::string> names = filterAccessUserTables(namesOf(parseCatalogTables(source.tables(path))));
            if (!names.empty()) return {unqualified(names), std::nullopt};
        } catch (const OdbcException&) {
        }
    }
    try {
        std::vector<std::string> names = filterAccessUserTables(listViaMSysObjects(source));
        if (!names.empty()) return {unqualified(names), std::nullopt};
    } catch (const OdbcException&) {
    }
    return {{},
            "Connected, but no user tables were found automatically. Enter a table name or SQL manually, or close the "
            "database in Access and reconnect."};
}

std::string toOdbcExcelSheetName(const std::string& name) {
    const std::string trimmed = config_text::trim(name);
    return trimmed.empty() || trimmed.ends_with("$") ? trimmed : trimmed + "$";
}

std::vector<std::string> listExcelOdbcSheetNames(const std::string& path) {
    const ExcelOoxmlSheetIndex index = ExcelOoxmlPreviewLoader::readSheetIndex(path);
    if (index.error && !index.error->empty()) throw OdbcFailure(*index.error);
    if (index.sheetNames.empty()) throw OdbcFailure("No worksheets found in this workbook.");
    std::vector<std::string> names;
    for (const std::string& sheet : index.sheetNames) names.push_back(toOdbcExcelSheetName(sheet));
    return names;
}

OdbcTableListing listOdbcSourceTables(const OdbcCatalogSource& source, OdbcDriverKind kind,
                                      const std::string& databasePath) {
    if (kind == OdbcDriverKind::access) return listAccessOdbcTables(source, databasePath);
    std::optional<std::string> refused;
    std::vector<OdbcTableName> names;
    try {
        names = parseCatalogTables(source.tables(std::nullopt));
    } catch (const OdbcException& error) {
        // The client's text begins with the operation that failed, which the failure names again.
        refused = error.what();
        if (refused->starts_with("Table listing failed: ")) refused->erase(0, std::string("Table listing failed: ").size());
    }
    if (!names.empty()) return {names, std::nullopt};
    if (kind == OdbcDriverKind::excel && !config_text::isBlank(databasePath)) {
        return {unqualified(listExcelOdbcSheetNames(databasePath)), "(worksheets from workbook file)"};
    }
    if (!refused) return {};
    throw formatOdbcFailure(refused->empty() ? "Could not list tables" : *refused, "Table listing");
}

}  // namespace fernhollow
