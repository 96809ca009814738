#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records/db_value.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// Reading a project table's name list and layout for the Open Table editor.
namespace open_table_fields {

// The field of a DuckDB column: every whole-number type (TINYINT to HUGEINT, signed or not) is
// Numeric, TIME and TIMESTAMP are Datetime, DATE is Date, VARCHAR(n) keeps its length. Start 1.
AclField fieldFromDuckDbColumn(const std::string& name, const std::string& type);

// Task001, TASK003_Task001: the flow's intermediate tables, never listed.
bool isHiddenFlowTempTableName(const std::string& name);
// ACL mode: names beginning "task" or "t_temp" in any case.
bool isHiddenAclTableName(const std::string& name);

// The table names of SHOW TABLES rows: per row the first column whose lower-cased name holds
// "name" or "table", else the first column; empty and hidden names dropped.
std::vector<std::string> tableNamesFromRows(const DbRows& rows);
// The fields of DESCRIBE rows (column_name/name and column_type/type, else the first two values).
std::vector<AclField> fieldsFromDescribeRows(const DbRows& rows);

// DESCRIBE "<table>", the name quoted as an identifier.
std::string describeSql(const std::string& table);
// The columns of `table` from information_schema, the name as a quoted text.
std::string informationSchemaColumnsSql(const std::string& table);

// The fields of `table`: DESCRIBE first; when it fails (a table DESCRIBE cannot read), the
// information_schema columns; when both fail, none. Each failure is printed, never thrown.
std::vector<AclField> loadTableFields(const std::function<DbRows(const std::string& sql)>& query,
                                      const std::string& table);

}  // namespace open_table_fields
}  // namespace fernhollow
