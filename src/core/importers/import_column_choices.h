#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

// What the import wizards keep per preview column: a value and whether the user (or a saved
// configuration) chose it. Re-inference never touches a chosen value.
template <class T>
struct ColumnChoices {
    std::vector<T> values;
    std::vector<bool> chosen;

    std::size_t size() const { return values.size(); }
    bool has(std::size_t i) const { return i < values.size(); }
    bool isChosen(std::size_t i) const { return i < chosen.size() && chosen[i]; }
    void clear() {
        values.clear();
        chosen.clear();
    }
    // Stores a value the user chose; nothing outside the list.
    bool choose(std::size_t i, T value) {
        if (!has(i)) return false;
        values[i] = std::move(value);
        chosen[i] = true;
        return true;
    }
    void unchoose(std::size_t i) {
        if (i < chosen.size()) chosen[i] = false;
    }

    // Brings the list to n entries. With n entries already, each value not chosen takes
    // propose(i, current). Otherwise the list is rebuilt from propose(i, fallback) with nothing
    // chosen, then the chosen old values are carried back by position.
    template <class Propose>
    void reconcile(std::size_t n, const T& fallback, Propose propose) {
        if (values.size() == n && chosen.size() == n) {
            for (std::size_t i = 0; i < n; ++i) {
                if (!chosen[i]) values[i] = propose(i, values[i]);
            }
            return;
        }
        std::vector<T> fresh;
        fresh.reserve(n);
        for (std::size_t i = 0; i < n; ++i) fresh.push_back(propose(i, fallback));
        std::vector<bool> freshChosen(n, false);
        for (std::size_t i = 0; i < std::min(n, values.size()); ++i) {
            if (isChosen(i)) {
                fresh[i] = values[i];
                freshChosen[i] = true;
            }
        }
        values = std::move(fresh);
        chosen = std::move(freshChosen);
    }
};

// Renames column i of a wizard's columns, now named `names`, to `typed` (trimmed as a header is);
// `header` is the name the source gives it, which takes a rename back. Refused, with the reason,
// for an empty name or one another column has (in any case, as the table's names compare);
// nothing changes then.
std::optional<std::string> renameImportColumn(ColumnChoices<std::string>& renames, const std::vector<std::string>& names,
                                              std::size_t i, const std::string& header, const std::string& typed);

// The date-time layouts the wizards offer; any other (the seconds-only one) reads as `other`.
inline const std::vector<TextDateTimeFormat>& offeredDateTimeFormats() {
    static const std::vector<TextDateTimeFormat> formats = {
        TextDateTimeFormat::isoDateTimeMs,  TextDateTimeFormat::isoDateTime,     TextDateTimeFormat::isoDateTimeTMs,
        TextDateTimeFormat::isoDateTimeT,   TextDateTimeFormat::usMdyDateTimeMs, TextDateTimeFormat::usMdyDateTime,
        TextDateTimeFormat::euDmyDateTimeMinutes, TextDateTimeFormat::euDmyDateTime};
    return formats;
}

inline TextDateTimeFormat offeredDateTimeFormat(TextDateTimeFormat format,
                                                TextDateTimeFormat other = TextDateTimeFormat::isoDateTime) {
    const auto& offered = offeredDateTimeFormats();
    return std::find(offered.begin(), offered.end(), format) != offered.end() ? format : other;
}

// The column type every wizard proposes from a column's samples (never "ignore").
enum class ImportColumnKind { stringType, numeric, date, dateTime, ignore };

inline ImportColumnKind inferImportColumnKind(const std::vector<std::string>& samples) {
    switch (inferTextColumnKind(samples)) {
        case InferredTextColumnKind::numeric:
            return ImportColumnKind::numeric;
        case InferredTextColumnKind::date:
            return ImportColumnKind::date;
        case InferredTextColumnKind::dateTime:
            return ImportColumnKind::dateTime;
        default:
            return ImportColumnKind::stringType;
    }
}

// Whether `text` reads as a value of `kind` the way the Excel and JSON importers read a cell
// without a format (a number with up to 18 decimals, a date, a date-time); true for String.
bool importCellReadsAs(ImportColumnKind kind, const std::string& text);

// The type the Excel and JSON wizards propose: the one the samples look like when every sample
// reads as it, else Numeric when every sample is a number (ids of eight digits), else String. A
// column with one text cell among numbers keeps that cell.
ImportColumnKind proposedImportColumnKind(const std::vector<std::string>& samples);

// What a text column says about its first row (`first`, over the trimmed `below`): values below
// all of one shape (codes such as "AB-12": digits, letters and marks in the same places) say the
// first row is a record when it has that shape too, and a name when not; other values say nothing.
std::optional<bool> textColumnSaysFirstRowIsData(const std::string& first, const std::vector<std::string>& below);

// Whether the first of `rows` is a record rather than the columns' names: a lone row is a record
// (as names it would leave an empty table); otherwise no cell of it may contradict its column
// below (a name over numbers, dates or codes) and at least one
// must read as its column does.
bool firstSheetRowIsData(const std::vector<std::vector<std::string>>& rows);
// Why the first row reads as a record, for the wizard to say; none when it reads as names. A cell
// whose form is a value (true/false, an error, a time of day) settles it; so does a number or a
// value that recurs below it in a column of mixed text.
std::optional<std::string> firstSheetRowDataReason(const std::vector<std::vector<std::string>>& rows);
// Why a first row is a record whatever lies below it: no cell of it has a letter or a digit
// (headerNamesNothing), so as a header it would give made-up names and its values would be lost.
// None when a cell names its column, or the row is blank.
std::optional<std::string> firstRowNamelessReason(const std::vector<std::string>& first);

// "string", "numeric", "date", "datetime", "ignore"; and back (anything else is stringType).
std::string importColumnKindKey(ImportColumnKind kind);
ImportColumnKind importColumnKindFromKey(const std::string& key);
// The picker label: "String", "Numeric", "Date", "DateTime", "Ignore".
std::string importColumnKindLabel(ImportColumnKind kind);

// Up to 80 trimmed, non-empty cells of column i, in row order.
std::vector<std::string> importColumnSamples(const std::vector<std::vector<std::string>>& rows, std::size_t column);

// The four per-column lists of the Excel and JSON wizards.
struct ImportColumnSettingLists {
    ColumnChoices<ImportColumnKind> types;
    ColumnChoices<TextDateFormat> dateFormats;
    ColumnChoices<TextDateTimeFormat> dateTimeFormats;
    ColumnChoices<int> decimals;

    void clear() {
        types.clear();
        dateFormats.clear();
        dateTimeFormats.clear();
        decimals.clear();
    }
};

// A saved configuration's columns (columnNames, columnTypes, columnDateFormats,
// columnDateTimeFormats, columnDecimals, columnDecimalsExplicit) by position: every type counts
// as chosen, a format as chosen when it was stored, decimals when the configuration stored them
// for a numeric column.
template <class Config>
void applyStoredColumnSettings(const Config& config, ImportColumnSettingLists& lists, TextDateFormat dateFallback) {
    auto text = [](const std::vector<std::string>& list, std::size_t i) { return i < list.size() ? list[i] : std::string(); };
    lists.clear();
    for (std::size_t i = 0; i < config.columnNames.size(); ++i) {
        const std::string key = text(config.columnTypes, i);
        lists.types.values.push_back(importColumnKindFromKey(key));
        lists.types.chosen.push_back(true);
        const std::string dateId = text(config.columnDateFormats, i);
        lists.dateFormats.values.push_back(TextDateFormat::fromStorageId(dateId).value_or(dateFallback));
        lists.dateFormats.chosen.push_back(!dateId.empty());
        const std::string dateTimeId = text(config.columnDateTimeFormats, i);
        lists.dateTimeFormats.values.push_back(
            offeredDateTimeFormat(TextDateTimeFormat::fromStorageId(dateTimeId).value_or(TextDateTimeFormat::isoDateTime)));
        lists.dateTimeFormats.chosen.push_back(!dateTimeId.empty());
        const bool numeric = key == "numeric";
        lists.decimals.values.push_back(
            numeric ? std::clamp(i < config.columnDecimals.size() ? config.columnDecimals[i] : 2, 0, kMostCsvDecimals) : 0);
        lists.decimals.chosen.push_back(numeric && config.columnDecimalsExplicit);
    }
}

// The same saved settings carried onto `lists` (already proposed for the columns now shown) by
// name: column j of `nowNames` takes the settings of the saved column of the same name in
// `savedNames`, never those of the saved column in its place; the others keep their proposals.
template <class Config>
void applyStoredColumnSettingsByName(const Config& config, const std::vector<std::string>& savedNames,
                                     const std::vector<std::string>& nowNames, ImportColumnSettingLists& lists,
                                     TextDateFormat dateFallback) {
    ImportColumnSettingLists saved;
    applyStoredColumnSettings(config, saved, dateFallback);
    for (std::size_t j = 0; j < nowNames.size() && j < lists.types.size(); ++j) {
        const auto at = std::find(savedNames.begin(), savedNames.end(), nowNames[j]);
        if (at == savedNames.end()) continue;
        const auto i = static_cast<std::size_t>(at - savedNames.begin());
        const auto take = [i, j](auto& to, const auto& from) {
            if (!from.has(i) || !to.has(j) || j >= to.chosen.size()) return;
            to.values[j] = from.values[i];
            to.chosen[j] = from.isChosen(i);
        };
        take(lists.types, saved.types);
        take(lists.dateFormats, saved.dateFormats);
        take(lists.dateTimeFormats, saved.dateTimeFormats);
        take(lists.decimals, saved.decimals);
    }
}

}  // namespace fernhollow
