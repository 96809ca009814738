/*
 * Derives column names, types, formats and decimals for an Excel import from a sheet's preview
 * rows, and from the tallies of the rows below them once `profile` is set. Headers, data rows and
 * the header proposal all start from rowsAfterSkip, so the skip count and header switch must be
 * settled before syncColumnTypes runs. That call settles the types first, then the formats and
 * decimals that depend on them. Types and formats live in lists_, the user's names in renames_,
 * and previewKinds_ keeps the type wanted before a fallback to String, so that the notes can
 * explain it. tryBuildConfig turns this state into a configuration; applyColumnTypesFromConfig
 * brings a saved one back.
 */
#include "core/importers/excel/excel_import_column_model.h"

#include <algorithm>
#include <filesystem>

#include "core/importers/excel/xlsx_sheet_reader.h"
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

// A row without cells counts as blank too, since all_of is true on an empty range.
bool isBlankRow(const std::vector<std::string>& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return config_text::isBlank(cell); });
}

}  // namespace

// Reads the skip count from free text: " 12 " gives 12, while "", "-3", "2.5" and "abc" give 0
// rather than an error.
int ExcelImportColumnModel::ignoreFirstRows() const {
    const std::string text = config_text::trim(ignoreRowsText);
    // At most nine digits pass, so the largest value is 999999999, which fits an int and keeps
    // stoi from throwing. Ten digits or more count as 0.
    if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoi(text);
}

// Works on a copy, so `rows` keeps the whole preview and its size can still be used to work out
// sheet row numbers.
RawSheetRows ExcelImportColumnModel::rowsAfterSkip() const {
    RawSheetRows start = rows;
    // Blank rows go before the count is applied, so with two blank rows on top and a count of 1
    // the third sheet row is the one skipped. When every row is blank, `first` is the end and
    // nothing is left.
    if (aclProjectTable) {
        auto first = std::find_if(start.begin(), start.end(), [](const auto& row) { return !isBlankRow(row); });
        start.erase(start.begin(), first);
    }
    // The namespace is spelled out because the member of the same name would otherwise hide the
    // free function.
    return fernhollow::rowsAfterSkip(start, ignoreFirstRows());
}

std::vector<std::string> ExcelImportColumnModel::previewColumnHeaders() const {
    return previewColumnHeadersForRaw(rowsAfterSkip(), useFirstRowAsHeader);
}

RawSheetRows ExcelImportColumnModel::previewDataRows() const {
    return previewDataRowsForRaw(rowsAfterSkip(), useFirstRowAsHeader);
}

RawSheetRows ExcelImportColumnModel::previewRowsAsImported() const {
    RawSheetRows data = previewDataRows();
    // Without the whole-sheet pass the workbook's date system is unknown, so a serial number can't
    // be turned into a day yet and the rows stay as they are.
    if (!profile) return data;
    for (std::size_t i = 0; i < lists_.types.size(); ++i) {
        const ColumnType type = columnType(i);
        if (type != ColumnType::date && type != ColumnType::dateTime) continue;
        const std::string dateFormat = resolvedDateFormat(i).storageId();
        const std::string dateTimeFormat = resolvedDateTimeFormat(i).storageId();
        for (auto& row : data) {
            // Rows may be shorter than the list of types; a missing cell is left missing.
            if (i >= row.size()) continue;
            // A cell is replaced only when serialAsShown gives a text for it; otherwise it keeps
            // its own text.
            if (auto shown = XlsxSheetReader::serialAsShown(config_text::trim(row[i]), type == ColumnType::date, dateFormat,
                                                            dateTimeFormat, profile->date1904))
                row[i] = std::move(*shown);
        }
    }
    return data;
}

// Brings the per-column lists to the width of the current headers and proposes types, then
// formats. It has to run again after a change to the rows, the skip count, the header switch or
// the profile, as nothing here watches those fields.
void ExcelImportColumnModel::syncColumnTypes() {
    const std::size_t n = previewColumnHeaders().size();
    if (n == 0) {
        renames_.clear();
        return lists_.clear();
    }
    // The proposal for a name is an empty string. It never shows as a name, because readers of
    // renames_ ask isChosen first and otherwise use the header.
    renames_.reconcile(n, std::string(), [](std::size_t, const std::string&) { return std::string(); });
    const RawSheetRows data = previewDataRows();
    // Sized before the types are reconciled, since proposedKind writes its own entry by index from
    // inside that call.
    previewKinds_.assign(n, ColumnType::stringType);
    lists_.types.reconcile(n, ColumnType::stringType, [&](std::size_t i, ColumnType) { return proposedKind(i, data); });
    // Must follow the types: the format and decimals proposals look at lists_.types.values.
    rebuildFormatCaches();
}

namespace {

// The layout a Date or Date-time column reads its text with: the one chosen or proposed for the
// column, as the import gets it; empty for other types.
struct ColumnLayout {
    std::string date;
    std::string dateTime;
};

// The misses of `misses` (by layout) under the layout `id`, when the tally has one for it.
template <typename Layout>
const XlsxMisses* missesUnder(const std::vector<XlsxMisses>& misses, const std::string& id) {
    // The layout's enum value is the index into `misses`, so the tallies have to stand in enum
    // order. An id that names no layout is given the index misses.size() and ends as null, as does
    // a layout past the end of the tallies.
    const std::optional<Layout> layout = Layout::fromStorageId(id);
    const auto at = layout ? static_cast<std::size_t>(layout->value()) : misses.size();
    return at < misses.size() ? &misses[at] : nullptr;
}

// Whether the rows below the preview hold values that `kind` would empty under the column's
// layout, and the first.
const std::optional<XlsxProfileExample>* wholeSheetMiss(const XlsxColumnProfile& column, ColumnType kind, int64_t& count,
                                                        const ColumnLayout& layout = {}) {
    // Only Date and Date-time are tallied by layout. The result is null for other kinds, and for a
    // layout without a tally, which leads to the totals in the switch below.
    const XlsxMisses* underLayout = kind == ColumnType::date       ? missesUnder<TextDateFormat>(column.notDatesUnder, layout.date)
                                    : kind == ColumnType::dateTime ? missesUnder<TextDateTimeFormat>(column.notDateTimesUnder, layout.dateTime)
                                                                   : nullptr;
    if (underLayout) {
        count = underLayout->count;
        // Points into `column` instead of copying, so the pointer is good only while the profile
        // is left unchanged.
        return &underLayout->first;
    }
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
        // Kinds outside the three above have no tally of misses here: the count is 0 and the null
        // tells callers that there is no example to show.
        default:
            count = 0;
            return nullptr;
    }
}

// Starts with a space so that it can be appended straight to a sentence, as in ` (row 14 "n/a")`;
// without an example it adds nothing.
std::string exampleText(const std::optional<XlsxProfileExample>& example) {
    return example ? " (row " + std::to_string(example->row) + " \"" + example->text + "\")" : "";
}

}  // namespace

namespace {

// The values of column i of the preview's data rows that `kind` would empty; `firstRow` is the
// sheet row of data.front().
using PreviewMisses = XlsxMisses;

// Whether the import reads `cell` as `kind` under the column's layout.
bool cellReadsUnderLayout(ColumnType kind, const std::string& cell, const ColumnLayout& layout) {
    // A Date column without a layout falls through to the general reading test, while a Date-time
    // column passes its layout on even when that is empty.
    if (kind == ColumnType::date && !layout.date.empty()) return sheetCellReadsAsDate(cell, layout.date);
    if (kind == ColumnType::dateTime) return sheetCellReadsAsDateTime(cell, layout.dateTime);
    return importCellReadsAs(kind, cell);
}

PreviewMisses previewMisses(const RawSheetRows& data, std::size_t i, ColumnType kind, int64_t firstRow,
                            bool reshaped = false, const ColumnLayout& layout = {}) {
    PreviewMisses misses;
    for (std::size_t k = 0; k < data.size(); ++k) {
        if (i >= data[k].size()) continue;
        const std::string cell = config_text::trim(data[k][i]);
        // A blank cell is no miss, since the import has no value to lose there.
        if (cell.empty()) continue;
        const bool reads = cellReadsUnderLayout(kind, cell, layout);
        if (reshaped ? !reads || !numberTextIsReshaped(cell) : reads) continue;
        // The old count is tested, so only the first miss is kept as the example while the count
        // goes on. With firstRow 4, a miss at k = 3 is reported as row 7.
        if (misses.count++ == 0) misses.first = XlsxProfileExample{firstRow + static_cast<int64_t>(k), cell};
    }
    return misses;
}

// The date-times of column i whose time of day a Date column cuts, in the preview's data rows
// and below them.
PreviewMisses timesOfDayCut(const RawSheetRows& data, std::size_t i, int64_t firstRow, const XlsxColumnProfile* below) {
    PreviewMisses cut;
    for (std::size_t k = 0; k < data.size(); ++k) {
        // Only cells that also read as a date count here. Text that is no date at all belongs to
        // the misses, and counting it here as well would report it twice.
        if (i >= data[k].size() || !dateCellCutsTime(data[k][i]) || !dateCellValue(data[k][i], "")) continue;
        if (cut.count++ == 0) cut.first = XlsxProfileExample{firstRow + static_cast<int64_t>(k), config_text::trim(data[k][i])};
    }
    // The profile's count is added to the preview's, so the two must cover different rows. Its
    // example is used only when the preview has none, which keeps the topmost row in the note.
    if (below && below->timesOfDay > 0) {
        if (cut.count == 0) cut.first = below->firstTimeOfDay;
        cut.count += below->timesOfDay;
    }
    return cut;
}

// What a Numeric column of `decimals` decimals does to the numbers of column i, in the preview
// and below it: numbers whose text it changes ("0264", "1."; with `zerosAsWritten`, zeros past
// the decimals too: "1.0" at none), numbers past its digits (empty),
// numbers rounded, and numbers past the 18 decimals any number column keeps.
struct NumberLosses {
    PreviewMisses reshaped, tooWide, rounded, beyond;
};

NumberLosses numberLosses(const RawSheetRows& data, std::size_t i, int decimals, int64_t firstRow,
                          const XlsxColumnProfile* below, bool zerosAsWritten) {
    NumberLosses losses;
    // Digits left for the integer part once the decimals are taken off. If the column holds 18
    // digits in all, 2 decimals leave 16, and a number with 17 integer digits no longer fits.
    const long long integerRoom = csvDecimalDigits(decimals) - decimals;
    const auto note = [](PreviewMisses& misses, int64_t row, const std::string& cell) {
        if (misses.count++ == 0) misses.first = XlsxProfileExample{row, cell};
    };
    for (std::size_t k = 0; k < data.size(); ++k) {
        if (i >= data[k].size()) continue;
        const std::string cell = config_text::trim(data[k][i]);
        // Text that is not a number even at the widest setting is left out: it is a miss of the
        // type, counted by previewMisses, not a number that loses something.
        if (cell.empty() || !decimalCellValue(cell, kMostCsvDecimals)) continue;
        const auto digits = numberTextDigits(cell);
        if (!digits) continue;
        const int64_t row = firstRow + static_cast<int64_t>(k);
        if (zerosAsWritten ? numberTextIsReshaped(cell, decimals) : numberTextIsReshaped(cell)) note(losses.reshaped, row, cell);
        // A number that is too wide becomes empty, so it is not also counted as rounded. The
        // reshaped and beyond counts are taken apart from this choice and may include the same
        // cell.
        if (digits->integerDigits > integerRoom) note(losses.tooWide, row, cell);
        else if (digits->decimals > decimals) note(losses.rounded, row, cell);
        if (digits->decimals > kMostCsvDecimals) note(losses.beyond, row, cell);
    }
    if (!below) return losses;
    // The emptiness of the preview's count has to be tested before the sum, or the example from
    // below would never be taken.
    const auto add = [](PreviewMisses& misses, int64_t count, const std::optional<XlsxProfileExample>& example) {
        if (count == 0) return;
        if (misses.count == 0) misses.first = example;
        misses.count += count;
    };
    add(losses.reshaped, below->reshapedNumbers, below->firstReshapedNumber);
    if (zerosAsWritten) {
        // The tally is indexed by the number of decimals written, so the sum starts one past what
        // the column keeps. At 1 decimal it takes in index 2 and up.
        int64_t zeroEnded = 0;
        for (std::size_t d = static_cast<std::size_t>(decimals) + 1; d < below->zeroEndedByWritten.size(); ++d)
            zeroEnded += below->zeroEndedByWritten[d];
        add(losses.reshaped, zeroEnded, below->firstZeroEnded);
    }
    int64_t wide = 0, rounded = 0;
    // Sums the numbers with more integer digits than fit: with room for 16 it starts at index 17.
    // The max keeps a negative start from turning into a huge unsigned index, which would end the
    // loop before it counted anything.
    for (std::size_t d = static_cast<std::size_t>(std::max(0LL, integerRoom + 1)); d < below->byIntegerDigits.size(); ++d)
        wide += below->byIntegerDigits[d];
    for (std::size_t d = static_cast<std::size_t>(decimals) + 1; d < below->byDecimals.size(); ++d) rounded += below->byDecimals[d];
    add(losses.tooWide, wide, below->widestNumber);
    add(losses.rounded, rounded, below->firstBeyondDecimals);
    // The last entry of byDecimals is taken as the numbers with more decimals than any column can
    // keep, so that tally must end with such a catch-all entry.
    add(losses.beyond, below->byDecimals.back(), below->firstBeyondDecimals);
    return losses;
}

// The decimals column i's numbers need, at most 18.
int neededDecimals(const RawSheetRows& data, std::size_t i, const XlsxColumnProfile* below) {
    // Starts from the most decimals found below the preview and lets the samples raise it: 1 below
    // and a sample "3.125" give 3. This counts digits as written, whereas heldDecimals goes
    // through decimalsKeepingNumber.
    int decimals = below ? below->maxDecimals : 0;
    for (const std::string& sample : importColumnSamples(data, i)) {
        if (!decimalCellValue(sample, kMostCsvDecimals)) continue;
        if (const auto digits = numberTextDigits(sample))
            decimals = std::max(decimals, static_cast<int>(std::min<long long>(digits->decimals, kMostCsvDecimals)));
    }
    return decimals;
}

}  // namespace

namespace {

// The layout column i reads with as `kind`: its own where it is of that type, else the one the
// type would propose for its values.
ColumnLayout layoutOf(const ExcelImportColumnModel& model, std::size_t i, ImportColumnKind kind, const RawSheetRows& data) {
    ColumnLayout layout;
    // True when the column has this type now, whether the user picked it or it was proposed. For
    // another type the layout is worked out from the samples with the same calls as in
    // rebuildFormatCaches; if the two differed, a type could be tested under one layout and stored
    // with another.
    const bool chosen = model.columnType(i) == kind;
    if (kind == ImportColumnKind::date)
        layout.date = (chosen ? model.resolvedDateFormat(i) : dateColumnTextFormat(importColumnSamples(data, i))).storageId();
    if (kind == ImportColumnKind::dateTime)
        layout.dateTime = (chosen ? model.resolvedDateTimeFormat(i)
                                  : offeredDateTimeFormat(inferTextDateTimeFormat(importColumnSamples(data, i))))
                              .storageId();
    return layout;
}

}  // namespace

// Starts from the type the samples suggest, tries a few better fits, and ends with String when the
// result would lose a value. Besides returning the type it records the one wanted in
// previewKinds_[i], which must already have an entry for i.
ExcelImportColumnModel::ColumnType ExcelImportColumnModel::proposedKind(std::size_t i, const RawSheetRows& data) {
    const std::vector<std::string> samples = importColumnSamples(data, i);
    ColumnType kind = inferImportColumnKind(samples);
    const XlsxColumnProfile* below = profile ? profile->column(i) : nullptr;
    const bool anyBelow = below && below->values > 0;
    // A column with no name and no value in the whole sheet (the sheet's data start further
    // right) would be a column of nothing.
    if (profile && samples.empty() && !anyBelow && importColumnSamples(rowsAfterSkip(), i).empty()) {
        // The last test above includes the header row, so a column with a name but no values is
        // not ignored. It also needs the profile, because without it values may still turn up
        // below the preview.
        previewKinds_[i] = ColumnType::ignore;
        return ColumnType::ignore;
    }
    // A column whose values all lie below the preview takes the first type that keeps them.
    if (samples.empty() && anyBelow) {
        // The order matters, since the first type without misses wins: with 5 values below, 2 of
        // them no numbers and all of them dates, the column becomes Date. These totals ignore the
        // layout, so keepsEvery tests the choice again under one.
        kind = below->notNumbers == 0 ? ColumnType::numeric
               : below->notDates == 0 ? ColumnType::date
               : below->notDateTimes == 0 ? ColumnType::dateTime
                                         : ColumnType::stringType;
    }
    // The rows taken off the top (blank, skipped, header) are the difference in size, and sheet
    // rows count from 1. With 50 preview rows, 2 skipped and a header, 47 data rows remain and the
    // first is sheet row 4.
    const int64_t firstRow = static_cast<int64_t>(rows.size() - data.size()) + 1;
    // A type is proposed only when it keeps every value, in the preview and below it.
    const auto keepsEvery = [&](ColumnType candidate) {
        int64_t belowMisses = 0;
        const ColumnLayout layout = layoutOf(*this, i, candidate, data);
        if (anyBelow) wholeSheetMiss(*below, candidate, belowMisses, layout);
        if (candidate == ColumnType::numeric) {
            // Tested with the decimals the numbers themselves need, so rounding is not checked;
            // numbers needing more than the limit show up in `beyond` instead. A code such as
            // "0264" counts as reshaped and rules Numeric out.
            const NumberLosses losses = numberLosses(data, i, neededDecimals(data, i, below), firstRow, below, numbersInShortestForm);
            if (losses.reshaped.count > 0 || losses.tooWide.count > 0 || losses.beyond.count > 0) return false;
        }
        return belowMisses == 0 && previewMisses(data, i, candidate, firstRow, false, layout).count == 0;
    };
    // A failed Numeric is left alone here, as trying it again would give the same answer. It is
    // turned into String at the end.
    if (kind != ColumnType::stringType && !keepsEvery(kind) && kind != ColumnType::numeric &&
        keepsEvery(ColumnType::numeric))
        kind = ColumnType::numeric;  // ids of eight digits that are no dates
    // Amounts written as text ("(45.00)", "$1,200.50") are numbers where every one reads so; a
    // code with a leading zero is not.
    if (kind == ColumnType::stringType && !samples.empty() && proposedImportColumnKind(samples) == ColumnType::numeric &&
        keepsEvery(ColumnType::numeric))
        kind = ColumnType::numeric;
    // Date-times under a date-only format ("2024-03-03 13:45:00" shown as 2024-03-03) keep their
    // time in a Date-time column.
    if (kind == ColumnType::date && timesOfDayCut(data, i, firstRow, below).count > 0 && keepsEvery(ColumnType::dateTime))
        kind = ColumnType::dateTime;
    // Stored before the last check on purpose. When one value below the preview is no number, this
    // keeps Numeric while the column gets String, and wholeSheetNoteOver reads that difference to
    // say why.
    previewKinds_[i] = kind;
    return keepsEvery(kind) ? kind : ColumnType::stringType;
}

// Counts the rows above the table and writes the result into ignoreRowsText, replacing what stood
// there. Call it before proposeHeaderRow, which judges the first row left after the skip.
void ExcelImportColumnModel::proposeRowsToSkip() {
    // Drops leading blank rows just as rowsAfterSkip does, so that the proposed count starts from
    // the same row as the one it will be applied to.
    RawSheetRows start = rows;
    if (aclProjectTable) {
        auto first = std::find_if(start.begin(), start.end(), [](const auto& row) { return !isBlankRow(row); });
        start.erase(start.begin(), first);
    }
    const auto valuesIn = [](const std::vector<std::string>& row) {
        return static_cast<std::size_t>(
            std::count_if(row.begin(), row.end(), [](const std::string& cell) { return !config_text::isBlank(cell); }));
    };
    // Width is the number of filled cells, not the length of the row, so trailing blank cells
    // don't make a title look like part of the table.
    std::size_t widest = 0;
    for (const auto& row : start) widest = std::max(widest, valuesIn(row));
    std::size_t skip = 0;
    for (; skip < start.size(); ++skip) {
        const std::size_t values = valuesIn(start[skip]);
        if (values == 0) continue;
        // The table starts at the first row at least half as full as the widest. With a widest row
        // of 6, a row of 3 stops the search (2 * 3 >= 6), while a row of 2 may still be a title.
        // In a sheet less than 3 wide the first filled row stops it, so only blank rows are
        // skipped.
        if (widest < 3 || 2 * values >= widest) break;
        // A title is text: a row that holds a number, a date or a true/false value is a record.
        const bool record = std::any_of(start[skip].begin(), start[skip].end(), [](const std::string& raw) {
            const std::string cell = config_text::trim(raw);
            return !cell.empty() && (importCellReadsAs(ColumnType::numeric, cell) || importCellReadsAs(ColumnType::date, cell) ||
                                     importCellReadsAs(ColumnType::dateTime, cell) || cell == "TRUE" || cell == "FALSE");
        });
        // Keeps a sparse record, such as a row with a single amount, from being skipped as a title
        // and lost to the import.
        if (record) break;
    }
    // The widest row always stops the loop, so reaching the end means that no row holds a value.
    // Nothing is skipped then.
    if (skip == start.size()) skip = 0;
    // Remembered so that wholeSheetNotes can tell a skip that still stands as proposed from one
    // the user has changed.
    proposedSkip_ = static_cast<int>(skip);
    ignoreRowsText = std::to_string(skip);
}

void ExcelImportColumnModel::proposeHeaderRow() {
    // The reason decides the switch: a reason to read the first row as data turns the header off,
    // and its absence turns it on. Assigning it each time also drops the reason of an earlier
    // sheet.
    headerReason_ = firstSheetRowDataReason(rowsAfterSkip());
    useFirstRowAsHeader = !headerReason_;
}

std::optional<std::string> ExcelImportColumnModel::headerNote() const {
    // Switching the header back on hides the note without clearing the reason. If the user
    // switches it off where no reason was found, there is nothing to say.
    if (useFirstRowAsHeader || !headerReason_) return std::nullopt;
    return "First line read as data: " + *headerReason_ + ".";
}

// Builds the data rows and names for a single column; wholeSheetNotes shares one set across its
// loop instead.
std::optional<std::string> ExcelImportColumnModel::wholeSheetNote(std::size_t i) const {
    return wholeSheetNoteOver(i, previewDataRows(), columnNames());
}

std::optional<std::string> ExcelImportColumnModel::wholeSheetNoteOver(std::size_t i, const RawSheetRows& data,
                                                                      const std::vector<std::string>& names) const {
    const XlsxColumnProfile* below = profile ? profile->column(i) : nullptr;
    const bool anyBelow = below && below->values > 0;
    const int64_t firstRow = static_cast<int64_t>(rows.size() - data.size()) + 1;
    // The values `kind` empties, in the preview and below it, and the first of them.
    const auto missesOf = [&](ColumnType kind, int64_t& count, std::string& where) {
        // Misses are judged under the layout the column would really use, so a date that is valid
        // only in another layout still counts.
        const ColumnLayout layout = layoutOf(*this, i, kind, data);
        const PreviewMisses shown = previewMisses(data, i, kind, firstRow, false, layout);
        int64_t belowCount = 0;
        const std::optional<XlsxProfileExample>* belowFirst = anyBelow ? wholeSheetMiss(*below, kind, belowCount, layout) : nullptr;
        // The count covers the preview and the rows below it, while `where` names the last preview
        // row only when the preview itself has no miss. Saying "below row" with a miss in the
        // preview would send the user to the wrong place.
        count = shown.count + belowCount;
        where = shown.count == 0 && profile ? " below row " + std::to_string(profile->previewLastRow) : "";
        if (shown.first || !belowFirst) return shown.first;
        return *belowFirst;
    };
    // A column past the known types is named by its place from 1, so index 4 gives "Column 5".
    const std::string name = i >= lists_.types.size() ? "Column " + std::to_string(i + 1)
                             : i < names.size()        ? names[i]
                                                       : std::string();
    const ColumnType current = columnType(i);
    int64_t misses = 0;
    std::string where;
    // "<n> values[ below row r] will <what> (row r "text")", one part per way values change.
    std::vector<std::string> parts;
    const auto part = [&](const PreviewMisses& changed, const char* verb, const std::string& what) {
        if (changed.count == 0) return;
        // The example comes from the preview whenever the preview has one, so a missing example or
        // one past previewLastRow means that all the changed values lie below.
        const bool belowOnly = profile && (!changed.first || changed.first->row > profile->previewLastRow);
        parts.push_back(std::to_string(changed.count) + (changed.count == 1 ? " value" : " values") +
                        (belowOnly ? " below row " + std::to_string(profile->previewLastRow) : "") + " " + verb + " " +
                        what + exampleText(changed.first));
    };
    const auto joined = [&](const std::string& tail) {
        std::string text = name + ": ";
        for (std::size_t k = 0; k < parts.size(); ++k) text += (k ? "; " : "") + parts[k];
        return text + tail;
    };
    // First case: the type in force changes or empties values, whether it was proposed or picked.
    // String and Ignore are left out, as neither converts a value.
    if (current != ColumnType::stringType && current != ColumnType::ignore) {
        const auto first = missesOf(current, misses, where);
        if (misses > 0)
            parts.push_back(std::to_string(misses) + " value" + (misses == 1 ? "" : "s") + where + " will be empty as " +
                            importColumnKindLabel(current) + exampleText(first));
        if (current == ColumnType::date) part(timesOfDayCut(data, i, firstRow, below), "will", "lose the time of day as Date");
        if (current == ColumnType::numeric) {
            // Uses the decimals the column is set to, not those its numbers need, because this
            // part tells what the present settings do. A number past the 18-decimal limit is past
            // this setting as well, so it shows as rounded or too wide and needs no part of its
            // own.
            const int decimals = resolvedDecimals(i);
            const NumberLosses losses = numberLosses(data, i, decimals, firstRow, below, numbersInShortestForm);
            part(losses.reshaped, "will", "lose a leading zero, a trailing point or a trailing zero as Numeric");
            part(losses.tooWide, "will", "be empty as Numeric with " + std::to_string(decimals) +
                                              " decimals, which holds fewer digits");
            part(losses.rounded, "will", "be rounded to " + std::to_string(decimals) + " decimals");
        }
        if (!parts.empty()) return joined("");
    }
    // Falls back to the current type when i has no recorded proposal, which makes the test below
    // fail and gives no note.
    const ColumnType proposed = i < previewKinds_.size() ? previewKinds_[i] : current;
    // Second case: the column is String only because the type first wanted would have lost values.
    // A String the user picked needs no explanation.
    if (current == ColumnType::stringType && proposed != current && !columnTypeUserSet(i)) {
        auto first = missesOf(proposed, misses, where);
        // Values that don't read at all are the stronger reason and are reported alone. Only
        // without them are the numbers checked for text or digits that Numeric would change.
        if (misses == 0 && proposed == ColumnType::numeric) {
            const int decimals = neededDecimals(data, i, below);
            const NumberLosses losses = numberLosses(data, i, decimals, firstRow, below, numbersInShortestForm);
            part(losses.reshaped, "would", "lose a leading zero, a trailing point or a trailing zero as Numeric");
            part(losses.tooWide, "would", "have more digits than Numeric holds");
            part(losses.beyond, "would", "be rounded: they need more than " + std::to_string(kMostCsvDecimals) + " decimals");
            if (!parts.empty()) return joined("; String keeps every value");
        }
        if (misses == 0) return std::nullopt;
        return name + ": " + std::to_string(misses) + (misses == 1 ? " value" : " values") + where +
               (misses == 1 ? " is not " : " are not ") + importColumnKindLabel(proposed) + exampleText(first) +
               "; String keeps every value";
    }
    return std::nullopt;
}

std::vector<std::string> ExcelImportColumnModel::wholeSheetNotes() const {
    std::vector<std::string> notes;
    if (proposedSkip_ > 0 && ignoreFirstRows() == proposedSkip_)
        notes.push_back("Lines 1-" + std::to_string(proposedSkip_) +
                        " ignored: blank or title lines above the table (change \"Ignore lines\" to read them).");
    if (auto header = headerNote()) notes.push_back(std::move(*header));
    // The rows and names once for every column: a sheet of a thousand columns stays quick.
    const RawSheetRows data = previewDataRows();
    const std::vector<std::string> names = columnNames();
    for (std::size_t i = 0; i < lists_.types.size(); ++i) {
        if (auto note = wholeSheetNoteOver(i, data, names)) notes.push_back(std::move(*note));
    }
    return notes;
}

// Proposes layouts and decimals for the types as they stand, so it must run after each change of
// type. In a column of another type the date and date-time proposals hand back the value already
// there.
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
        // A numeric column without a single number to go by gets 2 decimals, the same default as
        // in resolvedDecimals.
        return heldDecimals(i, data).value_or(2);
    });
}

std::optional<int> ExcelImportColumnModel::heldDecimals(std::size_t i, const RawSheetRows& data) const {
    // "12.50" keeps 1, a double written 3.1019999999999999 keeps 3.
    const std::vector<std::string> samples = importColumnSamples(data, i);
    const XlsxColumnProfile* below = profile ? profile->column(i) : nullptr;
    int decimals = below ? below->maxDecimals : 0;
    // Below the preview there is a number as soon as not every value fails: 10 values with 9 that
    // are no numbers leave one.
    bool anyNumber = below && below->values > below->notNumbers;
    for (const std::string& sample : samples) {
        if (!decimalCellValue(sample, kMostNarrowDecimals)) continue;
        anyNumber = true;
        // The running count is passed on from sample to sample, starting with the decimals found
        // below the preview.
        decimals = decimalsKeepingNumber(sample, decimals);
    }
    // None differs from 0: whole numbers give 0 decimals, while a column without numbers leaves
    // the choice to the caller.
    if (!anyNumber) return std::nullopt;
    return decimals;
}

std::vector<std::string> ExcelImportColumnModel::applyColumnTypesFromConfig(const ExcelImportConfig& config) {
    // The order matters: old renames go first, the sync then sets lists_ up for this sheet's
    // columns, and only then are the saved settings laid over the proposals.
    renames_.clear();
    syncColumnTypes();
    const std::vector<std::string> now = resolvedColumnNames();
    // A renamed column is found by the sheet's name for it, and keeps the name it was given.
    const std::vector<std::string> saved = sheetColumnNames(config.columnNames, config.columnSourceNames);
    applyStoredColumnSettingsByName(config, saved, now, lists_, TextDateFormat::usMdySlash);
    for (std::size_t j = 0; j < now.size(); ++j) {
        const auto at = std::find(saved.begin(), saved.end(), now[j]);
        const auto i = static_cast<std::size_t>(at - saved.begin());
        // The end test comes first because i is then past the last saved name and must not be used
        // as an index. An empty source name means no header was recorded, so there is no rename to
        // restore. A column "Amount" saved as "Cost" becomes "Cost" again wherever it now stands.
        const bool renamed = at != saved.end() && i < config.columnSourceNames.size() &&
                             !config.columnSourceNames[i].empty() && config.columnSourceNames[i] != config.columnNames[i];
        if (renamed) renames_.choose(j, config.columnNames[i]);
    }
    // The saved types may differ from those the sync proposed, so layouts and decimals are worked
    // out again for the types now in force.
    rebuildFormatCaches();
    return csvColumnChanges(saved, now);
}

// Empties only the type, format and decimals lists. A name the user gave lives in renames_, which
// syncColumnTypes clears only when the sheet has no columns.
void ExcelImportColumnModel::clearColumnChoices() {
    lists_.clear();
    syncColumnTypes();
}

// Answers String for a column the lists don't know yet, so callers may ask before the first sync
// or past the last column.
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
    // Clamped on reading too, since values can also reach the list from a saved configuration
    // without passing through onDecimalsChanged.
    return lists_.decimals.has(i) ? std::clamp(lists_.decimals.values[i], 0, kMostCsvDecimals) : 2;
}

void ExcelImportColumnModel::onColumnTypeChanged(std::size_t i, ColumnType type) {
    // When choose reports false nothing else is touched, so the column's formats and decimals stay
    // as they were.
    if (!lists_.types.choose(i, type)) return;
    // Choices made under the old type are released before the rebuild, so that it can propose
    // values that suit the new one.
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
    // Out-of-range input is pulled to the nearest limit rather than refused: -1 becomes 0.
    lists_.decimals.choose(i, std::clamp(decimals, 0, kMostCsvDecimals));
}

// Leaves the user's renames out on purpose. Saved settings are matched by these names and
// tryBuildConfig stores them as the source names, so both depend on them following the sheet
// alone.
std::vector<std::string> ExcelImportColumnModel::resolvedColumnNames() const {
    return sanitizeImportColumnNames(previewColumnHeaders());
}

std::string ExcelImportColumnModel::columnName(std::size_t i) const {
    if (renames_.isChosen(i)) return renames_.values[i];
    // All headers are cleaned together even for one name, because the number given to a repeated
    // header depends on the others.
    const std::vector<std::string> names = resolvedColumnNames();
    return i < names.size() ? names[i] : std::string();
}

std::vector<std::string> ExcelImportColumnModel::columnNames() const {
    std::vector<std::string> names = resolvedColumnNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (renames_.isChosen(i)) names[i] = renames_.values[i];
    return names;
}

std::optional<std::string> ExcelImportColumnModel::renameColumn(std::size_t i, const std::string& name) {
    const std::vector<std::string> headers = resolvedColumnNames();
    // An index past the last column changes nothing and gives no reason, so the caller sees the
    // same empty result as for an accepted rename.
    if (i >= headers.size()) return std::nullopt;
    std::vector<std::string> names;
    // Collects the names as they stand now, earlier renames included, so that the new name is
    // compared with what the table would really use.
    for (std::size_t j = 0; j < headers.size(); ++j) names.push_back(renames_.isChosen(j) ? renames_.values[j] : headers[j]);
    return renameImportColumn(renames_, names, i, headers[i], name);
}

std::optional<ExcelImportConfig> ExcelImportColumnModel::tryBuildConfig(const std::string& filePath,
                                                                        const std::optional<std::string>& sheet,
                                                                        const std::string& tableNameText) const {
    const std::string table = config_text::trim(tableNameText);
    const std::vector<std::string> headers = resolvedColumnNames();
    // An empty result means that the wizard can't go on yet; no reason is given.
    if (!sheet || table.empty() || headers.empty()) return std::nullopt;
    std::vector<std::string> names, sourceNames, types, dates, dateTimes;
    std::vector<int> decimals;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        // Each list gets one entry per header, so index i means the same column in all of them.
        // Ignored columns keep their place too, and a setting that doesn't apply to a type is
        // stored as "" or 0.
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
    // Without a header row the source names are all empty, and the field then keeps its default
    // instead of a list of empty strings.
    if (std::any_of(sourceNames.begin(), sourceNames.end(), [](const std::string& n) { return !n.empty(); }))
        config.columnSourceNames = std::move(sourceNames);
    // The header's own text, by which a run finds each column: two headers the cleaning makes
    // alike, or whose cleaned suffixes follow their places, stay apart.
    if (useFirstRowAsHeader) config.columnHeaders = sheetHeaderTexts(rowsAfterSkip(), headers.size());
    return config;
}

// Puts "t_" before a token that starts with a digit, so 2024_sales becomes t_2024_sales. With
// allowEmptyFallback off, an empty result tells the caller that the text held nothing usable.
std::string ExcelImportColumnModel::sanitizeTableNameToken(const std::string& text, bool allowEmptyFallback) {
    std::string out = identifierToken(text);
    if (!out.empty() && out.front() >= '0' && out.front() <= '9') out = "t_" + out;
    if (out.empty() && allowEmptyFallback) return "imported_excel";
    return out;
}

std::string ExcelImportColumnModel::suggestTableNameFromFileAndSheet(const std::string& path, const std::string& sheet) {
    // Outside Windows std::filesystem does not treat a backslash as a separator, so a Windows path
    // would otherwise end up in the name with its folders.
    const std::string normalized = config_text::replaceAll(path, "\\", "/");
    const std::string base = sanitizeTableNameToken(std::filesystem::path(normalized).stem().string());
    const std::string trimmedSheet = config_text::trim(sheet);
    // "Sheet1", in whatever case, is the usual default name and tells nothing about the data, so
    // the file name stands alone.
    if (trimmedSheet.empty() || config_text::toLower(trimmedSheet) == "sheet1") return base;
    // The fallback is off here, or a sheet name without usable characters would add
    // "imported_excel" to the file's name. A sheet token 2024 first becomes t_2024, so a file
    // token sales gives sales_t_2024.
    const std::string token = sanitizeTableNameToken(trimmedSheet, false);
    if (token.empty() || token == base) return base;
    std::string name = base + "_" + token;
    if (name.front() >= '0' && name.front() <= '9') name = "t_" + name;
    return name;
}

// Fields are numbered from 1 in column order. The lists of types and decimals may be shorter than
// the names: a missing type is read as "string", and a missing decimals entry is passed on as none
// rather than 0.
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
