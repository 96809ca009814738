#include "core/importers/odbc/odbc_duckdb_importer.h"

#include <regex>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/duckdb/duckdb_exception.h"
#include "core/importers/odbc/odbc_aside_table_writer.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace odbc_duckdb_importer_detail {

std::string odbcNumberText(const std::string& text) { return "replace(trim(" + text + "), ',', '')"; }

// A driver may write a number with an exponent ("9.5e-04"): written out, the decimal cast rounds
// it as it rounds the plain text.
std::string odbcDecimalText(const std::string& text) { return duckDbExponentWrittenOutExpr(odbcNumberText(text)); }

bool odbcTypeStartsWith(const std::string& type, const char* prefix) { return config_text::startsWith(type, prefix); }

// A date or timestamp of a year before Christ in the form DuckDB reads: PostgreSQL writes
// "0044-03-15 10:00:00 BC", DuckDB takes "0044-03-15 (BC) 10:00:00", and its date cast would read
// the first form as the year after Christ.
std::string odbcEraText(const std::string& text) {
    return "regexp_replace(" + text + R"(, '^\s*([0-9]+-[0-9]+-[0-9]+)(|.*?[^A-Za-z\s])\s*BC\s*$', '\1 (BC)\2', 'i'))";
}

// The type the request gives a source column; text when it names none.
OdbcColumnType odbcRequestedType(const OdbcImportRequest& request, const std::string& column) {
    auto found = request.columnTypes.find(config_text::toLower(config_text::trim(column)));
    return found == request.columnTypes.end() ? OdbcColumnType{} : odbcColumnTypeOf(found->second, column);
}

}  // namespace odbc_duckdb_importer_detail

using namespace odbc_duckdb_importer_detail;

int64_t OdbcImportResult::rowCount() const {
    int64_t n = 0;
    for (const OdbcImportedTable& table : tables) n += table.rowCount;
    return n;
}

std::string OdbcImportResult::tableName() const { return tables.empty() ? "" : tables.front().tableName; }

OdbcImportResult OdbcImportResult::single(const std::string& tableName, int64_t rowCount) {
    return OdbcImportResult{{OdbcImportedTable{tableName, rowCount}}};
}

std::string odbcCastExpression(const std::string& text, const std::string& duckType) {
    const std::string type = config_text::toUpper(config_text::trim(duckType));
    if (odbcTypeStartsWith(type, "DECIMAL") || odbcTypeStartsWith(type, "NUMERIC")) {
        return "TRY_CAST(" + odbcDecimalText(text) + " AS " + type + ")";
    }
    if (type == "INTEGER" || type == "BIGINT") {
        // A whole number only: a text with a fraction is no integer.
        return "TRY_CAST(CASE WHEN regexp_full_match(" + odbcNumberText(text) + ", '[+-]?[0-9]+') THEN " +
               odbcNumberText(text) + " END AS " + type + ")";
    }
    if (type == "DOUBLE") return "TRY_CAST(" + odbcNumberText(text) + " AS DOUBLE)";
    if (type == "BOOLEAN") {
        return "CASE lower(trim(" + text + ")) WHEN '1' THEN TRUE WHEN 'true' THEN TRUE WHEN 'yes' THEN TRUE "
               "WHEN '0' THEN FALSE WHEN 'false' THEN FALSE WHEN 'no' THEN FALSE END";
    }
    if (type == "BLOB") {
        // Drivers hand binary values over as hexadecimal text.
        return "CASE WHEN regexp_full_match(trim(" + text + "), '([0-9A-Fa-f]{2})*') THEN unhex(trim(" + text +
               ")) END";
    }
    if (type == "DATE" || type == "TIMESTAMP" || type == "TIMESTAMPTZ") return "TRY_CAST(" + odbcEraText(text) + " AS " + type + ")";
    if (type == "TIME") return "TRY_CAST(" + text + " AS TIME)";
    return text;
}

namespace {

std::string odbcScaleOf(const std::string& type) {
    static const std::regex scalePattern(R"(\(\s*\d+\s*,\s*(\d+)\s*\))");
    std::smatch match;
    return std::regex_search(type, match, scalePattern) ? match[1].str() : "0";
}

}  // namespace

std::string odbcExactType(const std::string& duckType) {
    return duckDbExactNumberType(std::stoi(odbcScaleOf(config_text::toUpper(duckType))));
}

// Only a text with more fraction digits than the scale can round, so only those are read exactly.
std::optional<std::string> odbcExactExpression(const std::string& text, const std::string& duckType) {
    const std::string type = config_text::toUpper(duckType);
    if (!odbcTypeStartsWith(type, "DECIMAL") && !odbcTypeStartsWith(type, "NUMERIC")) return std::nullopt;
    const std::string scale = odbcScaleOf(type);
    const std::string exact = odbcExactType(duckType);
    return "CASE WHEN regexp_matches(" + odbcNumberText(text) + ", '[.][0-9]{" + std::to_string(std::stoi(scale) + 1) +
           "}|[eE]') THEN TRY_CAST(" + odbcDecimalText(text) + " AS " + exact + ") ELSE TRY_CAST(" +
           odbcCastExpression(text, duckType) + " AS " + exact + ") END";
}

OdbcImportResult importOdbcQueryToDuckDb(DuckDbManager& manager, OdbcConnection& connection,
                                         const OdbcImportConfig& config, const OdbcImportRequest& request,
                                         ConversionCheck* check) {
    if (!manager.isOpen()) throw FernhollowException("No DuckDB project is currently open.");
    // Integers come as numbers where their column is of that kind, dates and timestamps as the
    // source's own text where the driver would reprint them.
    const auto readAs = [&](const OdbcResultColumn& column) {
        using Kind = OdbcColumnType::Kind;
        switch (odbcRequestedType(request, column.name).kind) {
            case Kind::integer:
            case Kind::bigint: return OdbcReadAs::integer;
            case Kind::date: return OdbcReadAs::date;
            case Kind::timestamp: return OdbcReadAs::timestamp;
            case Kind::timestamptz: return OdbcReadAs::instant;
            default: return OdbcReadAs::text;
        }
    };
    auto cursor = connection.openCursor(request.sql, readAs, config.batchSize);
    const auto& sourceColumns = cursor->columns();

    for (std::size_t i = 0; i < sourceColumns.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            // DuckDB names are compared without case; it would rename the second one silently.
            if (config_text::equalsIgnoreCase(sourceColumns[i].name, sourceColumns[j].name)) {
                throw FernhollowException("The source query returns the column \"" + sourceColumns[i].name +
                                          "\" more than once; give each column a name of its own.");
            }
        }
    }
    std::vector<std::string> names;
    std::vector<OdbcColumnType> types;
    for (const OdbcResultColumn& column : sourceColumns) {
        names.push_back(column.name);
        types.push_back(odbcRequestedType(request, column.name));
    }

    int64_t rows = 0;
    ConversionCheck losses;
    {
        OdbcAsideTableWriter writer(manager, names, types);
        bool more = true;
        while (more) {
            more = cursor->fetchRows([&](const OdbcCursor::Cells& cells) {
                if (request.maxRows && rows >= *request.maxRows) return;
                writer.append(cells);
                ++rows;
            });
            if (request.maxRows && rows >= *request.maxRows) more = false;
            if (request.progress) request.progress(rows);
        }
        cursor.reset();
        losses = writer.commit(request.tableName);
    }
    if (check) *check = std::move(losses);

    OdbcImportConfig logged = config.copyWith(request.tableName);
    const std::string command = buildImportOdbcSqlCommand(logged);
    TableMetadataRegistry::recordCreation(request.createdSource, command, manager, request.tableName, request.originFlowId);
    if (request.writeCommandLog && manager.logger()) {
        SqlLogger::OdbcLabelParts label{config.connectionMode, config.dsnName, config.driverName, config.database,
                                        config.dbqPath};
        manager.logger()->logOdbcImport(request.tableName, command, label, rows);
    }
    return OdbcImportResult::single(request.tableName, rows);
}

}  // namespace fernhollow
