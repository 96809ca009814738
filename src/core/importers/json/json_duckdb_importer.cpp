#include "core/importers/json/json_duckdb_importer.h"

#include <filesystem>
#include <iostream>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/importers/import_column_names.h"
#include "core/importers/import_table_writer.h"
#include "core/importers/json/json_document_reader.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/qxj/import_json_qxj_command.h"
#include "core/utils/fernhollow_exception.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kNoRows = "No rows found at the selected JSON path.";

// The parser's own message for text that is not JSON.
Json readJsonDocumentOrThrow(const std::string& text) {
    try {
        return readJsonDocument(text);
    } catch (const JsonSyntaxError& error) {
        throw FernhollowException(std::string("Invalid JSON: ") + error.what());
    }
}

template <class T>
T at(const std::vector<T>& list, std::size_t i, T fallback) {
    return i < list.size() ? list[i] : fallback;
}

}  // namespace

int64_t JsonDuckDbImporter::importJsonArrayToDuckDb(DuckDbManager& manager, const JsonImportConfig& config,
                                                    const Json& records, const std::function<void(int64_t)>& logStep,
                                                    const std::function<void()>& provenanceStep, bool writeCommandLog) {
    if (!manager.isOpen()) throw FernhollowException("No DuckDB project is currently open.");
    if (!records.is_array() || records.empty()) throw FernhollowException(kNoRows);
    const std::vector<std::string> names = sanitizeImportColumnNames(config.columnNames);
    std::vector<ImportColumn> columns;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string type = at<std::string>(config.columnTypes, i, "string");
        if (type == "ignore") continue;
        columns.push_back({names[i], type, at<std::string>(config.columnDateFormats, i, ""),
                           at<std::string>(config.columnDateTimeFormats, i, ""), at(config.columnDecimals, i, 2)});
        positions.push_back(i);
    }
    if (columns.empty()) throw FernhollowException("JSON import has no columns to import (all columns are Ignore).");

    ImportTableWriter writer(manager, config.tableName, columns);
    std::vector<std::string> texts(columns.size());
    std::vector<std::string_view> cells(columns.size());
    for (const Json& record : records) {
        if (record.is_object()) {
            for (std::size_t k = 0; k < positions.size(); ++k) {
                const std::string key = at<std::string>(config.sourceKeys, positions[k], config.columnNames[positions[k]]);
                texts[k] = JsonTabularParser::jsonValueToCellString(JsonTabularParser::valueAtSourceKey(record, key));
            }
        } else if (record.is_array()) {
            for (std::size_t k = 0; k < positions.size(); ++k) {
                texts[k] = positions[k] < record.size() ? JsonTabularParser::jsonValueToCellString(&record[positions[k]]) : "";
            }
        } else if (names.size() == 1) {
            texts[0] = JsonTabularParser::jsonValueToCellString(&record);
        } else {
            continue;  // a single value fills no row of several columns
        }
        for (std::size_t k = 0; k < texts.size(); ++k) cells[k] = texts[k];
        writer.appendRow(cells);
    }
    const int64_t count = writer.commit();
    if (provenanceStep) provenanceStep();
    if (writeCommandLog && logStep) logStep(count);
    return count;
}

int64_t JsonDuckDbImporter::importJsonConfigToDuckDb(DuckDbManager& manager, const JsonImportConfig& config,
                                                     const std::string& logSource, bool writeCommandLog,
                                                     const std::optional<std::string>& originFlowId) {
    if (!manager.isOpen()) throw FernhollowException("No DuckDB project is currently open.");
    std::error_code ec;
    if (!std::filesystem::exists(config.filePath, ec)) throw FernhollowException("JSON file not found: " + config.filePath);
    // Read as the preview read it: UTF-8, else Latin-1.
    const Json document = readJsonDocumentOrThrow(readJsonFileText(config.filePath));
    // The parser's checks, without flattening every record a second time.
    if (JsonTabularParser::discoverDataPaths(document).empty()) {
        throw FernhollowException(JsonTabularParser::parseDecoded(document, config.recordsPath).error.value_or(kNoRows));
    }
    const Json* records = JsonTabularParser::resolveNodeAtPath(document, config.recordsPath);
    if (!records || !records->is_array()) throw FernhollowException("JSON records path no longer resolves to an array.");

    const std::string command = buildImportJsonSqlCommand(config);
    const bool flow = logSource == "Visual Flow" || logSource == "Flow";
    auto provenance = [&] {
        try {
            TableMetadataRegistry::recordCreation(logSource, command, manager, config.tableName,
                                                  flow ? originFlowId : std::nullopt);
        } catch (const std::exception& error) {
            std::cerr << "Warning: Failed to record JSON import table metadata: " << error.what() << '\n';
        }
    };
    auto log = [&](int64_t rows) {
        if (manager.logger()) manager.logger()->logJsonImport(config.tableName, command, rows, logSource);
    };
    return importJsonArrayToDuckDb(manager, config, *records, log, provenance, writeCommandLog);
}

}  // namespace fernhollow
