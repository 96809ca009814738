#include "core/importers/odbc/odbc_duckdb_importer.h"

#include <random>
#include <string_view>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/importers/import_table_writer.h"
#include "core/importers/odbc/odbc_client.h"
#include "core/importers/odbc/odbc_import_config.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/utils/config_text.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace odbc_duckdb_importer_detail {

std::string odbcStageName() {
    std::random_device device;
    std::mt19937_64 random(device());
    static const char* hex = "0123456789abcdef";
    std::string name = "__fernhollow_odbc_stage_";
    for (int i = 0; i < 16; ++i) name += hex[random() % 16];
    return name;
}

std::string odbcNumberText(const std::string& text) { return "replace(trim(" + text + "), ',', '')"; }

bool odbcTypeStartsWith(const std::string& type, const char* prefix) { return config_text::startsWith(type, prefix); }

// The exact reading of a number text, to tell a rounded value from the text.
std::optional<std::string> odbcExactExpression(const std::string& text, const std::string& duckType) {
    const std::string type = config_text::toUpper(duckType);
    if (odbcTypeStartsWith(type, "DECIMAL") || odbcTypeStartsWith(type, "NUMERIC") || type == "INTEGER" || type == "BIGINT") {
        return "TRY_CAST(" + odbcNumberText(text) + " AS DECIMAL(38, 12))";
    }
    return std::nullopt;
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
        return "TRY_CAST(" + odbcNumberText(text) + " AS " + type + ")";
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
    if (type == "DATE" || type == "TIME" || type == "TIMESTAMP") return "TRY_CAST(" + text + " AS " + type + ")";
    return text;
}

OdbcImportResult importOdbcQueryToDuckDb(DuckDbManager& manager, OdbcConnection& connection,
                                         const OdbcImportConfig& config, const OdbcImportRequest& request,
                                         ConversionCheck* check) {
    if (!manager.isOpen()) throw FernhollowException("No DuckDB project is currently open.");
    auto cursor = connection.openCursor(request.sql);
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
    std::vector<ImportColumn> staged;
    std::vector<std::string> names;
    std::vector<std::string> types;
    for (std::size_t i = 0; i < sourceColumns.size(); ++i) {
        ImportColumn column;
        column.name = "c" + std::to_string(i + 1);
        column.typeKey = "text";
        staged.push_back(column);
        names.push_back(sourceColumns[i].name);
        auto found = request.columnTypes.find(config_text::toLower(config_text::trim(sourceColumns[i].name)));
        types.push_back(found == request.columnTypes.end() ? "VARCHAR" : found->second);
    }

    const std::string stage = odbcStageName();
    int64_t rows = 0;
    {
        ImportTableWriter writer(manager, stage, staged);
        std::vector<std::vector<std::optional<std::string>>> block;
        std::vector<std::string_view> cells(staged.size());
        bool more = true;
        while (more && cursor->fetchBlock(block)) {
            for (const auto& row : block) {
                if (request.maxRows && rows >= *request.maxRows) {
                    more = false;
                    break;
                }
                for (std::size_t c = 0; c < cells.size(); ++c) {
                    cells[c] = c < row.size() && row[c] ? std::string_view(*row[c]) : std::string_view();
                }
                writer.appendRow(cells);
                ++rows;
            }
            if (request.progress) request.progress(rows);
        }
        cursor.reset();
        writer.commit();
    }

    std::vector<ConversionCheckColumn> checked;
    std::string selectList;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string text = sqlQuoteIdentifier(staged[i].name);
        const std::string cast = odbcCastExpression(text, types[i]);
        selectList += (i ? ", " : "") + cast + " AS " + sqlQuoteIdentifier(names[i]);
        if (cast != text) checked.push_back({names[i], text, cast, odbcExactExpression(text, types[i])});
    }
    const std::string stageRef = "main." + sqlQuoteIdentifier(stage);
    const std::string target = "main." + sqlQuoteIdentifier(request.tableName);
    try {
        ConversionCheck losses = runConversionCheck(manager, stageRef, checked);
        manager.execute("BEGIN TRANSACTION");
        try {
            manager.execute("DROP TABLE IF EXISTS " + target);
            manager.execute("CREATE TABLE " + target + " AS SELECT " + selectList + " FROM " + stageRef +
                            " ORDER BY rowid");
            manager.execute("DROP TABLE " + stageRef);
            manager.execute("COMMIT");
        } catch (...) {
            try {
                manager.execute("ROLLBACK");
            } catch (const std::exception&) {
            }
            throw;
        }
        if (check) *check = std::move(losses);
    } catch (...) {
        try {
            manager.execute("DROP TABLE IF EXISTS " + stageRef);
        } catch (const std::exception&) {
        }
        throw;
    }

    OdbcImportConfig logged = config.copyWith(request.tableName);
    const std::string command = buildImportOdbcSqlCommand(logged);
    TableMetadataRegistry::recordCreation("odbc_import", command, manager, request.tableName, request.originFlowId);
    if (request.writeCommandLog && manager.logger()) {
        SqlLogger::OdbcLabelParts label{config.connectionMode, config.dsnName, config.driverName, config.database,
                                        config.dbqPath};
        manager.logger()->logOdbcImport(request.tableName, command, label, rows);
    }
    return OdbcImportResult::single(request.tableName, rows);
}

}  // namespace fernhollow
