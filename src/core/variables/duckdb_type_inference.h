#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/acl_field.h"
#include "core/records/task_scalar_variable.h"
#include "core/sql_utils/duckdb_literal_types.h"

namespace fernhollow {

class DuckDbManager;

// The DuckDB type of an expression, learnt before it runs: DuckDB prepares (never runs) one
// SELECT over a virtual schema of typed NULLs for the fields and typed constants for the
// variables. Also the mappings between DuckDB type names, ACL categories, column types and
// variable data types. A projectPath that is absent or blank probes in a throw-away in-memory
// database; the gateway is a parameter so tests can use their own.
class DuckDbTypeInference : public DuckDbLiteralTypes {
public:
    using OptionalPath = std::optional<std::string>;

    // The described type widened by duckTypeToSqlDdl (a Define Field column type).
    static std::optional<std::string> inferSqlDdlFromExpression(const OptionalPath& projectPath,
                                                                const std::vector<AclField>& fields,
                                                                const std::string& expression,
                                                                const std::vector<TaskScalarVariable>& variables,
                                                                DuckDbManager& manager);

    // The variable data type of a Set Variable value, with no fields and no variables in scope.
    static std::optional<std::string> inferPropagatedDataTypeForRhs(const OptionalPath& projectPath,
                                                                    const std::string& value,
                                                                    DuckDbManager& manager);

    // The DuckDB type name of the expression; none when DuckDB cannot bind it. Only a failure to
    // open the project reaches the caller.
    static std::optional<std::string> inferTypeViaDescribe(const OptionalPath& projectPath,
                                                           const std::vector<AclField>& fields,
                                                           const std::string& expression,
                                                           const std::vector<TaskScalarVariable>& variables,
                                                           DuckDbManager& manager);

    static std::string buildDescribeInferenceQuery(const std::vector<AclField>& fields, const std::string& expression,
                                                   const std::vector<TaskScalarVariable>& variables);
    static std::string buildVirtualSchemaSelect(const std::vector<AclField>& fields, bool withRowid,
                                                const std::vector<TaskScalarVariable>& variables);
    static std::string bindExpressionForVirtualSchema(const std::string& expression,
                                                      const std::vector<AclField>& fields,
                                                      const std::vector<TaskScalarVariable>& variables);

    // typeof(getvariable(name)) in the project's session; none when unset or on a failing query.
    static std::optional<std::string> readSessionVariableDuckType(const std::string& projectPath,
                                                                  const std::string& name, DuckDbManager& manager);

    static std::string duckTypeToAclCategory(const std::string& type);
    static std::string duckTypeToSqlDdl(const std::string& type);
    static std::string duckTypeToPropagatedDataType(const std::string& type);
    static std::string aclFieldToSqlCastType(const AclField& field);
    static std::string variableTypedConstant(const std::string& dataType);

    // The type of the expression column among (name, type) result columns.
    static std::optional<std::string> typeFromDescribedColumns(
        const std::vector<std::pair<std::string, std::string>>& columns);
};

}  // namespace fernhollow
