#include "core/importers/excel/excel_import_column_model.h"

#include <algorithm>
#include <filesystem>

#include "core/importers/import_cell_values.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/importers/import_column_names.h"
#include "core/importers/import_data_output_fields.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using ColumnType = ExcelImportColumnModel::ColumnType;

bool isBlankRow(const std::vector<std::string>& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return config_text::isBlank(cell); });
}

}  // namespace

int ExcelImportColumnModel::ignoreFirstRows() const {
    const std::string text = config_text::trim(ignoreRowsText);
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(text);
}

RawSheetRows ExcelImportColumnModel::rowsAfterSkip() const {
    RawSheetRows start = rows;
    if (aclProjectTable) {
        auto first = std::find_if(start.begin(), start.end(), [](const auto& row) { return !isBlankRow(row); });
        start.erase(start.begin(), first);
    }
    return fernhollow::rowsAfterSkip(start, ignoreFirstRows());
}

std::vector<std::string> ExcelImportColumnModel::previewColumnHeaders() const {
    return previewColumnHeadersForRaw(rowsAfterSkip(), useFirstRowAsHeader);
}

RawSheetRows ExcelImportColumnModel::previewDataRows() const {
    return previewDataRowsForRaw(rowsAfterSkip(), useFirstRowAsHeader);
}

void ExcelImportColumnModel::syncColumnTypes() {
    const std::size_t n = previewColumnHeaders().size();
    if (n == 0) {
        renames_.clear();
        return lists_.clear();
    }
    renames_.reconcile(n, std::string(), [](std::size_t, const std::string&) { return std::string(); });
    const RawSheetRows data = previewDataRows();
    previewKinds_.assign(n, ColumnType::stringType);
    lists_.types.reconcile(n, ColumnType::stringType, [&](std::size_t i, ColumnType) { return proposedKind(i, data); });
    rebuildFormatCaches();
}

namespace {

// Whether the rows below the preview hold values that `kind` would empty, and the first.
const std::optional<XlsxProfileExample>* wholeSheetMiss(const XlsxColumnProfile& column, ColumnType kind, int64_t& count) {
    switch (kind) {
        case ColumnType::numeric:
            count = column.notNumbers;
            return &column.firstNotNumber;
        case ColumnType::date:
            count = column.notDates;
            return &column.firstNotDate;
        case ColumnType::dateTime:
            count = column.notDateTimes;
            return &column.firstNotDateTime;
        default:
            count = 0;
            return nullptr;
    }
}

std::string exampleText(const std::optional<XlsxProfileExample>& example) {
    return example ? " (row " + std::to_string(example->row) + " \"" + example->text + "\")" : "";
}

}  // namespace

namespace {

// The values of column i of the preview's data rows that `kind` would empty; `firstRow` is the
// sheet row of data.front().
struct PreviewMisses {
    int64_t count = 0;
    std::optional<XlsxProfileExample> first;
};

PreviewMisses previewMisses(const RawSheetRows& data, std::size_t i, ColumnType kind, int64_t firstRow) {
    PreviewMisses misses;
    for (std::size_t k = 0; k < data.size(); ++k) {
        if (i >= data[k].size()) continue;
        const std::string cell = config_text::trim(data[k][i]);
        if (cell.empty() || importCellReadsAs(kind, cell)) continue;
        if (misses.count++ == 0) misses.first = XlsxProfileExample{firstRow + static_cast<int64_t>(k), cell};
    }
    return misses;
}

}  // namespace

ExcelImportColumnModel::ColumnType ExcelImportColumnModel::proposedKind(std::size_t i, const RawSheetRows& data) {
    const std::vector<std::string> samples = importColumnSamples(data, i);
    ColumnType kind = inferImportColumnKind(samples);
    const XlsxColumnProfile* below = profile ? profile->column(i) : nullptr;
    const bool anyBelow = below && below->values > 0;
    // A column whose values all lie below the preview takes the first type that keeps them.
    if (samples.empty() && anyBelow) {
        kind = below->notNumbers == 0 ? ColumnType::numeric
               : below->notDates == 0 ? ColumnType::date
               : below->notDateTimes == 0 ? ColumnType::dateTime
                                         : ColumnType::stringType;
    }
    const int64_t firstRow = static_cast<int64_t>(rows.size() - data.size()) + 1;
    // A type is proposed only when it keeps every value, in the preview and below it.
    const auto keepsEvery = [&](ColumnType candidate) {
        int64_t belowMisses = 0;
        if (anyBelow) wholeSheetMiss(*below, candidate, belowMisses);
        return belowMisses == 0 && previewMisses(data, i, candidate, firstRow).count == 0;
    };
    if (kind != ColumnType::stringType && !keepsEvery(kind) && kind != ColumnType::numeric &&
        keepsEvery(ColumnType::numeric))
        kind = ColumnType::numeric;  // ids of eight digits that are no dates
    // Amounts written as text ("(45.00)", "$1,200.50") are numbers where every one reads so; a
    // code with a leading zero is not.
    if (kind == ColumnType::stringType && !samples.empty() && proposedImportColumnKind(samples) == ColumnType::numeric &&
        keepsEvery(ColumnType::numeric))
        kind = ColumnType::numeric;
    previewKinds_[i] = kind;
    return keepsEvery(kind) ? kind : ColumnType::stringType;
}

void ExcelImportColumnModel::proposeHeaderRow() { useFirstRowAsHeader = !firstSheetRowIsData(rowsAfterSkip()); }

std::optional<std::string> ExcelImportColumnModel::wholeSheetNote(std::size_t i) const {
    const XlsxColumnProfile* below = profile ? profile->column(i) : nullptr;
    const bool anyBelow = below && below->values > 0;
    const RawSheetRows data = previewDataRows();
    const int64_t firstRow = static_cast<int64_t>(rows.size() - data.size()) + 1;
    // The values `kind` empties, in the preview and below it, and the first of them.
    const auto missesOf = [&](ColumnType kind, int64_t& count, std::string& where) {
        const PreviewMisses shown = previewMisses(data, i, kind, firstRow);
        int64_t belowCount = 0;
        const std::optional<XlsxProfileExample>* belowFirst = anyBelow ? wholeSheetMiss(*below, kind, belowCount) : nullptr;
        count = shown.count + belowCount;
        where = shown.count == 0 && profile ? " below row " + std::to_string(profile->previewLastRow) : "";
        if (shown.first || !belowFirst) return shown.first;
        return *belowFirst;
    };
    const std::string name = i < lists_.types.size() ? columnName(i) : "Column " + std::to_string(i + 1);
    const ColumnType current = columnType(i);
    int64_t misses = 0;
    std::string where;
    if (current != ColumnType::stringType && current != ColumnType::ignore) {
        const auto first = missesOf(current, misses, where);
        if (misses > 0)
            return name + ": " + std::to_string(misses) + " value" + (misses == 1 ? "" : "s") + where + " will be empty as " +
                   importColumnKindLabel(current) + exampleText(first);
    }
    const ColumnType proposed = i < previewKinds_.size() ? previewKinds_[i] : current;
    if (current == ColumnType::stringType && proposed != current && !columnTypeUserSet(i)) {
        const auto first = missesOf(proposed, misses, where);
        if (misses == 0) return std::nullopt;
        return name + ": " + std::to_string(misses) + (misses == 1 ? " value" : " values") + where +
               (misses == 1 ? " is not " : " are not ") + importColumnKindLabel(proposed) + exampleText(first) +
               "; String keeps every value";
    }
    return std::nullopt;
}

std::vector<std::string> ExcelImportColumnModel::wholeSheetNotes() const {
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < lists_.types.size(); ++i) {
        if (auto note = wholeSheetNote(i)) notes.push_back(std::move(*note));
    }
    return notes;
}

void ExcelImportColumnModel::rebuildFormatCaches() {
    const std::size_t n = lists_.types.size();
    const RawSheetRows data = previewDataRows();
    lists_.dateFormats.reconcile(n, TextDateFormat::usMdySlash, [&](std::size_t i, TextDateFormat current) {
        return lists_.types.values[i] == ColumnType::date ? dateColumnTextFormat(importColumnSamples(data, i)) : current;
    });
    lists_.dateTimeFormats.reconcile(n, TextDateTimeFormat::isoDateTime, [&](std::size_t i, TextDateTimeFormat current) {
        return lists_.types.values[i] == ColumnType::dateTime
                   ? offeredDateTimeFormat(inferTextDateTimeFormat(importColumnSamples(data, i)))
                   : current;
    });
    lists_.decimals.reconcile(n, 0, [&](std::size_t i, int) {
        if (lists_.types.values[i] != ColumnType::numeric) return 0;
        // The decimals the values hold, as the importer reads them: "12.50" keeps 1, a double
        // written 3.1019999999999999 keeps 3.
        const std::vector<std::string> samples = importColumnSamples(data, i);
        const XlsxColumnProfile* below = profile ? profile->column(i) : nullptr;
        int decimals = below ? below->maxDecimals : 0;
        bool anyNumber = below && below->values > below->notNumbers;
        for (const std::string& sample : samples) {
            if (!decimalCellValue(sample, kMostNarrowDecimals)) continue;
            anyNumber = true;
            decimals = decimalsKeepingNumber(sample, decimals);
        }
        return anyNumber ? decimals : 2;
    });
}

std::vector<std::string> ExcelImportColumnModel::applyColumnTypesFromConfig(const ExcelImportConfig& config) {
    renames_.clear();
    syncColumnTypes();
    const std::vector<std::string> now = resolvedColumnNames();
    // A renamed column is found by the sheet's name for it, and keeps the name it was given.
    const std::vector<std::string> saved = sheetColumnNames(config.columnNames, config.columnSourceNames);
    applyStoredColumnSettingsByName(config, saved, now, lists_, TextDateFormat::usMdySlash);
    for (std::size_t j = 0; j < now.size(); ++j) {
        const auto at = std::find(saved.begin(), saved.end(), now[j]);
        const auto i = static_cast<std::size_t>(at - saved.begin());
        const bool renamed = at != saved.end() && i < config.columnSourceNames.size() &&
                             !config.columnSourceNames[i].empty() && config.columnSourceNames[i] != config.columnNames[i];
        if (renamed) renames_.choose(j, config.columnNames[i]);
    }
    rebuildFormatCaches();
    return csvColumnChanges(saved, now);
}

void ExcelImportColumnModel::clearColumnChoices() {
    lists_.clear();
    syncColumnTypes();
}

ColumnType ExcelImportColumnModel::columnType(std::size_t i) const {
    return lists_.types.has(i) ? lists_.types.values[i] : ColumnType::stringType;
}

TextDateFormat ExcelImportColumnModel::resolvedDateFormat(std::size_t i) const {
    return lists_.dateFormats.has(i) ? lists_.dateFormats.values[i] : TextDateFormat(TextDateFormat::usMdySlash);
}

TextDateTimeFormat ExcelImportColumnModel::resolvedDateTimeFormat(std::size_t i) const {
    return lists_.dateTimeFormats.has(i) ? offeredDateTimeFormat(lists_.dateTimeFormats.values[i])
                                   : TextDateTimeFormat(TextDateTimeFormat::isoDateTime);
}

int ExcelImportColumnModel::resolvedDecimals(std::size_t i) const {
    return lists_.decimals.has(i) ? std::clamp(lists_.decimals.values[i], 0, kMostCsvDecimals) : 2;
}

void ExcelImportColumnModel::onColumnTypeChanged(std::size_t i, ColumnType type) {
    if (!lists_.types.choose(i, type)) return;
    lists_.dateFormats.unchoose(i);
    lists_.dateTimeFormats.unchoose(i);
    lists_.decimals.unchoose(i);
    rebuildFormatCaches();
}

void ExcelImportColumnModel::onDateFormatChanged(std::size_t i, TextDateFormat format) { lists_.dateFormats.choose(i, format); }

void ExcelImportColumnModel::onDateTimeFormatChanged(std::size_t i, TextDateTimeFormat format) {
    lists_.dateTimeFormats.choose(i, format);
}

void ExcelImportColumnModel::onDecimalsChanged(std::size_t i, int decimals) {
    lists_.decimals.choose(i, std::clamp(decimals, 0, kMostCsvDecimals));
}

std::vector<std::string> ExcelImportColumnModel::resolvedColumnNames() const {
    return sanitizeImportColumnNames(previewColumnHeaders());
}

std::string ExcelImportColumnModel::columnName(std::size_t i) const {
    if (renames_.isChosen(i)) return renames_.values[i];
    const std::vector<std::string> names = resolvedColumnNames();
    return i < names.size() ? names[i] : std::string();
}

std::optional<std::string> ExcelImportColumnModel::renameColumn(std::size_t i, const std::string& name) {
    const std::vector<std::string> headers = resolvedColumnNames();
    if (i >= headers.size()) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t j = 0; j < headers.size(); ++j) names.push_back(renames_.isChosen(j) ? renames_.values[j] : headers[j]);
    return renameImportColumn(renames_, names, i, headers[i], name);
}

std::optional<ExcelImportConfig> ExcelImportColumnModel::tryBuildConfig(const std::string& filePath,
                                                                        const std::optional<std::string>& sheet,
                                                                        const std::string& tableNameText) const {
    const std::string table = config_text::trim(tableNameText);
    const std::vector<std::string> headers = resolvedColumnNames();
    if (!sheet || table.empty() || headers.empty()) return std::nullopt;
    std::vector<std::string> names, sourceNames, types, dates, dateTimes;
    std::vector<int> decimals;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        names.push_back(isRenamed(i) ? renames_.values[i] : headers[i]);
        // The header the wizard saw, so that a run tells a column renamed in the sheet from one
        // renamed here.
        sourceNames.push_back(useFirstRowAsHeader ? headers[i] : std::string());
        const ColumnType type = columnType(i);
        types.push_back(importColumnKindKey(type));
        dates.push_back(type == ColumnType::date ? resolvedDateFormat(i).storageId() : "");
        dateTimes.push_back(type == ColumnType::dateTime ? resolvedDateTimeFormat(i).storageId() : "");
        decimals.push_back(type == ColumnType::numeric ? resolvedDecimals(i) : 0);
    }
    ExcelImportConfig config =
        ExcelImportConfig::make(names, types, filePath, ignoreFirstRows(), *sheet, table, useFirstRowAsHeader);
    config.columnDateFormats = std::move(dates);
    config.columnDateTimeFormats = std::move(dateTimes);
    config.columnDecimals = std::move(decimals);
    if (std::any_of(sourceNames.begin(), sourceNames.end(), [](const std::string& n) { return !n.empty(); }))
        config.columnSourceNames = std::move(sourceNames);
    return config;
}

std::string ExcelImportColumnModel::sanitizeTableNameToken(const std::string& text, bool allowEmptyFallback) {
    std::string out = identifierToken(text);
    if (!out.empty() && out.front() >= '0' && out.front() <= '9') out = "t_" + out;
    if (out.empty() && allowEmptyFallback) return "imported_excel";
    return out;
}

std::string ExcelImportColumnModel::suggestTableNameFromFileAndSheet(const std::string& path, const std::string& sheet) {
    const std::string normalized = config_text::replaceAll(path, "\\", "/");
    const std::string base = sanitizeTableNameToken(std::filesystem::path(normalized).stem().string());
    const std::string trimmedSheet = config_text::trim(sheet);
    if (trimmedSheet.empty() || config_text::toLower(trimmedSheet) == "sheet1") return base;
    const std::string token = sanitizeTableNameToken(trimmedSheet, false);
    if (token.empty() || token == base) return base;
    std::string name = base + "_" + token;
    if (name.front() >= '0' && name.front() <= '9') name = "t_" + name;
    return name;
}

std::vector<AclField> ExcelImportColumnModel::aclFieldsForConfig(const ExcelImportConfig& config) {
    std::vector<AclField> fields;
    for (std::size_t i = 0; i < config.columnNames.size(); ++i) {
        const std::string type = i < config.columnTypes.size() ? config.columnTypes[i] : "string";
        const std::optional<int> decimals =
            i < config.columnDecimals.size() ? std::optional<int>(config.columnDecimals[i]) : std::nullopt;
        fields.push_back(wizardColumnField(config.columnNames[i], static_cast<int>(i) + 1, type, decimals));
    }
    return fields;
}

}  // namespace fernhollow
