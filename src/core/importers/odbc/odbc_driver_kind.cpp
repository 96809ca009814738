/*
 * Sorts ODBC drivers and data sources by looking for known parts in their names, without regard to
 * case. The Excel and Access tests are shared by odbcDriverKind and by the methods of the two info
 * structs, so they agree on what counts as a match. Reading the ODBC version from a driver's
 * attributes is a separate step that uses no names.
 */
#include "core/importers/odbc/odbc_driver_kind.h"

#include <utility>

#include "core/importers/odbc/odbc_client.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace odbc_driver_kind_detail {

// Only `name` is lower-cased, so `part` must be given in lower case or it can never match.
bool nameHolds(const std::string& name, const char* part) {
    return config_text::toLower(name).find(part) != std::string::npos;
}

}  // namespace odbc_driver_kind_detail

using namespace odbc_driver_kind_detail;

bool odbcNameMentionsExcel(const std::string& name) { return nameHolds(name, "excel"); }
bool odbcNameMentionsAccess(const std::string& name) { return nameHolds(name, "access"); }

OdbcDriverKind odbcDriverKind(const std::string& driverName) {
    // These are tried before the file kinds: "MySQL Access Bridge" gives mysql here, although
    // isAccessDriver() is still true for that name.
    static const std::pair<const char*, OdbcDriverKind> kBeforeFiles[] = {
        {"sql server", OdbcDriverKind::sqlServer}, {"sqlserver", OdbcDriverKind::sqlServer},
        {"postgres", OdbcDriverKind::postgresql},  {"mysql", OdbcDriverKind::mysql},
        {"mariadb", OdbcDriverKind::mysql},        {"oracle", OdbcDriverKind::oracle}};
    for (const auto& [part, kind] : kBeforeFiles) {
        if (nameHolds(driverName, part)) return kind;
    }
    if (odbcNameMentionsExcel(driverName)) return OdbcDriverKind::excel;
    if (odbcNameMentionsAccess(driverName)) return OdbcDriverKind::access;
    if (nameHolds(driverName, "sqlite")) return OdbcDriverKind::sqlite;
    return OdbcDriverKind::generic;
}

OdbcDriverKind OdbcDriverInfo::kind() const { return odbcDriverKind(name); }
bool OdbcDriverInfo::isExcelDriver() const { return odbcNameMentionsExcel(name); }
bool OdbcDriverInfo::isAccessDriver() const { return odbcNameMentionsAccess(name); }
bool OdbcDriverInfo::requiresDatabaseFile() const { return isExcelDriver() || isAccessDriver(); }

// Either name is enough, so a data source called "Excel Files" counts even when its driver text
// says nothing of Excel.
bool OdbcDataSourceInfo::isExcelDriver() const { return odbcNameMentionsExcel(driver) || odbcNameMentionsExcel(name); }
bool OdbcDataSourceInfo::isAccessDriver() const {
    return odbcNameMentionsAccess(driver) || odbcNameMentionsAccess(name);
}
bool OdbcDataSourceInfo::requiresDatabaseFile() const { return isExcelDriver() || isAccessDriver(); }

std::optional<std::string> odbcDriverVersionOf(const std::vector<std::string>& attributes) {
    for (const std::string& pair : attributes) {
        // Split at the first equals sign, so a value may hold more of them; an entry without one
        // is skipped.
        const std::size_t equals = pair.find('=');
        if (equals == std::string::npos) continue;
        if (!config_text::equalsIgnoreCase(config_text::trim(pair.substr(0, equals)), "DriverODBCVer")) continue;
        const std::string version = config_text::trim(pair.substr(equals + 1));
        // The first DriverODBCVer entry decides: " driverodbcver = 03.51 " gives "03.51", and an
        // empty value gives none without looking at later entries.
        return version.empty() ? std::nullopt : std::optional<std::string>(version);
    }
    return std::nullopt;
}

}  // namespace fernhollow
