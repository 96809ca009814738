#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/records/acl_field.h"

namespace fernhollow {

// What a Text Input column's values all are: whole numbers, numbers, ISO dates or anything else.
enum class AlteryxTextInputColumnType { integer, decimal, date, text };

// The small table an Alteryx Text Input tool holds, its values as typed in; column types are
// read from the values.
struct AlteryxTextInputTable {
    std::vector<std::string> columns;            // already sanitised field names
    std::vector<std::vector<std::string>> rows;  // rows may be shorter or longer than columns
    std::string annotation;

    bool isEmpty() const { return columns.empty() && rows.empty(); }

    // The column names the tool declares, as written.
    static std::vector<std::string> declaredColumns(const std::optional<std::string>& configXml);
    static AlteryxTextInputTable fromConfigurationXml(const std::optional<std::string>& configXml,
                                                      const std::string& annotation);
    static AlteryxTextInputTable fromJson(const nlohmann::ordered_json& json);
    // Blank, malformed or non-object text gives the empty table.
    static AlteryxTextInputTable fromJsonString(const std::optional<std::string>& text);
    nlohmann::ordered_json toJson() const;
    std::string toJsonString() const;

    // Empty cells do not count; a column with no value is text.
    AlteryxTextInputColumnType columnType(std::size_t column) const;
    std::vector<AclField> toAclFields() const;
    // CREATE OR REPLACE TABLE ... AS SELECT ... FROM (VALUES ...); every name quoted, every value
    // a text literal, typed columns cast from it.
    std::string buildCreateTableSql(const std::string& tableName) const;

    bool operator==(const AlteryxTextInputTable&) const = default;
};

// "<task id>_<flow name token>".
std::string alteryxTextInputTableName(const std::string& flowName, const std::string& taskId);

struct AlteryxTextInputCreateStatement {
    std::string sql;
    std::string tableName;
    std::string taskId;
};

// One statement per task of the flow that carries "alteryxTextInputJson", in task order.
std::vector<AlteryxTextInputCreateStatement> textInputCreateStatements(const nlohmann::ordered_json& flowJson);
// Renames those tasks' tables (inputData, outputTableName) to "<id>_<flow name token>" in place.
void applyFlowScopedTextInputTableNames(nlohmann::ordered_json& flowJson, const std::string& flowName);

}  // namespace fernhollow
