#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/duckdb/import_conversion_check.h"
#include "core/records/acl_field.h"

namespace fernhollow {

// One column of a Parquet file and how to import it.
struct ParquetColumnImportSpec {
    std::string name{};
    std::string typeKey;  // "keep", "string", "numeric", "date", "datetime", "ignore" (any case)
    std::optional<std::string> dateFormatId{};
    std::optional<std::string> dateTimeFormatId{};
    std::optional<int> decimals{};
};

// The CREATE OR REPLACE TABLE statement that imports a Parquet file, without the final ";".
// Throws std::invalid_argument "Parquet import has no columns to import (all columns are Ignore)."
// when specs are given and every one is ignored.
std::string buildCreateOrReplaceTableFromParquetSql(const std::optional<std::vector<ParquetColumnImportSpec>>& specs,
                                                    const std::string& path, const std::string& tableName);
// A statement that stops an import whose file no longer has the columns `savedNames` (a task's
// fields, ignored ones too), in any order and letter case: it raises the application's message
// naming `sourcePath`, the columns missing, and `tableName`, before the table is touched. It
// returns one row otherwise; a column the file gained is told after the run (checkParquetImportTasks).
std::string buildParquetColumnsGuardSql(const std::vector<std::string>& savedNames, const std::string& path,
                                        const std::string& sourcePath, const std::string& tableName);
// The conversion check of an import of those specs: the file read with its row numbers as the
// stage, and each column converted to a number, date or date-time with its text and its cast (a
// number also with its exact reading, so that a rounded one is counted). No columns when nothing
// converts.
struct ParquetConversionCheckParts {
    std::string stage;
    std::vector<ConversionCheckColumn> columns;
};
ParquetConversionCheckParts buildParquetConversionCheck(const std::vector<ParquetColumnImportSpec>& specs,
                                                        const std::string& path);

// The specs of an Import Data task's Parquet fields, as the wizard stored them.
std::vector<ParquetColumnImportSpec> parquetColumnSpecsOfFields(const std::vector<AclField>& fields);

std::string buildDescribeParquetSql(const std::string& path);
std::string buildParquetPreviewSql(const std::string& path);

std::string parquetTypeKeyFromDuckDbType(const std::string& duckDbType);
std::optional<int> parquetDecimalsFromDuckDbType(const std::string& duckDbType);
std::string aclTypeFromParquetTypeKey(const std::string& typeKey);
std::string parquetTypeKeyFromAclType(const std::string& category);

// A task's Parquet field converted to a date or date-time keeps the wizard's format in its mark:
// "parquet_date:<storage id>", "parquet_datetime:<storage id>". The readers give the id, or none
// for another mark.
std::string parquetDateFieldMark(const std::string& dateFormatId);
std::string parquetDateTimeFieldMark(const std::string& dateTimeFormatId);
std::optional<std::string> parquetDateFormatIdFromMark(const std::optional<std::string>& aclFieldType);
std::optional<std::string> parquetDateTimeFormatIdFromMark(const std::optional<std::string>& aclFieldType);

// "PARQUET|" + the trimmed path.
std::string encodeParquetImportTaskInputData(const std::string& path);
// The trimmed path after "PARQUET|" (case-sensitive), none when absent or empty.
std::optional<std::string> decodeParquetImportTaskInputData(const std::optional<std::string>& text);
bool isParquetImportTaskInputData(const std::optional<std::string>& text);

}  // namespace fernhollow
