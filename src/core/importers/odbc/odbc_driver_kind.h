#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

// What kind of database a driver reaches, told by its name; the driver list draws its icon by it.
enum class OdbcDriverKind { sqlServer, postgresql, mysql, oracle, excel, access, sqlite, generic };

// The first rule that matches the lower-cased name: SQL Server, PostgreSQL, MySQL/MariaDB, Oracle,
// Excel, Access, SQLite, else generic. A name with both "excel" and "access" is Excel.
OdbcDriverKind odbcDriverKind(const std::string& driverName);
bool odbcNameMentionsExcel(const std::string& name);
bool odbcNameMentionsAccess(const std::string& name);

// The ODBC version a driver's attributes ("key=value" texts) give under DriverODBCVer, any case.
std::optional<std::string> odbcDriverVersionOf(const std::vector<std::string>& attributes);

}  // namespace fernhollow
