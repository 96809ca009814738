#include "core/sql_generators/parquet_import_sql.h"

#include <stdexcept>

#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_generators/file_path_literal.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_type_map.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow {

namespace {


std::string pathLiteral(const std::string& path) { return duckDbFileReaderPathLiteral(gentext::forwardSlashes(path)); }

std::string castExprForParquetColumn(const ParquetColumnImportSpec& spec) {
    const std::string column = sqlQuoteIdentifier(spec.name);
    const std::string key = gentext::toLower(spec.typeKey);
    if (key == "numeric") {
        // A file's integers and decimals exactly (a double holds 15 digits); other values through
        // a double, as text such as "1e5" reads.
        // A text column's exponent is written out first (the type is known when the statement binds).
        const std::string type = duckDbCsvDecimalType(clampImportDecimals(spec.decimals.value_or(2)));
        const std::string exact = "(CASE WHEN typeof(" + column + ") = 'VARCHAR' THEN TRY_CAST(" +
                                  duckDbExponentWrittenOutExpr("CAST(" + column + " AS VARCHAR)") + " AS " + type +
                                  ") ELSE TRY_CAST(" + column + " AS " + type + ") END)";
        return "COALESCE(" + exact + ", TRY_CAST(TRY_CAST(" + column + " AS DOUBLE) AS " + type + "))";
    }
    if (key == "date") {
        return "(COALESCE(" + duckDbStringColumnToDateExpr(column, TextDateFormat::fromStorageId(spec.dateFormatId)) +
               ", " + duckDbNumericColumnToDateExpr(column) + "))";
    }
    if (key == "datetime") {
        const TextDateTimeFormat format =
            TextDateTimeFormat::fromStorageId(spec.dateTimeFormatId).value_or(TextDateTimeFormat::isoDateTime);
        return "(COALESCE(" + duckDbStringColumnToTimestampExpr(column, format) + ", " +
               duckDbNumericColumnToTimestampExpr(column) + "))";
    }
    if (key == "string") return "CAST(" + column + " AS VARCHAR)";
    return column;
}

}  // namespace

std::string buildCreateOrReplaceTableFromParquetSql(const std::optional<std::vector<ParquetColumnImportSpec>>& specs,
                                                    const std::string& path, const std::string& tableName) {
    const std::string simple =
        "CREATE OR REPLACE TABLE main." + sqlQuoteIdentifier(tableName) + " AS SELECT * FROM read_parquet(" + pathLiteral(path) + ")";
    if (!specs || specs->empty()) return simple;
    std::vector<const ParquetColumnImportSpec*> kept;
    bool allKeep = true;
    for (const ParquetColumnImportSpec& spec : *specs) {
        const std::string key = gentext::toLower(spec.typeKey);
        if (key == "ignore") continue;
        kept.push_back(&spec);
        if (key != "keep") allKeep = false;
    }
    if (kept.empty()) throw std::invalid_argument("Parquet import has no columns to import (all columns are Ignore).");
    if (allKeep && kept.size() == specs->size()) return simple;
    std::string sql = "CREATE OR REPLACE TABLE main." + sqlQuoteIdentifier(tableName) + " AS\nSELECT\n";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        sql += "  " + castExprForParquetColumn(*kept[i]) + " AS " + sqlQuoteIdentifier(kept[i]->name) +
               (i + 1 < kept.size() ? ",\n" : "\n");
    }
    return sql + "FROM read_parquet(" + pathLiteral(path) + ")";
}

std::string buildParquetColumnsGuardSql(const std::vector<std::string>& savedNames, const std::string& path,
                                        const std::string& sourcePath, const std::string& tableName) {
    static const std::string kChanges = "\x01";
    const std::string message = importColumnsChangedMessage(sourcePath, kChanges, tableName);
    const std::size_t at = message.find(kChanges);
    std::string saved;
    for (const std::string& name : savedNames) saved += (saved.empty() ? "" : ", ") + duckDbSqlStringLiteral(name);
    // The names of one side the other lacks, compared without regard to case.
    const auto lacking = [](const std::string& from, const std::string& in) {
        return "[x FOR x IN " + from + " IF NOT list_contains([lower(y) FOR y IN " + in + "], lower(x))]";
    };
    const auto named = [](const std::string& list) {
        return "array_to_string([concat('\"', x, '\"') FOR x IN " + list + "], ', ')";
    };
    return "SELECT CASE WHEN fh_changes <> '' THEN error(" + duckDbSqlStringLiteral(message.substr(0, at)) +
           " || fh_changes || " + duckDbSqlStringLiteral(message.substr(at + kChanges.size())) +
           ") END AS fh_columns_checked\nFROM (SELECT CASE WHEN len(fh_missing) > 0 THEN 'missing ' || " +
           named("fh_missing") + " ELSE '' END AS fh_changes\nFROM (SELECT " + lacking("fh_saved", "fh_now") +
           " AS fh_missing\nFROM (SELECT [" + saved +
           "]::VARCHAR[] AS fh_saved, (SELECT list(column_name) FROM (DESCRIBE SELECT * FROM read_parquet(" +
           pathLiteral(path) + "))) AS fh_now)))";
}

ParquetConversionCheckParts buildParquetConversionCheck(const std::vector<ParquetColumnImportSpec>& specs,
                                                        const std::string& path) {
    ParquetConversionCheckParts parts;
    parts.stage = "(SELECT file_row_number AS rowid, * FROM read_parquet(" + pathLiteral(path) + ", file_row_number=true))";
    for (const ParquetColumnImportSpec& spec : specs) {
        const std::string key = gentext::toLower(spec.typeKey);
        if (key != "numeric" && key != "date" && key != "datetime") continue;
        const std::string text = "CAST(" + sqlQuoteIdentifier(spec.name) + " AS VARCHAR)";
        ConversionCheckColumn column{spec.name, text, castExprForParquetColumn(spec), std::nullopt, std::nullopt, std::nullopt};
        if (key == "numeric") {
            column.exactType = duckDbExactNumberType(clampImportDecimals(spec.decimals.value_or(2)));
            column.exactExpr = "TRY_CAST(" + duckDbExponentWrittenOutExpr(text) + " AS " + *column.exactType + ")";
        }
        parts.columns.push_back(std::move(column));
    }
    return parts;
}

std::vector<ParquetColumnImportSpec> parquetColumnSpecsOfFields(const std::vector<AclField>& fields) {
    std::vector<ParquetColumnImportSpec> specs;
    for (const AclField& field : fields) {
        std::string key = parquetTypeKeyFromAclType(field.type);
        if (field.type == "Ignore") key = "ignore";
        if (field.aclFieldType && gentext::startsWith(*field.aclFieldType, "parquet_keep")) key = "keep";
        // The formats the wizard showed travel in the field's mark.
        specs.push_back({field.name, key, parquetDateFormatIdFromMark(field.aclFieldType),
                         parquetDateTimeFormatIdFromMark(field.aclFieldType), field.decimals});
    }
    return specs;
}

std::string buildDescribeParquetSql(const std::string& path) {
    return "DESCRIBE SELECT * FROM read_parquet(" + pathLiteral(path) + ")";
}

std::string buildParquetPreviewSql(const std::string& path) {
    return "SELECT * FROM read_parquet(" + pathLiteral(path) + ") LIMIT 100";
}

// Through the program's one type map: an integer or decimal kind is numeric, nested types
// (STRUCT, MAP, lists) and INTERVAL keep the file's own type whatever their text mentions.
std::string parquetTypeKeyFromDuckDbType(const std::string& duckDbType) {
    const std::string upper = gentext::toUpper(gentext::trim(duckDbType));
    if (upper.empty()) return "keep";
    // A time of day is no point in time: it keeps its own type.
    if (upper == "TIME" || gentext::startsWith(upper, "TIME WITH")) return "keep";
    const std::string category = DuckDbTypeMap::categoryOf(gentext::trim(duckDbType));
    if (category == "Numeric") return "numeric";
    if (category == "Date") return "date";
    if (category == "Datetime") return "datetime";
    return "keep";
}

// Integers 0, floating point 2, DECIMAL its own scale clamped to 0..18; none for other types.
std::optional<int> parquetDecimalsFromDuckDbType(const std::string& duckDbType) {
    const std::string text = gentext::trim(duckDbType);
    if (text.empty()) return std::nullopt;
    const DuckDbFieldShape shape = DuckDbTypeMap::shapeOf(text);
    if (shape.category != "Numeric") return std::nullopt;
    if (shape.exactDecimal) return clampImportDecimals(shape.decimals.value_or(2));
    if (shape.decimals) return 2;  // floating point
    return 0;
}

std::string aclTypeFromParquetTypeKey(const std::string& typeKey) {
    const std::string key = gentext::toLower(typeKey);
    if (key == "string") return "Character";
    if (key == "numeric") return "Numeric";
    if (key == "date") return "Date";
    if (key == "datetime") return "Datetime";
    if (key == "ignore") return "Ignore";
    return "Keep";
}

std::string parquetTypeKeyFromAclType(const std::string& category) {
    if (category == "Numeric") return "numeric";
    if (category == "Date") return "date";
    if (category == "Datetime" || category == "DateTime") return "datetime";
    if (category == "Ignore") return "ignore";
    if (category == "Character" || category == "ASCII" || category == "String") return "string";
    return "keep";
}

std::string encodeParquetImportTaskInputData(const std::string& path) {
    return "PARQUET|" + gentext::trim(path);
}

std::optional<std::string> decodeParquetImportTaskInputData(const std::optional<std::string>& text) {
    if (!text || !gentext::startsWith(*text, "PARQUET|")) return std::nullopt;
    std::string path = gentext::trim(std::string_view(*text).substr(8));
    if (path.empty()) return std::nullopt;
    return path;
}

bool isParquetImportTaskInputData(const std::optional<std::string>& text) {
    return decodeParquetImportTaskInputData(text).has_value();
}

namespace {
constexpr std::string_view kDateMark = "parquet_date:";
constexpr std::string_view kDateTimeMark = "parquet_datetime:";

std::optional<std::string> markedId(const std::optional<std::string>& mark, std::string_view prefix) {
    if (!mark || mark->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return mark->substr(prefix.size());
}
}  // namespace

std::string parquetDateFieldMark(const std::string& dateFormatId) { return std::string(kDateMark) + dateFormatId; }

std::string parquetDateTimeFieldMark(const std::string& dateTimeFormatId) {
    return std::string(kDateTimeMark) + dateTimeFormatId;
}

std::optional<std::string> parquetDateFormatIdFromMark(const std::optional<std::string>& aclFieldType) {
    return markedId(aclFieldType, kDateMark);
}

std::optional<std::string> parquetDateTimeFormatIdFromMark(const std::optional<std::string>& aclFieldType) {
    return markedId(aclFieldType, kDateTimeMark);
}

}  // namespace fernhollow
