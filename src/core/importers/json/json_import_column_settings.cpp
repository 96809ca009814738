/*
 * Turns a preview of JSON records into per-column import settings, keeps those settings in step
 * with the user's choices, and writes them out as an import configuration. A preview comes first,
 * since the column keys, sample rows and string flags it stores are what proposals are computed
 * from. Column types are settled before formats and decimals, because the latter are proposed
 * according to the type in force. Saved configurations, user edits and suggested fixes then change
 * the same shared setting lists, which the resolving getters read when the configuration is built.
 * The table name helpers are static and use none of this state.
 */
#include "core/importers/json/json_import_column_settings.h"

#include <algorithm>
#include <filesystem>

#include "core/importers/import_cell_values.h"
#include "core/importers/import_column_names.h"
#include "core/importers/import_data_output_fields.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using ColumnType = JsonImportColumnSettings::ColumnType;

// Takes its arguments by value and moves them into the members before any proposal runs, because
// the proposal callbacks read samples from those members. Types are reconciled first: the three
// sync calls ask columnType(i) to decide whether a column needs a date format, a date-time format
// or decimals.
void JsonImportColumnSettings::setPreview(std::vector<std::string> columnKeys, std::vector<std::vector<std::string>> rows,
                                          std::vector<std::vector<bool>> stringCells) {
    columnKeys_ = std::move(columnKeys);
    rows_ = std::move(rows);
    stringCells_ = std::move(stringCells);
    const std::size_t n = columnKeys_.size();
    // Without columns there is nothing to reconcile, so settings left from an earlier preview are
    // dropped, chosen ones included.
    if (n == 0) return lists_.clear();
    lists_.types.reconcile(n, ColumnType::stringType, [this](std::size_t i, ColumnType) { return proposedType(i); });
    syncDateFormats();
    syncDateTimeFormats();
    syncNumericDecimals();
}

// Takes the kind the samples suggest and second-guesses it only when it is numeric, where a
// conversion could change how a JSON string is written.
ColumnType JsonImportColumnSettings::proposedType(std::size_t i) const {
    const std::vector<std::string> columnSamples = samples(i);
    const ColumnType kind = proposedImportColumnKind(columnSamples);
    if (kind != ColumnType::numeric) return kind;
    // A JSON string that reads as a number but is written otherwise ("1.0" at the decimals its
    // numbers need, "007") is text on purpose, which a number would change; a JSON number's text
    // is its number's own.
    const int decimals = guessNumericDecimalsFromSamples(columnSamples);
    // Both bounds matter: with no string flags the loop never runs and the column stays numeric,
    // and cells past the end of a short row are skipped.
    for (std::size_t r = 0; r < rows_.size() && r < stringCells_.size(); ++r) {
        if (i >= rows_[r].size() || i >= stringCells_[r].size() || !stringCells_[r][i]) continue;
        const std::string text = config_text::trim(rows_[r][i]);
        // Both tests must hold: the text would be written differently as a number, and it does
        // read as one. A single such string cell is enough to make the whole column text, so "007"
        // in one row decides it even if the other rows hold plain JSON numbers.
        if (numberTextIsReshaped(text, decimals) && decimalCellValue(text, kMostCsvDecimals)) return ColumnType::stringType;
    }
    return kind;
}

void JsonImportColumnSettings::syncDateFormats() {
    // A column that is not a date hands back its current format, so reconciling leaves that entry
    // as it was.
    lists_.dateFormats.reconcile(columnKeys_.size(), TextDateFormat::isoYmd, [this](std::size_t i, TextDateFormat current) {
        return columnType(i) == ColumnType::date ? dateColumnTextFormat(samples(i)) : current;
    });
}

void JsonImportColumnSettings::syncDateTimeFormats() {
    lists_.dateTimeFormats.reconcile(columnKeys_.size(), TextDateTimeFormat::isoDateTime,
                               [this](std::size_t i, TextDateTimeFormat current) {
                                   return columnType(i) == ColumnType::dateTime ? inferTextDateTimeFormat(samples(i)) : current;
                               });
}

void JsonImportColumnSettings::syncNumericDecimals() {
    // Unlike the format lists, a column that is not numeric is proposed 0 here rather than its
    // current value.
    lists_.decimals.reconcile(columnKeys_.size(), 0, [this](std::size_t i, int) {
        return columnType(i) == ColumnType::numeric ? guessNumericDecimalsFromSamples(samples(i)) : 0;
    });
}

// Needs the preview to be set already, since saved settings are matched against columnKeys_. Saved
// keys are used only when there is one per column name, as the two lists are read in parallel.
std::vector<std::string> JsonImportColumnSettings::applyColumnTypesFromConfig(const JsonImportConfig& config) {
    // The records' keys, as the importer finds them; a configuration without them has its names.
    const std::vector<std::string>& saved = config.sourceKeys.size() == config.columnNames.size() ? config.sourceKeys
                                                                                                  : config.columnNames;
    applyStoredColumnSettingsByName(config, saved, columnKeys_, lists_, TextDateFormat::isoYmd);
    // The filter below recognises an added key by the "new " at the start of its message, so it
    // depends on the wording csvColumnChanges uses.
    std::vector<std::string> changes = csvColumnChanges(saved, columnKeys_);
    // A configuration that lists only the keys it reads knows nothing of the others: they are no change.
    if (!config.everyKeyListed)
        std::erase_if(changes, [](const std::string& change) { return change.rfind("new ", 0) == 0; });
    return changes;
}

// Clearing first removes the chosen marks, so setPreview proposes every column afresh. Passing the
// members is sound because its parameters are copies, made before the moves inside it.
void JsonImportColumnSettings::clearColumnChoices() {
    lists_.clear();
    setPreview(columnKeys_, rows_, stringCells_);
}

ColumnType JsonImportColumnSettings::columnType(std::size_t i) const {
    return lists_.types.has(i) ? lists_.types.values[i] : ColumnType::stringType;
}

// The stored format counts only while the column is a date; otherwise the answer is worked out
// from the samples and nothing is stored.
TextDateFormat JsonImportColumnSettings::resolvedDateFormat(std::size_t i) const {
    if (lists_.dateFormats.has(i) && columnType(i) == ColumnType::date) return lists_.dateFormats.values[i];
    return dateColumnTextFormat(samples(i));
}

TextDateTimeFormat JsonImportColumnSettings::resolvedDateTimeFormat(std::size_t i) const {
    if (lists_.dateTimeFormats.has(i) && columnType(i) == ColumnType::dateTime) return offeredDateTimeFormat(lists_.dateTimeFormats.values[i]);
    return inferTextDateTimeFormat(samples(i));
}

// The stored value is clamped on reading too, as it may have come from a saved configuration
// rather than through onDecimalsChanged. The 2 applies only when the column has no entry.
int JsonImportColumnSettings::resolvedDecimals(std::size_t i) const {
    return lists_.decimals.has(i) ? std::clamp(lists_.decimals.values[i], 0, kMostCsvDecimals) : 2;
}

// Formats and decimals picked under the previous type do not carry over. Decimals lose their
// chosen mark before the final sync, which can then propose them again for the new type.
void JsonImportColumnSettings::onColumnTypeChanged(std::size_t i, ColumnType type) {
    if (!lists_.types.choose(i, type)) return;
    lists_.decimals.unchoose(i);
    if (type == ColumnType::date) {
        syncDateFormats();
        // Written directly because reconciling keeps a chosen format, so one picked earlier would
        // survive the sync above. Removing the mark afterwards lets later previews propose the
        // format again.
        if (lists_.dateFormats.has(i)) lists_.dateFormats.values[i] = dateColumnTextFormat(samples(i));
        lists_.dateFormats.unchoose(i);
    }
    if (type == ColumnType::dateTime) {
        syncDateTimeFormats();
        if (lists_.dateTimeFormats.has(i)) lists_.dateTimeFormats.values[i] = inferTextDateTimeFormat(samples(i));
        lists_.dateTimeFormats.unchoose(i);
    }
    syncNumericDecimals();
}

void JsonImportColumnSettings::onDateFormatChanged(std::size_t i, TextDateFormat format) { lists_.dateFormats.choose(i, format); }

void JsonImportColumnSettings::onDateTimeFormatChanged(std::size_t i, TextDateTimeFormat format) {
    lists_.dateTimeFormats.choose(i, format);
}

void JsonImportColumnSettings::onDecimalsChanged(std::size_t i, int decimals) {
    lists_.decimals.choose(i, std::clamp(decimals, 0, kMostCsvDecimals));
}

// Positions count from 1, so with three columns 1 to 3 are accepted and become indexes 0 to 2.
// Position 0 has to be turned away before the subtraction, which would otherwise wrap to a huge
// index.
void JsonImportColumnSettings::applyColumnFix(const CsvColumnContradiction& contradiction) {
    if (contradiction.position < 1 || static_cast<std::size_t>(contradiction.position) > columnKeys_.size()) return;
    const auto i = static_cast<std::size_t>(contradiction.position - 1);
    const CsvColumnFix& fix = contradiction.fix;
    switch (fix.kind) {
        case CsvColumnFix::Kind::text:
            onColumnTypeChanged(i, ColumnType::stringType);
            break;
        case CsvColumnFix::Kind::decimals:
            onDecimalsChanged(i, fix.decimals);
            break;
        case CsvColumnFix::Kind::dateFormat:
            // A format id that is not recognised leaves the column's present format in place.
            if (const auto format = TextDateFormat::fromStorageId(fix.formatId)) onDateFormatChanged(i, *format);
            break;
        case CsvColumnFix::Kind::dateTimeFormat:
            if (const auto format = TextDateTimeFormat::fromStorageId(fix.formatId)) onDateTimeFormatChanged(i, *format);
            break;
    }
}

// The table name is trimmed but not otherwise altered here, while the column names are sanitized
// and the untouched keys are kept beside them for finding the values in the records.
std::optional<JsonImportConfig> JsonImportColumnSettings::tryBuildConfig(const std::string& filePath,
                                                                         const std::vector<std::string>& recordsPath,
                                                                         const std::string& tableNameText) const {
    const std::string table = config_text::trim(tableNameText);
    if (config_text::isBlank(filePath) || table.empty() || columnKeys_.empty()) return std::nullopt;
    JsonImportConfig config;
    config.filePath = filePath;
    config.recordsPath = recordsPath;
    config.tableName = table;
    config.columnNames = sanitizeImportColumnNames(columnKeys_);
    config.sourceKeys = columnKeys_;
    // Each pass adds one entry to all four lists, with "" or 0 where a setting does not apply, so
    // that index i means the same column in every list.
    for (std::size_t i = 0; i < columnKeys_.size(); ++i) {
        const ColumnType type = columnType(i);
        config.columnTypes.push_back(importColumnKindKey(type));
        config.columnDateFormats.push_back(type == ColumnType::date ? resolvedDateFormat(i).storageId() : "");
        config.columnDateTimeFormats.push_back(type == ColumnType::dateTime ? resolvedDateTimeFormat(i).storageId() : "");
        config.columnDecimals.push_back(type == ColumnType::numeric ? resolvedDecimals(i) : 0);
    }
    config.columnDecimalsExplicit = true;
    config.everyKeyListed = true;  // the records' keys as the wizard saw them
    return config;
}

// Tolerates a configuration whose lists are shorter than its names: a missing type counts as
// "string" and missing decimals are passed on as absent, not as 0. Field positions start at 1.
std::vector<AclField> JsonImportColumnSettings::aclFieldsForConfig(const JsonImportConfig& config) {
    std::vector<AclField> fields;
    for (std::size_t i = 0; i < config.columnNames.size(); ++i) {
        const std::string type = i < config.columnTypes.size() ? config.columnTypes[i] : "string";
        const std::optional<int> decimals =
            i < config.columnDecimals.size() ? std::optional<int>(config.columnDecimals[i]) : std::nullopt;
        fields.push_back(wizardColumnField(config.columnNames[i], static_cast<int>(i) + 1, type, decimals));
    }
    return fields;
}

// A token that starts with a digit gets a prefix, so 2024 becomes t_2024. The fallback is returned
// exactly as given, and only when nothing usable is left of the text.
std::string JsonImportColumnSettings::sanitizeTableNameToken(const std::string& text, bool allowEmptyFallback,
                                                             const std::string& fallback) {
    std::string out = identifierToken(text);
    if (!out.empty()) return out.front() >= '0' && out.front() <= '9' ? "t_" + out : out;
    return allowEmptyFallback ? fallback : std::string();
}

// The file's stem is enough when there is at most one records array to choose from. With more, the
// path is appended to tell them apart: orders.json with the path data, items gives
// orders_data_items.
std::string JsonImportColumnSettings::suggestTableName(const std::string& filePath, std::size_t optionCount,
                                                       const std::vector<std::string>& recordsPath) {
    // Backslashes are not separators for std::filesystem on every platform, so without this a
    // Windows path could end up whole in the stem.
    const std::string normalized = config_text::replaceAll(filePath, "\\", "/");
    const std::string base = sanitizeTableNameToken(std::filesystem::path(normalized).stem().string());
    if (optionCount <= 1) return base;
    std::string suffix;
    if (recordsPath.empty()) {
        suffix = "root";
    } else {
        for (const auto& segment : recordsPath) {
            // The fallback is turned off so that a segment with no usable characters is skipped
            // instead of adding "imported_json" to the name.
            const std::string token = sanitizeTableNameToken(segment, false);
            if (token.empty()) continue;
            suffix += (suffix.empty() ? "" : "_") + token;
        }
    }
    // Avoids a doubled name: orders.json with the records under orders stays orders, not
    // orders_orders.
    if (suffix.empty() || suffix == base) return base;
    std::string name = base + "_" + suffix;
    if (name.front() >= '0' && name.front() <= '9') name = "t_" + name;
    return name;
}

}  // namespace fernhollow
