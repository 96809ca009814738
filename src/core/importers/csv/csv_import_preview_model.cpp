/*
 * Turns the first lines of a CSV file into a grid and into one import setting per column: name,
 * type, date layout, decimals and decimal mark. The setters for lines, separator, quote, ignored
 * rows and header end in syncColumnTypes(), which splits the lines again and then rebuilds names,
 * decimal marks, types, layouts and decimals in that order, as each step reads the ones before.
 * What the user chose is kept by column position beside what the samples propose. The build
 * methods at the end read this state and change nothing, while the applySaved methods load it from
 * stored fields.
 */
#include "core/importers/csv/csv_import_preview_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>

#include "core/importers/import_column_names.h"
#include "core/importers/import_data_output_fields.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/written_number.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// Six digits, in step with the length test in ignoreFirstRows(): a longer text is capped before
// std::stoi could overflow on it.
constexpr int kMaxIgnoreRows = 999999;

// False for an empty text. The plain comparison also takes the negative char values that UTF-8
// bytes may have, for which std::isdigit is undefined.
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "007", "0012": a code whose zeros a number would drop.
bool zeroPaddedCsvCode(const std::string& text) { return text.size() > 1 && text[0] == '0' && allDigits(text); }

// A space between digits groups thousands ("1 234,56"): three digits follow it. A phone number
// ("+44 20 7946 0958") is no amount.
bool digitSpacesGroupThousands(const std::string& text) {
    // Past the end counts as no digit, so a group that closes the text passes. In "1 234,56" the
    // space at 1 is followed by digits at 2, 3 and 4 and a comma at 5, which is right; in "+44 20
    // 7946" the space at 3 has digits at 4 and 5 but a space at 6, so the text is refused.
    auto digit = [&text](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] != ' ' || !digit(i - 1) || !digit(i + 1)) continue;
        if (!digit(i + 2) || !digit(i + 3) || digit(i + 4)) return false;
    }
    return true;
}

// "20/02/19", "20-02-19", "02-20-19": day, month and a two-digit year that no date layout reads
// (two-digit years have a month-first layout with slashes only).
bool unreadTwoDigitYearDate(const std::string& text) {
    static const std::regex layout(R"(^\d{1,2}[/-]\d{1,2}[/-]\d{2}$)");
    if (!std::regex_match(text, layout)) return false;
    // The shape alone is not enough: a value that at least one layout can read is not reported, so
    // only dates that would be lost turn a column to text.
    const auto& formats = TextDateFormat::values();
    return std::none_of(formats.begin(), formats.end(),
                        [&](TextDateFormat format) { return textSampleMatchesDateFormat(text, format); });
}

// "2/8/15 10:00", "31/01/2024 10:15": a date and time of day that no date-time layout reads (none
// has a two-digit year or a day first with slashes).
bool unreadDateTime(const std::string& text) {
    if (!sampleLooksLikeDateTime(text)) return false;
    const auto& formats = TextDateTimeFormat::values();
    return std::none_of(formats.begin(), formats.end(),
                        [&](TextDateTimeFormat format) { return parseTextToIsoDateTime(text, format).has_value(); });
}

// Stricter than readWrittenNumber() alone: it also refuses padded codes and digits spaced like a
// phone number. csvTypeGuess() counts with it to see whether enough of a text column is amounts.
bool readsAsCsvNumber(const std::string& text, bool decimalComma) {
    return !zeroPaddedCsvCode(text) && digitSpacesGroupThousands(text) &&
           readWrittenNumber(text, decimalComma).has_value();
}

// The decimals of the column's numbers read with its decimal mark ("4.000,00" is 4000, not
// 4.00000); 2 when none is a number.
int csvNumberDecimals(const std::vector<std::string>& samples, bool decimalComma) {
    std::vector<std::string> numbers;
    for (const std::string& sample : samples) {
        if (auto number = readWrittenNumber(sample, decimalComma)) numbers.push_back(std::move(*number));
    }
    return guessNumericDecimalsFromSamples(numbers, kMostCsvDecimals);
}

std::string keyOf(CsvPreviewColumnType type) { return importColumnKindKey(csvColumnKind(type)); }

// Kinds without a case of their own become text, so a guess made from samples never comes out as
// automatic or ignore.
CsvPreviewColumnType fromKind(ImportColumnKind kind) {
    switch (kind) {
        case ImportColumnKind::numeric:
            return CsvPreviewColumnType::numeric;
        case ImportColumnKind::date:
            return CsvPreviewColumnType::date;
        case ImportColumnKind::dateTime:
            return CsvPreviewColumnType::dateTime;
        default:
            return CsvPreviewColumnType::stringType;
    }
}

}  // namespace

// The order matters. detectCsvSeparator() tries the presets from the top and keeps the earlier one
// on a full tie, and csvSeparatorChoice() falls back to the first. The custom entry has an empty
// delimiter, so code that compares or splits by delimiter has to skip it.
const std::vector<CsvSeparatorChoice>& csvSeparatorChoices() {
    static const std::vector<CsvSeparatorChoice> choices = {
        {CsvSeparator::comma, ",", "Comma (,)"},
        {CsvSeparator::semicolon, ";", "Semicolon (;)"},
        {CsvSeparator::tab, "\t", "Tab (\\t)"},
        {CsvSeparator::pipe, "|", "Pipe (|)"},
        {CsvSeparator::custom, "", "Other\u2026"},
    };
    return choices;
}

const CsvSeparatorChoice& csvSeparatorChoice(CsvSeparator separator) {
    for (const auto& choice : csvSeparatorChoices()) {
        if (choice.separator == separator) return choice;
    }
    return csvSeparatorChoices().front();
}

const std::vector<CsvPreviewColumnType>& csvPreviewColumnTypes() {
    static const std::vector<CsvPreviewColumnType> types = {
        CsvPreviewColumnType::automatic, CsvPreviewColumnType::stringType, CsvPreviewColumnType::numeric,
        CsvPreviewColumnType::date,      CsvPreviewColumnType::dateTime,   CsvPreviewColumnType::ignore};
    return types;
}

// Automatic has no kind of its own and comes out as text, so callers pass a resolved type, not the
// one picked in the column's list.
ImportColumnKind csvColumnKind(CsvPreviewColumnType type) {
    switch (type) {
        case CsvPreviewColumnType::numeric:
            return ImportColumnKind::numeric;
        case CsvPreviewColumnType::date:
            return ImportColumnKind::date;
        case CsvPreviewColumnType::dateTime:
            return ImportColumnKind::dateTime;
        case CsvPreviewColumnType::ignore:
            return ImportColumnKind::ignore;
        default:
            return ImportColumnKind::stringType;
    }
}

std::string csvPreviewColumnTypeLabel(CsvPreviewColumnType type) {
    switch (type) {
        case CsvPreviewColumnType::automatic:
            return "Auto";
        case CsvPreviewColumnType::numeric:
            return "Numeric";
        case CsvPreviewColumnType::date:
            return "Date";
        case CsvPreviewColumnType::dateTime:
            return "DateTime";
        case CsvPreviewColumnType::ignore:
            return "Ignore";
        default:
            return "String";
    }
}

// Splits the same lines with each preset and picks in three steps: the preset whose most common
// width is shared by more than half of the lines; else the one that splits the most lines, if more
// than half; else the one that splits the fewest. With no line to look at, nothing is returned. In
// ten lines like "x;y;1,5" the comma gives width 2 and the semicolon width 3, both in all ten, and
// the wider semicolon wins.
std::optional<CsvSeparator> detectCsvSeparator(const std::vector<std::string>& lines, std::size_t skip, char quote) {
    constexpr std::size_t kLinesLooked = 50;
    std::optional<CsvSeparator> best;
    std::size_t bestLines = 0;
    std::size_t bestWidth = 0;
    std::optional<CsvSeparator> leastSplitting;
    std::size_t leastSplit = 0;
    std::optional<CsvSeparator> mostSplitting;
    std::size_t mostSplit = 0;
    for (const auto& choice : csvSeparatorChoices()) {
        if (choice.separator == CsvSeparator::custom) continue;
        std::map<std::size_t, std::size_t> linesByWidth;
        std::size_t looked = 0;
        std::size_t split = 0;
        // The window is 50 lines by position: empty lines use it up but are not counted in
        // `looked`. A skip past the end leaves nothing to look at.
        for (std::size_t i = skip; i < lines.size() && i < skip + kLinesLooked; ++i) {
            if (lines[i].empty()) continue;
            ++looked;
            const std::size_t width = parseDelimitedCsvLine(lines[i], choice.delimiter, quote).size();
            // Width 1 means the preset did not split the line. Such lines count in `looked` only,
            // which makes it harder for this preset to reach the half.
            if (width > 1) {
                ++linesByWidth[width];
                ++split;
            }
        }
        // Rows of several widths split by one preset in most lines (a ragged export): that one,
        // before one the file never holds.
        if (2 * split > looked && split > mostSplit) {
            mostSplitting = choice.separator;
            mostSplit = split;
        }
        // The last resort, for a file of one column: the preset that cuts up the fewest lines.
        // With commas in 2 of 20 lines and no semicolon at all, the semicolon replaces the comma;
        // tab and pipe, also at 0, come later and do not replace it.
        if (looked > 0 && (!leastSplitting || split < leastSplit)) {
            leastSplitting = choice.separator;
            leastSplit = split;
        }
        // The width most lines share; of two, the wider (an amount "1,5" in a semicolon file).
        std::size_t most = 0;
        std::size_t mostWidth = 0;
        for (const auto& [width, count] : linesByWidth) {
            // The map runs from narrow to wide, so >= lets the wider width win a tie: widths 2 and
            // 3 with five lines each give 3.
            if (count >= most) {
                most = count;
                mostWidth = width;
            }
        }
        // A separator found in a few lines of a one-column file splits no column.
        if (2 * most <= looked) continue;
        // Between presets the number of agreeing lines comes first, and width only breaks a tie. A
        // preset that cuts fewer lines into more cells does not win.
        if (most > bestLines || (most == bestLines && most > 0 && mostWidth > bestWidth)) {
            bestLines = most;
            bestWidth = mostWidth;
            best = choice.separator;
        }
    }
    if (best) return best;
    return mostSplitting ? mostSplitting : leastSplitting;
}

// ---- file, separator, lines to ignore

void CsvImportPreviewModel::setRawLines(std::vector<std::string> lines) {
    rawLines_ = std::move(lines);
    syncColumnTypes();
}

// Empties what was read from the file but leaves the types, layouts, decimals, marks and renames.
// It must not call syncColumnTypes(): with no lines there are no columns, and that method then
// clears the choices too.
void CsvImportPreviewModel::clearLinesKeepingChoices() {
    rawLines_.clear();
    spreadLines_.clear();
    spreadRows_.clear();
    parsedRows_.clear();
    columnNames_.clear();
    resolvedTypes_.clear();
}

void CsvImportPreviewModel::setSeparator(CsvSeparator separator) {
    separator_ = separator;
    // Custom leaves the last valid delimiter as it was, so the preview goes on splitting by it
    // until the custom text is usable.
    if (separator != CsvSeparator::custom) lastValidDelimiter_ = csvSeparatorChoice(separator).delimiter;
    syncColumnTypes();
}

void CsvImportPreviewModel::setQuote(char quote) {
    quote_ = quote;
    syncColumnTypes();
}

void CsvImportPreviewModel::setCustomSeparator(const std::string& text) {
    customSeparator_ = text.substr(0, 8);
    // activeDelimiter() gives the custom text only while custom is selected; under a preset this
    // remembers the preset's delimiter once more.
    rememberValidDelimiter(activeDelimiter());
    syncColumnTypes();
}

void CsvImportPreviewModel::rememberValidDelimiter(const std::string& delimiter) {
    if (isValidCsvDelimiter(delimiter)) lastValidDelimiter_ = delimiter;
}

// A stored delimiter equal to a preset selects that preset and empties the custom text; another
// one becomes the custom separator. Both ways end in syncColumnTypes(), so the grid follows at
// once.
void CsvImportPreviewModel::applyDelimiterFromStorage(const std::string& stored) {
    const std::string delimiter = decodeCsvDelimiterFromStorage(stored);
    for (const auto& choice : csvSeparatorChoices()) {
        if (choice.separator != CsvSeparator::custom && delimiter == choice.delimiter) {
            separator_ = choice.separator;
            customSeparator_.clear();
            lastValidDelimiter_ = delimiter;
            syncColumnTypes();
            return;
        }
    }
    separator_ = CsvSeparator::custom;
    customSeparator_ = delimiter.substr(0, 8);
    rememberValidDelimiter(customSeparator_);
    syncColumnTypes();
}

// The separator as selected, which may be empty or invalid while the user types. Splitting goes
// through delimiterForPreview() instead, which replaces an invalid one by the last that passed the
// check.
std::string CsvImportPreviewModel::activeDelimiter() const {
    return separator_ == CsvSeparator::custom ? customSeparator_ : std::string(csvSeparatorChoice(separator_).delimiter);
}

std::string CsvImportPreviewModel::delimiterForPreview() const {
    const std::string active = activeDelimiter();
    return isValidCsvDelimiter(active) ? active : lastValidDelimiter_;
}

// Checks the selected separator, not the one the preview falls back to: the grid can look right
// while this still returns a message.
std::optional<std::string> CsvImportPreviewModel::validateDelimiter() const {
    if (isValidCsvDelimiter(activeDelimiter())) return std::nullopt;
    if (separator_ == CsvSeparator::custom && config_text::trim(customSeparator_).empty())
        return "Enter a custom separator (up to 8 characters).";
    return "Separator must be 1\u20138 characters and cannot contain line breaks.";
}

void CsvImportPreviewModel::setIgnoreRowsText(const std::string& text) {
    ignoreRowsText_ = text;
    syncColumnTypes();
}

void CsvImportPreviewModel::adjustIgnoreRows(int delta) {
    const int current = ignoreFirstRows();
    const int next = std::clamp(current + delta, 0, kMaxIgnoreRows);
    // At 0 a step down leaves the text as typed. A step up always writes the number: "12345678"
    // counts as 999999, and one step up rewrites the text to that although the value stays the
    // same.
    if (next != current || delta > 0) setIgnoreRowsText(std::to_string(next));
}

int CsvImportPreviewModel::ignoreFirstRows() const {
    const std::string text = config_text::trim(ignoreRowsText_);
    // A text that is not all digits, such as "12a", "-3" or an empty box, ignores no rows rather
    // than failing.
    if (!allDigits(text)) return 0;
    if (text.size() > 6) return kMaxIgnoreRows;
    return std::min(std::stoi(text), kMaxIgnoreRows);
}

// ---- grid

void CsvImportPreviewModel::reparse() {
    parsedRows_.clear();
    // Capped at the lines held: ignoring more than there are leaves no rows, and syncColumnTypes()
    // then has no columns.
    const std::size_t skip = std::min(static_cast<std::size_t>(ignoreFirstRows()), rawLines_.size());
    const std::string delimiter = delimiterForPreview();
    for (std::size_t i = skip; i < rawLines_.size(); ++i) parsedRows_.push_back(parseDelimitedCsvLine(rawLines_[i], delimiter, quote_));
    spreadRows_.clear();
    if (parsedRows_.empty()) return;
    // The spread lines only add samples, so one of another width than the first row is dropped:
    // its cells could land in the wrong columns. The ignored rows and the header setting do not
    // apply to them.
    const std::size_t width = parsedRows_.front().size();
    for (const std::string& line : spreadLines_) {
        auto row = parseDelimitedCsvLine(line, delimiter, quote_);
        if (row.size() == width) spreadRows_.push_back(std::move(row));
    }
}

void CsvImportPreviewModel::setFirstLineIsHeader(bool on) {
    header_ = on;
    syncColumnTypes();
}

// The rows after the header, followed by the spread rows, for looking at the file's cells as a
// whole. A grid with nothing but its header gives no rows.
std::vector<std::vector<std::string>> CsvImportPreviewModel::sampleDataRows() const {
    const std::size_t first = header_ ? 1 : 0;
    if (parsedRows_.size() <= first) return {};
    std::vector<std::vector<std::string>> rows(parsedRows_.begin() + static_cast<std::ptrdiff_t>(first), parsedRows_.end());
    rows.insert(rows.end(), spreadRows_.begin(), spreadRows_.end());
    return rows;
}

std::vector<std::vector<std::string>> CsvImportPreviewModel::previewDataRows() const {
    const std::size_t first = header_ ? 1 : 0;
    if (parsedRows_.size() <= first) return {};
    // Unlike sampleDataRows(), this stops after previewLineCount rows and leaves the spread rows
    // out, as they do not follow on from the lines shown.
    const std::size_t last = std::min(parsedRows_.size(), first + previewLineCount);
    return {parsedRows_.begin() + static_cast<std::ptrdiff_t>(first), parsedRows_.begin() + static_cast<std::ptrdiff_t>(last)};
}

// The values the column guesses are made from. Blank cells and rows too short to have the column
// are left out, so they neither vote for a type nor spoil an "every value" test; an index into the
// result is therefore no row number. The list is built anew on each call.
std::vector<std::string> CsvImportPreviewModel::columnSamples(std::size_t i) const {
    std::vector<std::string> out;
    const auto take = [&out, i](const std::vector<std::string>& row) {
        if (i >= row.size()) return;
        std::string cell = config_text::trim(row[i]);
        if (!cell.empty()) out.push_back(std::move(cell));
    };
    for (std::size_t r = header_ ? 1 : 0; r < parsedRows_.size(); ++r) take(parsedRows_[r]);
    for (const auto& row : spreadRows_) take(row);
    return out;
}

std::optional<CsvImportPreviewModel::DateOrderQuestion> CsvImportPreviewModel::ambiguousDateOrder(std::size_t i) const {
    static const std::vector<DateOrderQuestion> pairs = {
        {TextDateFormat::euDmySlash, TextDateFormat::usMdySlash},
        {TextDateFormat::euDmyDash, TextDateFormat::usMdyDash},
        {TextDateFormat::dmyCompact, TextDateFormat::mdyCompact},
    };
    // Once the user has picked a layout, or the column is no date, there is nothing to ask.
    if (resolvedColumnType(i) != CsvPreviewColumnType::date || dateFormats_.isChosen(i)) return std::nullopt;
    const std::vector<std::string> samples = columnSamples(i);
    if (samples.empty()) return std::nullopt;
    auto readsAll = [&](TextDateFormat format) {
        return std::all_of(samples.begin(), samples.end(),
                           [&](const std::string& s) { return textSampleMatchesDateFormat(s, format); });
    };
    // Both read every value, and some value to a different date (01/01 is the same either way).
    auto readsDifferently = [&](const DateOrderQuestion& pair) {
        return std::any_of(samples.begin(), samples.end(), [&](const std::string& s) {
            return parseTextToIsoDate(s, pair.dayFirst) != parseTextToIsoDate(s, pair.monthFirst);
        });
    };
    // Returns the first pair whose two layouts both read all samples. "03/04/2024" can be 3 April
    // or 4 March and raises the question; one sample that only one of the two reads settles the
    // order without asking.
    for (const DateOrderQuestion& pair : pairs) {
        if (readsAll(pair.dayFirst) && readsAll(pair.monthFirst) && readsDifferently(pair)) return pair;
    }
    return std::nullopt;
}

// ---- reconciliation

void CsvImportPreviewModel::syncColumnTypes() {
    // The one place that brings all column state in line with the lines and the separator. Rows
    // come first, since the names need their width, and the names fix how many columns the
    // per-column lists must have.
    reparse();
    columnNames_.clear();
    if (!parsedRows_.empty()) {
        // A record wider than the first line gets columns of its own: no value is left out unseen.
        std::size_t width = 0;
        for (const auto& row : parsedRows_) width = std::max(width, row.size());
        // Without a header the list starts empty, and resize() fills it with blank names up to the
        // widest row. With a header of 3 cells and a record of 5, two blanks are added, so
        // csvWizardColumnNames() gets five entries.
        std::vector<std::string> first = header_ ? parsedRows_.front() : std::vector<std::string>();
        first.resize(width);
        columnNames_ = csvWizardColumnNames(first);
    }
    const std::size_t n = columnNames_.size();
    // No columns means there is nothing the choices could belong to, so all per-column state goes,
    // the user's picks included. clearLinesKeepingChoices() exists for the case where they must
    // survive.
    if (n == 0) {
        columnTypes_.clear();
        resolvedTypes_.clear();
        dateFormats_.clear();
        dateTimeFormats_.clear();
        decimals_.clear();
        decimalCommas_.clear();
        renames_.clear();
        return;
    }
    // The proposal for a rename is empty, since columnName() uses a rename only where it is marked
    // as chosen.
    renames_.reconcile(n, std::string(), [](std::size_t, const std::string&) { return std::string(); });
    // Types carry over by position, not by name, so they stay when the header setting changes the
    // names. Going from 3 columns to 5 keeps the first three types and makes the last two
    // automatic.
    if (columnTypes_.size() != n) {
        std::vector<CsvPreviewColumnType> fresh(n, CsvPreviewColumnType::automatic);
        for (std::size_t i = 0; i < std::min(n, columnTypes_.size()); ++i) fresh[i] = columnTypes_[i];
        columnTypes_ = std::move(fresh);
    }
    // Must come before the types are resolved: csvTypeGuess() and the count of decimals both read
    // numbers with the column's mark.
    syncDecimalMarks();
    resyncColumns();
}

// Recomputes what depends on types and marks without splitting the lines again. The resolved types
// go first, because the three steps after them ask resolvedColumnType() which columns concern
// them.
void CsvImportPreviewModel::resyncColumns() {
    rebuildResolvedTypes();
    syncDateFormats();
    syncDateTimeFormats();
    syncNumericDecimals();
}

CsvPreviewColumnType CsvImportPreviewModel::inferredType(std::size_t i) const { return csvTypeGuess(i).type; }

// The type that keeps every value where one does: a code with a leading zero ("01", "094001")
// stays text, as a number would drop the zero. Amounts with a currency sign or grouped thousands
// ("£23,705") are numbers too, where most read with the column's decimal mark: the few that do not
// ("TBC") are named by the check of the whole file before anything is made.
CsvImportPreviewModel::TypeGuess CsvImportPreviewModel::csvTypeGuess(std::size_t i) const {
    // The order of the tests decides: leading zeros, then dates that no layout reads, then the
    // kind inferred from the samples, and last the share of amounts in what looked like text.
    // Where values that look like numbers or dates end up as text, the result carries a reason
    // naming one of them.
    const std::vector<std::string> samples = columnSamples(i);
    if (samples.empty()) return {CsvPreviewColumnType::stringType, {}};
    const auto padded = std::find_if(samples.begin(), samples.end(), zeroPaddedCsvCode);
    const CsvPreviewColumnType kind = fromKind(inferImportColumnKind(samples));
    // Only numbers and text are held back here. A column inferred as dates may well have all-digit
    // values that start with zero, and it stays a date column.
    if (padded != samples.end() && (kind == CsvPreviewColumnType::numeric || kind == CsvPreviewColumnType::stringType)) {
        // The reason is given only where the column would otherwise look numeric: "007" beside
        // "12" gets one, "007" beside "A12" is plain text without a remark.
        const bool numbersElse = std::any_of(samples.begin(), samples.end(), [](const std::string& s) {
            return !zeroPaddedCsvCode(s) && readWrittenNumber(s, false).has_value();
        });
        if (numbersElse || kind == CsvPreviewColumnType::numeric)
            return {CsvPreviewColumnType::stringType, "leading zero in \u201c" + *padded + "\u201d"};
        return {CsvPreviewColumnType::stringType, {}};
    }
    if (kind == CsvPreviewColumnType::date) {
        // A date with a two-digit year that no layout reads would be lost: text keeps it.
        const auto unread = std::find_if(samples.begin(), samples.end(), unreadTwoDigitYearDate);
        if (unread != samples.end()) return {CsvPreviewColumnType::stringType, "no date layout reads \u201c" + *unread + "\u201d"};
    }
    if (kind == CsvPreviewColumnType::dateTime) {
        const auto unread = std::find_if(samples.begin(), samples.end(), unreadDateTime);
        if (unread != samples.end())
            return {CsvPreviewColumnType::stringType, "no date-time layout reads \u201c" + *unread + "\u201d"};
    }
    if (kind != CsvPreviewColumnType::stringType) return {kind, {}};
    const bool comma = columnDecimalComma(i);
    std::size_t numbers = 0;
    const std::string* other = nullptr;
    // Counts the amounts and keeps the first value that is none, to quote it in the reason.
    for (const std::string& sample : samples) {
        if (readsAsCsvNumber(sample, comma)) ++numbers;
        else if (!other) other = &sample;
    }
    if (!other) return {CsvPreviewColumnType::numeric, {}};
    // At least 70 percent, in whole numbers: 7 amounts in 10 samples give 70 >= 70 and a numeric
    // column; 6 in 10 give 60 < 70, so the column stays text with "(4 of 10)" in its reason.
    if (10 * numbers >= 7 * samples.size()) return {CsvPreviewColumnType::numeric, {}};
    if (numbers == 0) return {CsvPreviewColumnType::stringType, {}};
    return {CsvPreviewColumnType::stringType, "\u201c" + *other + "\u201d is no number (" +
                                                  std::to_string(samples.size() - numbers) + " of " +
                                                  std::to_string(samples.size()) + ")"};
}

std::string CsvImportPreviewModel::guessReason(std::size_t i) const {
    // A type picked by the user needs no explanation, so only automatic columns have a reason.
    if (columnType(i) != CsvPreviewColumnType::automatic || i >= columnNames_.size()) return {};
    return csvTypeGuess(i).reason;
}

// A column's numbers that read only with a decimal comma propose it, only with a point the point;
// where every one reads either way ("1.234", "17") the file's other columns decide.
void CsvImportPreviewModel::syncDecimalMarks() {
    // Worked out once for the whole file, as it reads all sample rows and serves as the fallback
    // for each column.
    const bool fileComma = cellsShowDecimalComma(sampleDataRows());
    decimalCommas_.reconcile(columnNames_.size(), false, [this, fileComma](std::size_t i, bool) {
        bool commaOnly = false;
        for (const std::string& sample : columnSamples(i)) {
            const bool byPoint = readWrittenNumber(sample, false).has_value();
            const bool byComma = readWrittenNumber(sample, true).has_value();
            // One value that reads only with a point decides the column at once, even after others
            // that read only with a comma.
            if (byPoint && !byComma) return false;
            if (byComma && !byPoint) commaOnly = true;
        }
        return commaOnly || fileComma;
    });
}

// Stores each column's final type so that later questions need no new guess from the samples. Run
// it after a change to the names, the picked types or the decimal marks, or resolvedColumnType()
// keeps answering with the old types.
void CsvImportPreviewModel::rebuildResolvedTypes() {
    resolvedTypes_.clear();
    for (std::size_t i = 0; i < columnNames_.size(); ++i) {
        const CsvPreviewColumnType chosen = columnType(i);
        resolvedTypes_.push_back(i >= columnTypes_.size() ? CsvPreviewColumnType::stringType
                                 : chosen == CsvPreviewColumnType::automatic ? inferredType(i)
                                                                             : chosen);
    }
}

void CsvImportPreviewModel::syncDateFormats() {
    dateFormats_.reconcile(columnNames_.size(), TextDateFormat::isoYmd, [this](std::size_t i, TextDateFormat current) {
        return resolvedColumnType(i) == CsvPreviewColumnType::date ? dateColumnTextFormat(columnSamples(i)) : current;
    });
}

void CsvImportPreviewModel::syncDateTimeFormats() {
    dateTimeFormats_.reconcile(columnNames_.size(), TextDateTimeFormat::isoDateTime,
                               [this](std::size_t i, TextDateTimeFormat current) {
                                   return resolvedColumnType(i) == CsvPreviewColumnType::dateTime
                                              ? inferTextDateTimeFormat(columnSamples(i))
                                              : current;
                               });
}

void CsvImportPreviewModel::syncNumericDecimals() {
    // Columns of another type go back to 0, whereas the date layouts above keep their last value.
    // The count uses the column's own mark, so the marks must be settled by now.
    decimals_.reconcile(columnNames_.size(), 0, [this](std::size_t i, int) {
        return resolvedColumnType(i) == CsvPreviewColumnType::numeric
                   ? csvNumberDecimals(columnSamples(i), columnDecimalComma(i))
                   : 0;
    });
}

// ---- columns

CsvPreviewColumnType CsvImportPreviewModel::columnType(std::size_t i) const {
    return i < columnTypes_.size() ? columnTypes_[i] : CsvPreviewColumnType::automatic;
}

// Answers from the stored types. The guess further down serves only an index they do not cover
// yet, and a column without a picked type counts as text.
CsvPreviewColumnType CsvImportPreviewModel::resolvedColumnType(std::size_t i) const {
    if (i < resolvedTypes_.size()) return resolvedTypes_[i];
    if (i >= columnTypes_.size()) return CsvPreviewColumnType::stringType;
    return columnTypes_[i] == CsvPreviewColumnType::automatic ? inferredType(i) : columnTypes_[i];
}

// A column of another type keeps the format it last had: only a date column's format is read, and
// guessing one for every column on every drawing would read the whole sample each time.
TextDateFormat CsvImportPreviewModel::resolvedDateFormat(std::size_t i) const {
    if (dateFormats_.has(i)) return dateFormats_.values[i];
    return dateColumnTextFormat(columnSamples(i));
}

TextDateTimeFormat CsvImportPreviewModel::resolvedDateTimeFormat(std::size_t i) const {
    if (dateTimeFormats_.has(i)) return offeredDateTimeFormat(dateTimeFormats_.values[i]);
    return inferTextDateTimeFormat(columnSamples(i));
}

int CsvImportPreviewModel::resolvedDecimals(std::size_t i) const {
    // Two decimals where the column has no entry, the same default a saved field without decimals
    // gets. The clamp also covers entries written straight into the list.
    return decimals_.has(i) ? std::clamp(decimals_.values[i], 0, kMostCsvDecimals) : 2;
}

// Sets the type and starts its details afresh: decimals or a layout picked under the former type
// are no longer held as the user's choice. The name and the decimal mark stay. An index without a
// column is ignored.
void CsvImportPreviewModel::onColumnTypeChanged(std::size_t i, CsvPreviewColumnType type) {
    if (i >= columnTypes_.size()) return;
    columnTypes_[i] = type;
    rebuildResolvedTypes();
    decimals_.unchoose(i);
    if (resolvedColumnType(i) == CsvPreviewColumnType::date) {
        // The sync makes sure the list has an entry for this column before it is written to. The
        // assignment then replaces a layout the user had chosen, and unchoose() lets later syncs
        // propose again.
        syncDateFormats();
        dateFormats_.values[i] = dateColumnTextFormat(columnSamples(i));
        dateFormats_.unchoose(i);
    }
    if (resolvedColumnType(i) == CsvPreviewColumnType::dateTime) {
        syncDateTimeFormats();
        dateTimeFormats_.values[i] = inferTextDateTimeFormat(columnSamples(i));
        dateTimeFormats_.unchoose(i);
    }
    syncNumericDecimals();
}

void CsvImportPreviewModel::onDateFormatChanged(std::size_t i, TextDateFormat format) { dateFormats_.choose(i, format); }

void CsvImportPreviewModel::onDateTimeFormatChanged(std::size_t i, TextDateTimeFormat format) {
    dateTimeFormats_.choose(i, format);
}

void CsvImportPreviewModel::onDecimalsChanged(std::size_t i, int decimals) {
    decimals_.choose(i, std::clamp(decimals, 0, kMostCsvDecimals));
}

// ---- saved fields

CsvPreviewColumnType CsvImportPreviewModel::columnTypeFromAclField(const std::string& type) {
    // Exact spelling counts, with two forms accepted for a date and time; an unknown type becomes
    // text. The result is never automatic, so a saved column is not guessed again from the
    // samples.
    if (type == "Numeric") return CsvPreviewColumnType::numeric;
    if (type == "Date") return CsvPreviewColumnType::date;
    if (type == "Datetime" || type == "DateTime") return CsvPreviewColumnType::dateTime;
    if (type == "Ignore") return CsvPreviewColumnType::ignore;
    return CsvPreviewColumnType::stringType;
}

// Builds the columns from the saved fields alone, with no need for the file's lines. Each round
// adds one entry to every list, so that an index means the same column in all of them; a new
// per-column list has to be filled here as well.
void CsvImportPreviewModel::applySavedOutputFields(const std::vector<AclField>& fields) {
    columnNames_.clear();
    columnTypes_.clear();
    decimals_.clear();
    decimalCommas_.clear();
    renames_.clear();
    for (const auto& field : fields) {
        // The column goes by the header it is read by. A field with a sourceName was renamed, so
        // its own name becomes the chosen rename.
        columnNames_.push_back(field.sourceName.value_or(field.name));
        renames_.values.push_back(field.sourceName ? field.name : std::string());
        renames_.chosen.push_back(field.sourceName.has_value());
        columnTypes_.push_back(columnTypeFromAclField(field.type));
        decimals_.values.push_back(std::clamp(field.decimals.value_or(2), 0, kMostCsvDecimals));
        // Only decimals really saved for a numeric field count as chosen; the default of 2 stays
        // open to the count that syncNumericDecimals() makes.
        decimals_.chosen.push_back(field.type == "Numeric" && field.decimals.has_value());
        // A saved numeric field reads its numbers as the task does: with a comma where marked.
        decimalCommas_.values.push_back(field.aclFieldType == kCsvDecimalCommaMark);
        // Marked as chosen for a saved point as well as a comma, so that a later sync does not
        // replace it by what the samples suggest.
        decimalCommas_.chosen.push_back(field.type == "Numeric");
    }
    rebuildResolvedTypes();
    syncNumericDecimals();
}

// Lays saved settings over columns already read from the file, so the lines must be set first.
// Columns match by header name and may have moved since; one without a saved field keeps its
// state, and a saved field without a column is passed over. Of two fields with the same header,
// the later one counts.
void CsvImportPreviewModel::applySavedOutputFieldsByName(const std::vector<AclField>& fields) {
    std::map<std::size_t, TextDateFormat> savedDateFormats;
    std::map<std::size_t, TextDateTimeFormat> savedDateTimeFormats;
    std::map<std::string, const AclField*> byName;
    // A renamed field is found by the header it was read by.
    for (const auto& field : fields) byName[field.sourceName.value_or(field.name)] = &field;
    for (std::size_t i = 0; i < columnNames_.size() && i < columnTypes_.size(); ++i) {
        const auto found = byName.find(columnNames_[i]);
        if (found == byName.end()) continue;
        const AclField& field = *found->second;
        if (field.sourceName) renames_.choose(i, field.name);
        columnTypes_[i] = columnTypeFromAclField(field.type);
        // Chosen whether or not the mark is there: a numeric field saved without it means a point,
        // even where the rest of the file shows commas.
        if (field.type == "Numeric") decimalCommas_.choose(i, field.aclFieldType == kCsvDecimalCommaMark);
        if (auto format = TextDateFormat::fromStorageId(csvFormatIdOfMark(field.aclFieldType, kCsvDateFormatMark))) {
            savedDateFormats.insert_or_assign(i, *format);
        }
        if (auto format =
                TextDateTimeFormat::fromStorageId(csvFormatIdOfMark(field.aclFieldType, kCsvDateTimeFormatMark))) {
            savedDateTimeFormats.insert_or_assign(i, *format);
        }
        if (decimals_.has(i) && field.type == "Numeric") {
            decimals_.values[i] = std::clamp(field.decimals.value_or(2), 0, kMostCsvDecimals);
            // The flag is set only for decimals that were saved. The 2 put in for a missing number
            // is open to the sync at the end, which counts the samples.
            if (field.decimals) decimals_.chosen[i] = true;
        }
    }
    rebuildResolvedTypes();
    // The formats the task was saved with, as the user last saw them.
    for (const auto& [i, format] : savedDateFormats) dateFormats_.choose(i, format);
    for (const auto& [i, format] : savedDateTimeFormats) dateTimeFormats_.choose(i, format);
    syncNumericDecimals();
}

// ---- results

bool CsvImportPreviewModel::columnDecimalComma(std::size_t i) const {
    return decimalCommas_.has(i) && decimalCommas_.values[i];
}

void CsvImportPreviewModel::setColumnDecimalComma(std::size_t i, bool on) {
    // Splitting and names do not depend on the mark, so resyncColumns() is enough; it runs only
    // when choose() returns true.
    if (decimalCommas_.choose(i, on)) resyncColumns();  // the decimals not chosen are read again
}

// One answer for the whole file: true only if every numeric column uses the comma, and a single
// one with a point makes it false. Without numeric columns the sample cells decide.
bool CsvImportPreviewModel::decimalComma() const {
    bool numeric = false;
    for (std::size_t i = 0; i < columnNames_.size(); ++i) {
        if (resolvedColumnType(i) != CsvPreviewColumnType::numeric) continue;
        if (!columnDecimalComma(i)) return false;
        numeric = true;
    }
    return numeric || cellsShowDecimalComma(sampleDataRows());
}

void CsvImportPreviewModel::setDecimalComma(bool on) {
    // Sets the columns that are not numeric too, so the mark already holds if one of them becomes
    // numeric later. The resync waits until all are set, as one pass serves them all.
    for (std::size_t i = 0; i < decimalCommas_.size(); ++i) decimalCommas_.choose(i, on);
    resyncColumns();
}

std::string CsvImportPreviewModel::columnName(std::size_t i) const {
    if (renames_.isChosen(i)) return renames_.values[i];
    return i < columnNames_.size() ? columnNames_[i] : std::string();
}

std::optional<std::string> CsvImportPreviewModel::renameColumn(std::size_t i, const std::string& name) {
    if (i >= columnNames_.size()) return std::nullopt;
    std::vector<std::string> names;
    // Collects the names as they are shown now, earlier renames included, so the new name is
    // looked at beside those and not beside the file's headers.
    for (std::size_t j = 0; j < columnNames_.size(); ++j) names.push_back(columnName(j));
    return renameImportColumn(renames_, names, i, columnNames_[i], name);
}

// One spec for each column that is imported, with the settings that belong to its type; the others
// keep their defaults or 0.
std::vector<CsvColumnImportSpec> CsvImportPreviewModel::buildColumnImportSpecs() const {
    std::vector<CsvColumnImportSpec> specs;
    for (std::size_t i = 0; i < columnNames_.size(); ++i) {
        const CsvPreviewColumnType type = resolvedColumnType(i);
        if (type == CsvPreviewColumnType::ignore) continue;
        CsvColumnImportSpec spec;
        spec.name = columnName(i);
        if (isRenamed(i)) spec.sourceName = columnNames_[i];
        spec.typeKey = keyOf(type);
        if (type == CsvPreviewColumnType::date) spec.dateFormatId = resolvedDateFormat(i).storageId();
        if (type == CsvPreviewColumnType::dateTime) spec.dateTimeFormatId = resolvedDateTimeFormat(i).storageId();
        spec.decimals = type == CsvPreviewColumnType::numeric ? resolvedDecimals(i) : 0;
        // Counted from 1 over the file's columns, not over the specs: with the second of three
        // columns ignored, the two specs have positions 1 and 3.
        spec.position = static_cast<int>(i) + 1;
        spec.decimalComma = type == CsvPreviewColumnType::numeric && columnDecimalComma(i);
        specs.push_back(std::move(spec));
    }
    return specs;
}

std::vector<std::vector<std::string>> CsvImportPreviewModel::columnImportSamples() const {
    std::vector<std::vector<std::string>> samples;
    // Follows the specs one by one, so entry k here belongs to spec k. The position leads back to
    // the file's column, because ignored columns shift the two counts apart.
    for (const CsvColumnImportSpec& spec : buildColumnImportSpecs()) samples.push_back(columnSamples(*spec.position - 1));
    return samples;
}

// Ignored columns are included, so field i is column i. buildTaskOutputFields() relies on that
// when it asks for a column's type by the field's index.
std::vector<AclField> CsvImportPreviewModel::buildOutputFields() const {
    std::vector<AclField> fields;
    for (std::size_t i = 0; i < columnNames_.size(); ++i) {
        std::string name = config_text::trim(columnName(i));
        // A name left blank after trimming gets one from its position: the third column becomes
        // "Column_3".
        if (name.empty()) name = "Column_" + std::to_string(i + 1);
        const CsvPreviewColumnType type = resolvedColumnType(i);
        fields.push_back(wizardColumnField(name, static_cast<int>(i) + 1, keyOf(type),
                                           type == CsvPreviewColumnType::numeric ? std::optional<int>(resolvedDecimals(i))
                                                                                 : std::nullopt,
                                           kMostCsvDecimals));
        // The header it is read by, beside the name the user gave it.
        if (isRenamed(i)) fields.back().sourceName = columnNames_[i];
    }
    return fields;
}

std::vector<AclField> CsvImportPreviewModel::buildTaskOutputFields() const {
    std::vector<AclField> fields = buildOutputFields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Every column of the header is here: a run names the ones the file gains later.
        fields[i].sourceWidth = static_cast<int>(fields.size());
        const CsvPreviewColumnType type = resolvedColumnType(i);
        // aclFieldType holds one mark, and a column has one type, so these three cases cannot
        // overwrite each other. applySavedOutputFieldsByName() reads the same marks back when the
        // task is opened again.
        if (type == CsvPreviewColumnType::numeric && columnDecimalComma(i)) fields[i].aclFieldType = kCsvDecimalCommaMark;
        if (type == CsvPreviewColumnType::date) {
            fields[i].aclFieldType = kCsvDateFormatMark + resolvedDateFormat(i).storageId();
        }
        if (type == CsvPreviewColumnType::dateTime) {
            fields[i].aclFieldType = kCsvDateTimeFormatMark + resolvedDateTimeFormat(i).storageId();
        }
    }
    return fields;
}

std::vector<AclField> CsvImportPreviewModel::buildImportedOutputFields() const {
    std::vector<AclField> fields = buildOutputFields();
    // Filtered only after the full list is built, so the remaining fields keep the positions they
    // were given from the file's columns.
    fields.erase(std::remove_if(fields.begin(), fields.end(), [](const AclField& f) { return f.type == "Ignore"; }),
                 fields.end());
    return fields;
}

std::string CsvImportPreviewModel::suggestTableNameFromPath(const std::string& path) {
    // Turns backslashes into slashes first: std::filesystem takes a backslash as a separator on
    // Windows only, and elsewhere the folders would end up in the name.
    const std::string normalized = config_text::replaceAll(path, "\\", "/");
    const std::string stem = config_text::trim(std::filesystem::path(normalized).stem().string());
    std::string name = identifierToken(stem);
    if (name.empty()) return "imported_csv";
    // Keeps the name from starting with a digit, which an unquoted SQL identifier may not do: a
    // token "2024" becomes "t_2024".
    if (name.front() >= '0' && name.front() <= '9') name = "t_" + name;
    return name;
}

// True for a name nobody picked on purpose: blank, the fallback of suggestTableNameFromPath(), or
// "Task" and a number in upper or lower case, such as "task12". The two methods share the text
// "imported_csv", so change it in both.
bool CsvImportPreviewModel::isPlaceholderTableName(const std::string& name) {
    static const std::regex task("^Task\\d+$", std::regex::icase);
    const std::string trimmed = config_text::trim(name);
    return trimmed.empty() || trimmed == "imported_csv" || std::regex_match(trimmed, task);
}

}  // namespace fernhollow
