#include "core/importers/json/json_duckdb_importer.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/importers/excel/xlsx_sheet_profile.h"
#include "core/importers/import_cell_values.h"
#include "core/importers/import_column_choices.h"
#include "core/importers/import_column_names.h"
#include "core/importers/import_row_block_typer.h"
#include "core/importers/import_table_writer.h"
#include "core/importers/json/json_document_reader.h"
#include "core/importers/json/json_record_read_ahead.h"
#include "core/importers/json/json_tabular_parser.h"
#include "core/qxj/import_json_qxj_command.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/utils/config_text.h"
#include "core/utils/console_log.h"
#include "core/utils/fernhollow_exception.h"
#include "core/utils/ordered_block_pool.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kNoRows = "No rows found at the selected JSON path.";
constexpr const char* kNoPath = "JSON records path no longer resolves to an array.";
constexpr const char* kNoArray = "No array found in JSON. Use an array of objects, e.g. [{\"col\": \"val\"}, ...].";

// The parser's own message for text that is not JSON.
Json readJsonDocumentOrThrow(const std::string& text) {
    try {
        return readJsonDocument(text);
    } catch (const JsonSyntaxError& error) {
        throw FernhollowException(std::string("Invalid JSON: ") + error.what());
    }
}

template <class T>
T settingAt(const std::vector<T>& list, std::size_t i, T fallback) {
    return i < list.size() ? list[i] : fallback;
}

// The imported columns of a configuration and the cells of one record for them.
class RecordCells {
public:
    explicit RecordCells(const JsonImportConfig& config)
        : tellsNewKeys_(config.everyKeyListed), names_(sanitizeImportColumnNames(config.columnNames)) {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const std::string type = settingAt<std::string>(config.columnTypes, i, "string");
            if (type == "ignore") continue;
            columns_.push_back({names_[i], type, settingAt<std::string>(config.columnDateFormats, i, ""),
                                settingAt<std::string>(config.columnDateTimeFormats, i, ""), settingAt(config.columnDecimals, i, 2), true});
            positions_.push_back(i);
            keys_.emplace_back(settingAt<std::string>(config.sourceKeys, i, config.columnNames[i]));
            keyTexts_.push_back(settingAt<std::string>(config.sourceKeys, i, config.columnNames[i]));
        }
        // Every saved key, ignored ones too, and the objects they lie in: a record's other keys are new.
        for (std::size_t i = 0; i < config.columnNames.size(); ++i) {
            const std::string key = config_text::trim(settingAt<std::string>(config.sourceKeys, i, config.columnNames[i]));
            savedKeys_.insert(key);
            savedKeys_.insert(config_text::toLower(key));
            for (std::size_t dot = key.find('.'); dot != std::string::npos; dot = key.find('.', dot + 1))
                savedObjects_.insert(config_text::toLower(key.substr(0, dot)));
        }
        seen_.assign(keys_.size(), false);
        absent_.assign(keys_.size(), 0);
        texts_.resize(columns_.size());
        nulls_.resize(columns_.size());
        strings_.resize(columns_.size());
        cells_.resize(columns_.size());
    }

    const std::vector<ImportColumn>& columns() const { return columns_; }

    std::size_t width() const { return columns_.size(); }
    // The configuration's column (0-based) that imported column k is.
    std::size_t position(std::size_t k) const { return positions_[k]; }

    // False for a single value where several columns are configured: it fills no row.
    bool read(const Json& record) {
        if (!fill(record, texts_.data(), nulls_.data(), strings_.data())) return false;
        for (std::size_t k = 0; k < texts_.size(); ++k) cells_[k] = cellView(texts_[k], nulls_[k]);
        return true;
    }
    // A null or missing value has no data; "" is the empty text.
    static std::string_view cellView(const std::string& text, char isNull) {
        return isNull ? std::string_view() : std::string_view(text);
    }
    // The same into width() texts from `texts` on, whether each is null and whether it is a JSON
    // string, for a copy of these cells on another thread.
    bool fill(const Json& record, std::string* texts, char* nulls, char* strings) {
        if (record.is_object()) {
            anyObject_ = true;
            if (tellsNewKeys_) noteNewKeys(record, std::string());
            for (std::size_t k = 0; k < keys_.size(); ++k) {
                const Json* value = JsonTabularParser::valueAtSourceKey(record, keys_[k]);
                seen_[k] = seen_[k] || value != nullptr;
                if (!value) ++absent_[k];
                JsonTabularParser::jsonValueToCellString(value, texts[k]);
                nulls[k] = !value || value->is_null();
                strings[k] = JsonTabularParser::isStringCell(value);
            }
        } else if (record.is_array()) {
            for (std::size_t k = 0; k < positions_.size(); ++k) {
                const Json* value = positions_[k] < record.size() ? &record[positions_[k]] : nullptr;
                if (value) {
                    JsonTabularParser::jsonValueToCellString(value, texts[k]);
                } else {
                    texts[k].clear();
                }
                nulls[k] = !value || value->is_null();
                strings[k] = JsonTabularParser::isStringCell(value);
            }
        } else if (names_.size() == 1) {
            JsonTabularParser::jsonValueToCellString(&record, texts[0]);
            nulls[0] = record.is_null();
            strings[0] = JsonTabularParser::isStringCell(&record);
        } else {
            return false;
        }
        return true;
    }
    // What a copy that filled other records has seen, for requireEveryKey and newKeys.
    void takeSeen(const RecordCells& copy) {
        anyObject_ = anyObject_ || copy.anyObject_;
        for (std::size_t k = 0; k < seen_.size(); ++k) {
            seen_[k] = seen_[k] || copy.seen_[k];
            absent_[k] += copy.absent_[k];
        }
        for (const std::string& key : copy.newKeys_) noteNewKey(key);
    }
    const std::vector<std::string_view>& cells() const { return cells_; }
    // Per cell of the record read: whether it is a JSON string.
    const char* stringCells() const { return strings_.data(); }

    // A key to import that no record holds any more: the records lost that column since the
    // import was set up, and reading on would fill it with NULLs unsaid. A key absent or null in
    // some records only is no change.
    void requireEveryKey(const JsonImportConfig& config) const {
        std::string missing;
        for (std::size_t k = 0; anyObject_ && k < keys_.size(); ++k) {
            if (!seen_[k]) missing += (missing.empty() ? "\"" : ", \"") + keyTexts_[k] + "\"";
        }
        if (!missing.empty())
            throw FernhollowException(importColumnsChangedMessage(config.filePath, "missing " + missing, config.tableName));
    }
    // The keys with a value the records hold that the wizard did not see: read past, and told
    // (none for a configuration that lists only what it reads).
    const std::vector<std::string>& newKeys() const { return newKeys_; }

    // The records without a member for a column are said beside what the casts lost: their
    // cells are empty though no value was lost.
    void noteAbsentMembers(ConversionCheck& check) const {
        for (std::size_t k = 0; k < absent_.size(); ++k) {
            if (absent_[k] == 0) continue;
            auto found = std::find_if(check.columns.begin(), check.columns.end(),
                                      [&](const ColumnConversionLoss& loss) { return loss.column == columns_[k].name; });
            if (found == check.columns.end()) {
                ColumnConversionLoss loss;
                loss.column = columns_[k].name;
                found = check.columns.insert(check.columns.end(), std::move(loss));
            }
            found->absent = absent_[k];
        }
    }

private:
    // The record's keys with a value (as the wizard lists them: nested objects by their dotted
    // keys, null values and empty objects none) that no saved key names.
    void noteNewKeys(const Json& object, const std::string& prefix) {
        for (const auto& [name, value] : object.items()) {
            if (!holdsAValue(value)) continue;
            const std::string key = prefix.empty() ? name : prefix + "." + name;
            if (savedKeys_.count(key)) continue;
            const std::string lower = config_text::toLower(key);
            if (savedKeys_.count(lower)) continue;
            // A new object is told by its members' keys, as the wizard lists them.
            if (value.is_object()) {
                noteNewKeys(value, key);
            } else {
                noteNewKey(key);
            }
        }
    }
    void noteNewKey(const std::string& key) {
        if (newKeys_.size() < kMostNewKeysTold && newKeySet_.insert(config_text::toLower(key)).second)
            newKeys_.push_back(key);
    }
    static constexpr std::size_t kMostNewKeysTold = 20;
    // An object whose members are all null (or empty objects) holds nothing, as a null does.
    static bool holdsAValue(const Json& value) {
        if (value.is_null()) return false;
        if (!value.is_object()) return true;
        return std::any_of(value.begin(), value.end(), [](const Json& member) { return holdsAValue(member); });
    }

    bool tellsNewKeys_ = false;

    std::unordered_set<std::string> savedKeys_;
    std::unordered_set<std::string> savedObjects_;
    std::vector<std::string> newKeys_;
    std::unordered_set<std::string> newKeySet_;
    std::vector<std::string> names_;
    std::vector<ImportColumn> columns_;
    std::vector<std::size_t> positions_;
    std::vector<JsonSourceKey> keys_;
    std::vector<std::string> keyTexts_;
    std::vector<bool> seen_;
    std::vector<int64_t> absent_;  // per key, the records that hold no member for it
    bool anyObject_ = false;
    std::vector<std::string> texts_;
    std::vector<char> nulls_;
    std::vector<char> strings_;
    std::vector<std::string_view> cells_;
};

void requireColumns(const RecordCells& cells) {
    if (cells.columns().empty()) throw FernhollowException("JSON import has no columns to import (all columns are Ignore).");
}

// Decodes the records of a read-ahead's batches and types their cells on a few threads, and
// hands them on in document order, each batch in a block of the ordered pool.
class BatchCellFillers {
public:
    BatchCellFillers(const RecordCells& cells, JsonRecordReadAhead& reader, std::size_t threads)
        : cells_(cells),
          reader_(reader),
          typer_(cells.columns()),
          pool_(threads, kBlocksPerThread, [this](Batch& batch) { fill(batch, typer_); },
                [this](Batch& batch) { handOn(batch); }) {}
    BatchCellFillers(const BatchCellFillers&) = delete;
    BatchCellFillers& operator=(const BatchCellFillers&) = delete;

    // Calls onRecord(cells) per record in document order, with null for a record that fills no
    // row. A failure of the reading or of a record is rethrown after the records before it.
    void run(const std::function<void(const ImportTypedCell*)>& onRecord) {
        onRecord_ = &onRecord;
        std::exception_ptr readFailure;
        for (;;) {
            Batch& batch = pool_.filling();
            if (!batch.cells) batch.cells.emplace(cells_);
            try {
                // The batch's last records go back to the reader to be freed.
                if (!reader_.next(batch.records)) break;
            } catch (...) {
                readFailure = std::current_exception();
                break;
            }
            pool_.post();
        }
        pool_.finish();
        if (readFailure) std::rethrow_exception(readFailure);
    }
    // What the cells of every record read have seen.
    void takeSeen(RecordCells& cells) const {
        pool_.forEachBlock([&cells](const Batch& batch) {
            if (batch.cells) cells.takeSeen(*batch.cells);
        });
    }

private:
    static constexpr std::size_t kBlocksPerThread = 3;
    struct Batch {
        std::optional<RecordCells> cells;  // the records of this batch seen, kept across batches
        std::vector<JsonStreamRecord> records;
        std::vector<std::string> texts;  // width texts per record
        std::vector<char> nulls;         // and whether each is null
        std::vector<char> strings;       // and a JSON string
        std::vector<std::string_view> views;
        std::vector<ImportTypedCell> typed;  // width per record, viewing the texts
        std::vector<char> filled;
        std::size_t converted = 0;
        std::exception_ptr failure;
        void clear() {
            converted = 0;
            failure = nullptr;
        }
    };

    void handOn(const Batch& batch) const {
        const std::size_t width = batch.cells->width();
        for (std::size_t r = 0; r < batch.converted; ++r)
            (*onRecord_)(batch.filled[r] ? &batch.typed[r * width] : nullptr);
        if (batch.failure) std::rethrow_exception(batch.failure);
    }

    static void fill(Batch& batch, const ImportCellTyper& typer) {
        RecordCells& cells = *batch.cells;
        const std::size_t width = cells.width();
        batch.texts.resize(batch.records.size() * width);
        batch.nulls.resize(batch.records.size() * width);
        batch.strings.resize(batch.records.size() * width);
        batch.typed.resize(batch.records.size() * width);
        batch.views.resize(width);
        batch.filled.resize(batch.records.size());
        batch.converted = 0;
        batch.failure = nullptr;
        try {
            for (JsonStreamRecord& record : batch.records) {
                const std::size_t at = batch.converted * width;
                const bool filled = cells.fill(record.decoded(), &batch.texts[at], &batch.nulls[at], &batch.strings[at]);
                record.value = Json();  // freed by the thread that decoded it
                if (filled) {
                    for (std::size_t k = 0; k < width; ++k)
                        batch.views[k] = RecordCells::cellView(batch.texts[at + k], batch.nulls[at + k]);
                    typer.type(batch.views.data(), width, &batch.typed[at], &batch.strings[at]);
                }
                batch.filled[batch.converted] = filled;
                ++batch.converted;
            }
        } catch (...) {
            batch.failure = std::current_exception();
        }
    }

    const RecordCells& cells_;
    JsonRecordReadAhead& reader_;
    const ImportCellTyper typer_;
    const std::function<void(const ImportTypedCell*)>* onRecord_ = nullptr;
    OrderedBlockPool<Batch> pool_;
};

// Writes the records as they stream by; the writer opens at the first record, so a document
// without records never touches the project. Nothing is committed here.
std::unique_ptr<ImportTableWriter> streamRecordsIntoWriter(DuckDbManager& manager, const JsonImportConfig& config,
                                                           JsonRecordReadAhead::RecordStream stream,
                                                           std::optional<RecordCells>& seen) {
    RecordCells& cells = seen.emplace(config);
    std::unique_ptr<ImportTableWriter> writer;
    JsonRecordReadAhead reader(std::move(stream));
    if (cells.columns().empty()) {
        std::vector<JsonStreamRecord> batch;  // reported after the document's own checks
        while (reader.next(batch)) {
            for (JsonStreamRecord& record : batch) record.decoded();  // an unchecked text still tells
        }
    } else {
        BatchCellFillers fillers(cells, reader, importTypingThreads());
        fillers.run([&](const ImportTypedCell* row) {
            if (!writer) writer = std::make_unique<ImportTableWriter>(manager, config.tableName, cells.columns());
            if (row) writer->appendTypedRow(row);
        });
        fillers.takeSeen(cells);
    }
    const JsonRecordStreamResult& result = reader.result();
    // The checks in the order a decoded document gets them.
    if (!result.anyCandidate) throw FernhollowException(kNoArray);
    if (!result.foundRecords) throw FernhollowException(kNoPath);
    if (result.records == 0) throw FernhollowException(kNoRows);
    requireColumns(cells);
    cells.requireEveryKey(config);
    if (!writer) writer = std::make_unique<ImportTableWriter>(manager, config.tableName, cells.columns());
    return writer;
}

// The whole document decoded first, for the rare one whose meaning a stream cannot tell.
int64_t importDecodedDocument(DuckDbManager& manager, const JsonImportConfig& config, const std::string& text,
                              const std::function<void(int64_t)>& log, const std::function<void()>& provenance,
                              bool writeCommandLog, ConversionCheck* conversionCheck) {
    const Json document = readJsonDocumentOrThrow(text);
    if (JsonTabularParser::discoverDataPaths(document).empty()) throw FernhollowException(kNoArray);
    const Json* records = JsonTabularParser::resolveNodeAtPath(document, config.recordsPath);
    if (!records || !records->is_array()) throw FernhollowException(kNoPath);
    return JsonDuckDbImporter::importJsonArrayToDuckDb(manager, config, *records, log, provenance, writeCommandLog,
                                                 conversionCheck);
}

// What one typed column's cells would lose across the records, and what its numbers need kept.
struct JsonColumnLossTally {
    int64_t lost = 0;        // cells lost, rounded or cut of a leading zero
    int64_t unreadable = 0;  // cells that do not read as the type (NULL in the table)
    int64_t reshaped = 0;    // numbers written as codes ("007") or with a trailing point
    int64_t row = 0;         // the first such cell's row, 0 for none
    std::string text;
    long long decimals = 0;
    long long integerDigits = 0;
};

bool jsonColumnIsTyped(const ImportColumn& column) {
    return column.typeKey == "numeric" || column.typeKey == "date" || column.typeKey == "datetime";
}

// Calls onRow(row, cells) for every record that fills a row, numbered from 1 as the writer
// numbers them.
template <class OnRow>
void forEachJsonRecordRow(RecordCells& cells, const Json& records, OnRow onRow) {
    int64_t row = 0;
    for (const Json& record : records) {
        if (cells.read(record)) onRow(++row, cells.cells());
    }
}

// The storage id of the first offered layout of `kind` that reads every cell of imported column
// k, else none.
std::optional<std::string> jsonLayoutKeepingEveryValue(const JsonImportConfig& config, const Json& records,
                                                       std::size_t k) {
    RecordCells cells(config);
    const bool date = cells.columns()[k].typeKey == "date";
    std::vector<std::string> ids;
    if (date) {
        for (const TextDateFormat& format : TextDateFormat::values()) ids.push_back(format.storageId());
    } else {
        for (const TextDateTimeFormat& format : offeredDateTimeFormats()) ids.push_back(format.storageId());
    }
    std::vector<bool> reads(ids.size(), true);
    forEachJsonRecordRow(cells, records, [&](int64_t, const std::vector<std::string_view>& row) {
        const std::string_view cell = row[k];
        if (config_text::isBlank(cell)) return;
        for (std::size_t f = 0; f < ids.size(); ++f) {
            if (reads[f]) reads[f] = date ? dateCellValue(cell, ids[f]).has_value() : timestampCellValue(cell, ids[f]).has_value();
        }
    });
    for (std::size_t f = 0; f < ids.size(); ++f) {
        if (reads[f]) return ids[f];
    }
    return std::nullopt;
}

}  // namespace

std::vector<CsvColumnContradiction> JsonDuckDbImporter::checkRecordsAgainstColumns(const JsonImportConfig& config,
                                                                                   const Json& records) {
    if (!records.is_array()) return {};
    RecordCells cells(config);
    const std::vector<ImportColumn>& columns = cells.columns();
    const std::size_t width = cells.width();
    const ImportCellTyper typer(columns);
    std::vector<ImportTypedCell> typed(width);
    std::vector<JsonColumnLossTally> tallies(width);
    forEachJsonRecordRow(cells, records, [&](int64_t row, const std::vector<std::string_view>& texts) {
        const char* strings = cells.stringCells();
        typer.type(texts.data(), width, typed.data(), strings);
        for (std::size_t k = 0; k < width; ++k) {
            const std::string_view cell = texts[k];
            if (!jsonColumnIsTyped(columns[k]) || config_text::isBlank(cell)) continue;
            JsonColumnLossTally& tally = tallies[k];
            const bool loses = !typed[k].valid || typed[k].rounded;
            if (!typed[k].valid) ++tally.unreadable;
            if (typed[k].valid && columns[k].typeKey == "numeric") {
                // Only a JSON string is written otherwise on purpose ("007", "1.0"): the text of a
                // JSON number is its number's (1.0 is one), which the typer counts as rounded.
                const std::string trimmed = strings[k] ? config_text::trim(cell) : std::string();
                if (strings[k] && numberTextIsReshaped(trimmed, columns[k].decimals)) ++tally.reshaped;
                if (const auto digits = numberTextDigits(cell)) {
                    // A string's decimals as written, zeros too: fewer would change its text.
                    const long long written = strings[k] ? writtenNumberDecimals(trimmed) : 0;
                    tally.decimals = std::max({tally.decimals, digits->decimals, written});
                    tally.integerDigits = std::max(tally.integerDigits, digits->integerDigits);
                }
            }
            if (!loses) continue;
            if (tally.lost++ == 0) {
                tally.row = row;
                tally.text = std::string(cell);
            }
        }
    });
    std::vector<CsvColumnContradiction> out;
    for (std::size_t k = 0; k < width; ++k) {
        const JsonColumnLossTally& tally = tallies[k];
        if (tally.lost == 0) continue;
        CsvColumnContradiction found;
        found.column = columns[k].name;
        found.position = static_cast<int>(cells.position(k)) + 1;
        found.lost = tally.lost;
        found.row = tally.row;
        found.text = tally.text;
        if (columns[k].typeKey == "numeric") {
            found.leadingZero = tally.reshaped > 0;
            found.rounded = tally.unreadable == 0 && !found.leadingZero;
            const bool fits = tally.decimals <= kMostCsvDecimals &&
                              tally.integerDigits + tally.decimals <= csvDecimalDigits(static_cast<int>(tally.decimals));
            if (found.rounded && fits) found.fix = {CsvColumnFix::Kind::decimals, static_cast<int>(tally.decimals), {}};
        } else if (const auto layout = jsonLayoutKeepingEveryValue(config, records, k)) {
            const bool date = columns[k].typeKey == "date";
            found.fix = {date ? CsvColumnFix::Kind::dateFormat : CsvColumnFix::Kind::dateTimeFormat, 0, *layout};
        }
        out.push_back(std::move(found));
    }
    return out;
}

std::vector<CsvColumnContradiction> JsonDuckDbImporter::checkTextAgainstColumns(const JsonImportConfig& config,
                                                                                const std::string& text) {
    Json document;
    try {
        document = readJsonDocument(text);
    } catch (const JsonSyntaxError&) {
        return {};
    }
    const Json* records = JsonTabularParser::resolveNodeAtPath(document, config.recordsPath);
    if (!records || !records->is_array()) return {};
    return checkRecordsAgainstColumns(config, *records);
}

int64_t JsonDuckDbImporter::importJsonArrayToDuckDb(DuckDbManager& manager, const JsonImportConfig& config,
                                                    const Json& records, const std::function<void(int64_t)>& logStep,
                                                    const std::function<void()>& provenanceStep, bool writeCommandLog,
                                                    ConversionCheck* conversionCheck) {
    if (!manager.isOpen()) throw FernhollowException("No DuckDB project is currently open.");
    if (!records.is_array() || records.empty()) throw FernhollowException(kNoRows);
    RecordCells cells(config);
    requireColumns(cells);
    ImportTableWriter writer(manager, config.tableName, cells.columns());
    for (const Json& record : records) {
        if (cells.read(record)) writer.appendRow(cells.cells(), cells.stringCells());
    }
    cells.requireEveryKey(config);
    const int64_t count = writer.commit();
    if (conversionCheck) {
        *conversionCheck = writer.conversionCheck();
        conversionCheck->sourceNote = newColumnsNote(config.filePath, cells.newKeys());
        cells.noteAbsentMembers(*conversionCheck);
    }
    if (provenanceStep) provenanceStep();
    if (writeCommandLog && logStep) logStep(count);
    return count;
}

int64_t JsonDuckDbImporter::importJsonConfigToDuckDb(DuckDbManager& manager, const JsonImportConfig& config,
                                                     const std::string& logSource, bool writeCommandLog,
                                                     const std::optional<std::string>& originFlowId,
                                                     ConversionCheck* conversionCheck) {
    if (!manager.isOpen()) throw FernhollowException("No DuckDB project is currently open.");
    std::error_code ec;
    if (!std::filesystem::exists(config.filePath, ec)) throw FernhollowException("JSON file not found: " + config.filePath);
    const std::string command = buildImportJsonSqlCommand(config);
    const bool flow = logSource == "Visual Flow" || logSource == "Flow";
    auto provenance = [&] {
        try {
            TableMetadataRegistry::recordCreation(logSource, command, manager, config.tableName,
                                                  flow ? originFlowId : std::nullopt);
        } catch (const std::exception& error) {
            logTrace(logText("Warning: Failed to record JSON import table metadata: ", error.what()));
        }
    };
    ConversionCheck ownCheck;
    ConversionCheck* const losses = conversionCheck ? conversionCheck : &ownCheck;  // filled before the log step
    auto log = [&](int64_t rows) {
        if (manager.logger())
            manager.logger()->logJsonImport(config.tableName, command, rows, logSource, conversionCheckSummary(*losses));
    };
    // The file is read as the preview read it: UTF-8, else Latin-1. It is streamed from the disk
    // first, as UTF-8; a text that fails that way is read whole, and read again as Latin-1 when
    // it is not UTF-8.
    const std::vector<std::string>& path = config.recordsPath;
    std::unique_ptr<ImportTableWriter> writer;
    std::optional<std::string> wholeText;  // the whole text read, when the stream of the file could not be
    std::optional<RecordCells> seen;      // what the records read held
    try {
        try {
            try {
                writer = streamRecordsIntoWriter(
                    manager, config,
                    [&](const JsonRecordReadAhead::RecordSink& sink) {
                        return streamJsonFileRecords(config.filePath, path, sink, false);
                    },
                    seen);
            } catch (const JsonSyntaxError&) {
                // Not clean JSON: read again checking every byte, for the parser's own message.
                writer = streamRecordsIntoWriter(
                    manager, config,
                    [&](const JsonRecordReadAhead::RecordSink& sink) { return streamJsonFileRecords(config.filePath, path, sink); },
                    seen);
            }
        } catch (const JsonSyntaxError&) {
            // Not UTF-8 (read as Latin-1), or JSON lines (read as the array of their records).
            std::string text = readJsonFileText(config.filePath);
            if (auto lines = jsonLinesAsArrayText(text)) text = std::move(*lines);
            else if (!readJsonFileAsLatin1(config.filePath)) throw;
            wholeText = std::move(text);
            writer = streamRecordsIntoWriter(
                manager, config,
                [&](const JsonRecordReadAhead::RecordSink& sink) { return streamJsonRecords(*wholeText, path, sink); }, seen);
        }
    } catch (const JsonSyntaxError& error) {
        throw FernhollowException(std::string("Invalid JSON: ") + error.what());
    } catch (const FernhollowException& error) {
        // Outside a flow there is no task to open.
        const std::string told = importColumnsChangedMessageFor(error.what(), logSource);
        if (told == error.what()) throw;
        throw FernhollowException(told);
    } catch (const JsonRecordStreamRepeatedKey&) {
        const std::string text = wholeText ? *wholeText : readJsonFileText(config.filePath);
        return importDecodedDocument(manager, config, text, log, provenance, writeCommandLog, losses);
    }
    const int64_t count = writer->commit();
    *losses = writer->conversionCheck();
    losses->sourceNote = newColumnsNote(config.filePath, seen->newKeys());
    seen->noteAbsentMembers(*losses);
    provenance();
    if (writeCommandLog) log(count);
    return count;
}

}  // namespace fernhollow
