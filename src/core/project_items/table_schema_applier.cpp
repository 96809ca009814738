/*
 * Rebuilds a table with renamed or retyped columns by selecting it into a temporary table,
 * dropping the old one and renaming the copy. columnsFromSchema supplies rows whose old and new
 * state are equal, edits go into the new fields, and buildStatements turns the rows into three
 * statements that apply runs in order. The rebuilt table has just the columns in the vector, in
 * that order, so a row left out means a column dropped.
 */
#include "core/project_items/table_schema_applier.h"

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/project_session.h"
#include "core/duckdb/table_fields_loader.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

bool TableSchemaApplier::isDirty(const TableSchemaColumnEdit& column) {
    return column.newName != column.oldName || column.newType != column.oldType;
}

std::vector<TableSchemaColumnEdit> TableSchemaApplier::columnsFromSchema(const DbRows& describeRows) {
    std::vector<TableSchemaColumnEdit> columns;
    for (const auto& [name, type] : TableFieldsLoader::describedColumns(describeRows)) {
        TableSchemaColumnEdit column;
        column.oldName = column.newName = name;
        column.oldType = column.newType = editableTypeFromDuckDb(type);
        columns.push_back(column);
    }
    return columns;
}

// The result is not quoted yet; buildStatements quotes it. Double quotes are removed, so My"Table
// gives MyTable__qxj_schema_tmp.
std::string TableSchemaApplier::tempTableName(const std::string& tableName) {
    return config_text::replaceAll(tableName, "\"", "") + "__qxj_schema_tmp";
}

std::vector<std::string> TableSchemaApplier::buildStatements(const std::vector<TableSchemaColumnEdit>& columns,
                                                             const std::string& tableName) {
    using T = EditableColumnType;
    if (columns.empty()) throw FernhollowException("At least one column is required.");
    const std::string table = sqlQuoteIdentifier(tableName);
    const std::string temp = sqlQuoteIdentifier(tempTableName(tableName));
    std::string select = "CREATE TABLE main." + temp + " AS SELECT\n";
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        // A format is passed on only when text becomes the matching date type; one left in the row
        // for another conversion is ignored.
        const bool textToDate = c.oldType == T::string && c.newType == T::date;
        const bool textToDateTime = c.oldType == T::string && c.newType == T::dateTime;
        const std::string expression =
            castExpressionForColumn(c.oldName, c.oldType, c.newType, textToDate ? c.dateFormat : std::nullopt,
                                    textToDateTime ? c.dateTimeFormat : std::nullopt);
        const std::string wanted = config_text::trim(c.newName);
        // A cast needs the alias even when the name is unchanged, because DuckDB would otherwise
        // name the column after the expression.
        const bool plain = expression == sqlQuoteIdentifier(c.oldName) && wanted == c.oldName;
        select += "  " + (plain ? expression : expression + " AS " + sqlQuoteIdentifier(wanted));
        select += i + 1 < columns.size() ? ",\n" : "\n";
    }
    select += "FROM main." + table;
    // The drop must come before the rename, which needs the table's name to be free.
    return {select, "DROP TABLE main." + table, "ALTER TABLE main." + temp + " RENAME TO " + table};
}

void TableSchemaApplier::apply(const std::vector<TableSchemaColumnEdit>& columns, DuckDbManager& manager,
                               const std::string& tableName) {
    // Building first means that an empty column list throws before a transaction is opened.
    const auto statements = buildStatements(columns, tableName);
    runInTransaction(manager, [&] {
        for (const auto& statement : statements) manager.execute(statement);
    });
}

}  // namespace fernhollow
