#include "core/importers/odbc/odbc_duckdb_importer.h"

#include <duckdb.h>

#include <mutex>
#include <random>
#include <regex>
#include <string_view>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/duckdb/duckdb_exception.h"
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

// The exact reading of a decimal text, to tell a rounded value from the text. Only a text with
// more fraction digits than the scale can round, so only those are read exactly. (An integer text
// with a fraction does not convert at all.)
std::optional<std::string> odbcExactExpression(const std::string& text, const std::string& duckType) {
    const std::string type = config_text::toUpper(duckType);
    if (!odbcTypeStartsWith(type, "DECIMAL") && !odbcTypeStartsWith(type, "NUMERIC")) return std::nullopt;
    static const std::regex scalePattern(R"(\(\s*\d+\s*,\s*(\d+)\s*\))");
    std::smatch match;
    const std::string scale = std::regex_search(type, match, scalePattern) ? match[1].str() : "0";
    return "CASE WHEN regexp_matches(" + odbcNumberText(text) + ", '[.][0-9]{" + std::to_string(std::stoi(scale) + 1) +
           "}') THEN TRY_CAST(" + odbcNumberText(text) + " AS DECIMAL(38, 12)) ELSE " +
           odbcCastExpression(text, duckType) + " END";
}

// The source's rows as text, appended a data chunk at a time into a temporary table of VARCHAR columns
// c1..cn. Empty texts stay empty texts; only a NULL is NULL. Holds the statement lock.
class OdbcStageWriter {
public:
    OdbcStageWriter(DuckDbManager& manager, const std::string& table, std::size_t columns)
        : manager_(manager), lock_(manager.statementMutex()), columns_(columns) {
        std::string definitions;
        for (std::size_t c = 0; c < columns; ++c) {
            definitions += (c ? ", " : "") + std::string("c") + std::to_string(c + 1) + " VARCHAR";
        }
        // A temporary table: the text never goes to the project file, only the typed table does.
        manager.execute("CREATE TEMP TABLE " + sqlQuoteIdentifier(table) + " (" + definitions + ")");
        if (duckdb_appender_create_ext(manager.rawConnection(), "temp", "main", table.c_str(), &appender_) ==
            DuckDBError) {
            const std::string error = appender_ ? duckdb_appender_error(appender_) : "unknown error";
            throw DuckDbException("Error opening the appender: " + error);
        }
        std::vector<duckdb_logical_type> types(columns);
        for (auto& type : types) type = duckdb_create_logical_type(DUCKDB_TYPE_VARCHAR);
        chunk_ = duckdb_create_data_chunk(types.data(), types.size());
        for (auto& type : types) duckdb_destroy_logical_type(&type);
        capacity_ = duckdb_vector_size();
    }
    ~OdbcStageWriter() { close(); }
    OdbcStageWriter(const OdbcStageWriter&) = delete;
    OdbcStageWriter& operator=(const OdbcStageWriter&) = delete;

    void append(const OdbcCursor::CellViews& cells) {
        for (idx_t c = 0; c < columns_; ++c) {
            duckdb_vector vector = duckdb_data_chunk_get_vector(chunk_, c);
            if (c < cells.size() && cells[c]) {
                duckdb_vector_assign_string_element_len(vector, filled_, cells[c]->data(), cells[c]->size());
            } else {
                duckdb_vector_ensure_validity_writable(vector);
                duckdb_validity_set_row_invalid(duckdb_vector_get_validity(vector), filled_);
            }
        }
        if (++filled_ == capacity_) flush();
    }
    void finish() {
        flush();
        if (duckdb_appender_close(appender_) == DuckDBError) {
            throw DuckDbException(std::string("Error appending rows: ") + duckdb_appender_error(appender_));
        }
        close();
    }

private:
    void flush() {
        if (filled_ == 0) return;
        duckdb_data_chunk_set_size(chunk_, filled_);
        if (duckdb_append_data_chunk(appender_, chunk_) == DuckDBError) {
            throw DuckDbException(std::string("Error appending rows: ") + duckdb_appender_error(appender_));
        }
        duckdb_data_chunk_reset(chunk_);
        filled_ = 0;
        if (manager_.isUserCancelRequested()) throw DuckDbCancelledException();
    }
    void close() {
        if (chunk_) duckdb_destroy_data_chunk(&chunk_);
        if (appender_) duckdb_appender_destroy(&appender_);
        chunk_ = nullptr;
        appender_ = nullptr;
    }

    DuckDbManager& manager_;
    std::unique_lock<std::recursive_mutex> lock_;
    idx_t columns_;
    duckdb_appender appender_ = nullptr;
    duckdb_data_chunk chunk_ = nullptr;
    idx_t capacity_ = 0;
    idx_t filled_ = 0;
};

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
    std::vector<std::string> stagedNames;
    std::vector<std::string> names;
    std::vector<std::string> types;
    for (std::size_t i = 0; i < sourceColumns.size(); ++i) {
        stagedNames.push_back("c" + std::to_string(i + 1));
        names.push_back(sourceColumns[i].name);
        auto found = request.columnTypes.find(config_text::toLower(config_text::trim(sourceColumns[i].name)));
        types.push_back(found == request.columnTypes.end() ? "VARCHAR" : found->second);
    }

    const std::string stage = odbcStageName();
    const std::string stageRef = "temp.main." + sqlQuoteIdentifier(stage);
    int64_t rows = 0;
    try {
        OdbcStageWriter writer(manager, stage, names.size());
        bool more = true;
        while (more) {
            more = cursor->fetchRows([&](const OdbcCursor::CellViews& cells) {
                if (request.maxRows && rows >= *request.maxRows) return;
                writer.append(cells);
                ++rows;
            });
            if (request.maxRows && rows >= *request.maxRows) more = false;
            if (request.progress) request.progress(rows);
        }
        cursor.reset();
        writer.finish();
    } catch (...) {
        cursor.reset();
        try {
            manager.execute("DROP TABLE IF EXISTS " + stageRef);
        } catch (const std::exception&) {
        }
        throw;
    }

    std::vector<ConversionCheckColumn> checked;
    std::string selectList;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string text = sqlQuoteIdentifier(stagedNames[i]);
        const std::string cast = odbcCastExpression(text, types[i]);
        selectList += (i ? ", " : "") + cast + " AS " + sqlQuoteIdentifier(names[i]);
        if (cast != text) checked.push_back({names[i], text, cast, odbcExactExpression(text, types[i])});
    }
    const std::string target = "main." + sqlQuoteIdentifier(request.tableName);
    try {
        ConversionCheck losses = runConversionCheck(manager, stageRef, checked);
        manager.execute("BEGIN TRANSACTION");
        try {
            manager.execute("DROP TABLE IF EXISTS " + target);
            // DuckDB keeps the insertion order of a plain scan, so the rows stay in the source's order.
            manager.execute("CREATE TABLE " + target + " AS SELECT " + selectList + " FROM " + stageRef);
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
    TableMetadataRegistry::recordCreation(request.createdSource, command, manager, request.tableName, request.originFlowId);
    if (request.writeCommandLog && manager.logger()) {
        SqlLogger::OdbcLabelParts label{config.connectionMode, config.dsnName, config.driverName, config.database,
                                        config.dbqPath};
        manager.logger()->logOdbcImport(request.tableName, command, label, rows);
    }
    return OdbcImportResult::single(request.tableName, rows);
}

}  // namespace fernhollow
