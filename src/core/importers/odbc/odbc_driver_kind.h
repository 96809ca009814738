#pragma once

#include <string>

namespace fernhollow {

// What kind of database a driver reaches, told by its name; the driver list draws its icon by it.
enum class OdbcDriverKind { sqlServer, postgresql, mysql, oracle, excel, access, sqlite, generic };

// The first rule that matches the lower-cased name: SQL Server, PostgreSQL, MySQL/MariaDB, Oracle,
// Excel, Access, SQLite, else generic. A name with both "excel" and "access" is Excel.
OdbcDriverKind odbcDriverKind(const std::string& driverName);
bool odbcNameMentionsExcel(const std::string& name);
bool odbcNameMentionsAccess(const std::string& name);

}  // namespace fernhollow
