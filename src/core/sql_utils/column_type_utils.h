#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

// The five types a column can be given in the table schema editor.
enum class EditableColumnType { string, numeric, date, dateTime, boolean };

// The kind an importer proposes for a text column from its samples.
enum class InferredTextColumnKind { string, numeric, date, dateTime };

std::string editableColumnTypeWord(EditableColumnType type);       // "String", "Numeric", ...
std::string toString(EditableColumnType type);                      // "EditableColumnType.<member>"
std::string toString(InferredTextColumnKind kind);                  // "InferredTextColumnKind.<member>"

// One column of the schema editor's working copy: what the functions below read of it.
struct TableSchemaColumnEdit {
    std::string oldName;
    std::string newName;
    EditableColumnType oldType = EditableColumnType::string;
    EditableColumnType newType = EditableColumnType::string;
    std::optional<TextDateFormat> dateFormat;
    std::optional<TextDateTimeFormat> dateTimeFormat;
};

// The name between double quotes, every inner double quote doubled (always quotes).
std::string sqlQuoteIdentifier(const std::string& name);

// The SELECT expression that reads the old column as the new type.
std::string castExpressionForColumn(const std::string& oldName, EditableColumnType oldType, EditableColumnType newType,
                                    std::optional<TextDateFormat> dateFormat = std::nullopt,
                                    std::optional<TextDateTimeFormat> dateTimeFormat = std::nullopt);

std::vector<std::string> schemaChangeWarnings(const std::vector<TableSchemaColumnEdit>& edits);
// None when every new name is acceptable, else the message of the first problem.
std::optional<std::string> validateColumnNames(const std::vector<TableSchemaColumnEdit>& edits);
bool isValidTableColumnName(const std::string& name);

EditableColumnType editableTypeFromDuckDb(const std::string& duckDbType);
InferredTextColumnKind inferTextColumnKind(const std::vector<std::string>& samples);
int guessNumericDecimalsFromSamples(const std::vector<std::string>& samples, int most = 8);

}  // namespace fernhollow
