#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/importers/import_column_choices.h"
#include "core/records/acl_field.h"
#include "core/sql_generators/csv_file_head.h"
#include "core/sql_generators/csv_import_sql.h"
#include "core/sql_utils/duckdb_date_formats.h"

namespace fernhollow {

enum class CsvSeparator { comma, semicolon, tab, pipe, custom };

struct CsvSeparatorChoice {
    CsvSeparator separator;
    const char* delimiter;  // empty for custom
    const char* label;
};
// The five choices in the order the wizard lists them.
const std::vector<CsvSeparatorChoice>& csvSeparatorChoices();
const CsvSeparatorChoice& csvSeparatorChoice(CsvSeparator separator);

// The separator among the presets that splits the lines (those after `skip`) into the same number
// of fields, more than one, most often, where that width is the one of most of the lines. Of two
// that split as many lines evenly, the one giving more fields wins (an unquoted "1,5" in a
// semicolon file), then the one listed first. A file no preset splits so is one column: then the
// preset found in the fewest lines, so that no value is cut. None without lines.
std::optional<CsvSeparator> detectCsvSeparator(const std::vector<std::string>& lines, std::size_t skip,
                                              char quote = '"');

// A column's type in the CSV preview: `automatic` means no choice, the type is inferred.
enum class CsvPreviewColumnType { automatic, stringType, numeric, date, dateTime, ignore };
const std::vector<CsvPreviewColumnType>& csvPreviewColumnTypes();
std::string csvPreviewColumnTypeLabel(CsvPreviewColumnType type);  // "Auto", "String", ...
// How a column of that (resolved) type is imported; `automatic` reads as stringType.
ImportColumnKind csvColumnKind(CsvPreviewColumnType type);

// The working model of the CSV import wizard: the head of the file, the separator and the lines
// to ignore, the preview grid (first row the header unless the first line is data), each column's type, date format, date-time
// format and decimals (inferred unless the user chose them), and what the import and the Import
// Data task get from it. Every change re-derives the grid and reconciles the columns at once.
class CsvImportPreviewModel {
public:
    static constexpr std::size_t previewLineCount = 120;
    // The lines the type guesses read: far past the first screen, so that a day past 12 or a text
    // among numbers further down is seen.
    static constexpr std::size_t sampleLineCount = kCsvSampleLines;

    // ---- file
    // The file's first lines (as read by readCsvFileHead), replacing what was held.
    void setRawLines(std::vector<std::string> lines);
    const std::vector<std::string>& rawLines() const { return rawLines_; }
    // Records from through the rest of the file (readCsvFileSpread), read by the guesses beside the
    // head's: those of another width than the first line are left out. Set before setRawLines.
    void setSpreadLines(std::vector<std::string> lines) { spreadLines_ = std::move(lines); }
    // While another file loads: no lines and no grid, but the columns' choices stay, so a file of
    // the same shape gets them back by position.
    void clearLinesKeepingChoices();
    // How many lines the preview and the guesses need held: the lines to ignore plus 2000.
    std::size_t linesWanted() const { return static_cast<std::size_t>(ignoreFirstRows()) + sampleLineCount; }
    // The lines the raw view shows: the lines to ignore plus 120.
    std::size_t rawLinesShown() const {
        return std::min(rawLines_.size(), static_cast<std::size_t>(ignoreFirstRows()) + previewLineCount);
    }

    // ---- separator and lines to ignore
    CsvSeparator separator() const { return separator_; }
    const std::string& customSeparator() const { return customSeparator_; }
    void setSeparator(CsvSeparator separator);
    void setCustomSeparator(const std::string& text);  // cut to 8 characters
    // The delimiter in storage form (a task's saved settings) selects its preset or "Other…".
    void applyDelimiterFromStorage(const std::string& stored);
    std::string activeDelimiter() const;
    std::string delimiterForPreview() const;
    std::optional<std::string> validateDelimiter() const;

    // The character that quotes a field (0: none); the file is split with it.
    char quote() const { return quote_; }
    void setQuote(char quote);

    const std::string& ignoreRowsText() const { return ignoreRowsText_; }
    void setIgnoreRowsText(const std::string& text);
    // +1 / -1: "-" at 0 changes nothing, "+" on an empty field writes "1".
    void adjustIgnoreRows(int delta);
    int ignoreFirstRows() const;

    // ---- header: the first line not ignored names the columns, unless it is data
    bool firstLineIsHeader() const { return header_; }
    void setFirstLineIsHeader(bool on);

    // ---- grid
    const std::vector<std::vector<std::string>>& parsedRows() const { return parsedRows_; }
    // The first 120 records after the header.
    std::vector<std::vector<std::string>> previewDataRows() const;
    // Every record held after the header (up to 2000), then those spread through the file: what
    // the guesses read.
    std::vector<std::vector<std::string>> sampleDataRows() const;
    const std::vector<std::string>& headers() const { return columnNames_; }
    // The trimmed non-empty cells of column i in those records (the spread ones too).
    std::vector<std::string> columnSamples(std::size_t i) const;

    // ---- columns
    CsvPreviewColumnType columnType(std::size_t i) const;  // the user's choice; automatic for none
    CsvPreviewColumnType resolvedColumnType(std::size_t i) const;
    TextDateFormat resolvedDateFormat(std::size_t i) const;
    TextDateTimeFormat resolvedDateTimeFormat(std::size_t i) const;
    int resolvedDecimals(std::size_t i) const;
    bool decimalsSetByUser(std::size_t i) const { return decimals_.isChosen(i); }
    // Why column i was proposed as String though some of its values read otherwise ("leading zero
    // in “01”", "“TBC” is no number (1 of 5)"); empty for a type the user chose or one the values show.
    std::string guessReason(std::size_t i) const;

    // A date column whose format was proposed, not chosen, and whose samples read both day first
    // and month first: the two formats (day first, then month first), for the user to choose.
    struct DateOrderQuestion {
        TextDateFormat dayFirst;
        TextDateFormat monthFirst;
    };
    std::optional<DateOrderQuestion> ambiguousDateOrder(std::size_t i) const;
    bool dateFormatSetByUser(std::size_t i) const { return dateFormats_.isChosen(i); }

    void onColumnTypeChanged(std::size_t i, CsvPreviewColumnType type);
    void onDateFormatChanged(std::size_t i, TextDateFormat format);
    void onDateTimeFormatChanged(std::size_t i, TextDateTimeFormat format);
    void onDecimalsChanged(std::size_t i, int decimals);

    // ---- names: a column may be renamed; the file is still read by its header
    // The name the table gives column i: the user's, else the header.
    std::string columnName(std::size_t i) const;
    bool isRenamed(std::size_t i) const { return renames_.isChosen(i); }
    // Renames column i to `name` (trimmed; its own header takes the rename back). Refused, with
    // the reason, for an empty name or one another column has (names compare without case, as the
    // table's do); nothing changes then.
    std::optional<std::string> renameColumn(std::size_t i, const std::string& name);

    // ---- numbers
    // Column i's numbers write their decimals after a comma ("1.234,56"): the user's choice, else
    // proposed when its cells show one, and where they read either way as the file's other cells
    // show.
    bool columnDecimalComma(std::size_t i) const;
    void setColumnDecimalComma(std::size_t i, bool on);
    // Every numeric column has the decimal comma (with none numeric: the cells show one).
    bool decimalComma() const;
    // The choice for every column. Decimals not chosen are guessed again with the new mark.
    void setDecimalComma(bool on);

    // ---- saved fields of an Import Data task
    // Without a file: the saved columns, their types and decimals, no rows.
    void applySavedOutputFields(const std::vector<AclField>& fields);
    // After a file was read: types (and numeric decimals) of the headers named like a saved field.
    void applySavedOutputFieldsByName(const std::vector<AclField>& fields);
    static CsvPreviewColumnType columnTypeFromAclField(const std::string& type);

    // ---- results
    // One spec per column not ignored, carrying its file position so the table's names are the
    // headers shown.
    std::vector<CsvColumnImportSpec> buildColumnImportSpecs() const;
    // The samples of each of those columns, in the same order.
    std::vector<std::vector<std::string>> columnImportSamples() const;
    std::vector<AclField> buildOutputFields() const;          // every column, ignored ones too
    // The same for an Import Data task: each numeric field carries kCsvDecimalCommaMark when its
    // numbers have a decimal comma.
    std::vector<AclField> buildTaskOutputFields() const;
    std::vector<AclField> buildImportedOutputFields() const;  // without the ignored ones

    static std::string suggestTableNameFromPath(const std::string& path);
    static bool isPlaceholderTableName(const std::string& name);

private:
    void syncColumnTypes();
    void reparse();
    void rebuildResolvedTypes();
    void syncDateFormats();
    void syncDateTimeFormats();
    void syncNumericDecimals();
    void syncDecimalMarks();
    void resyncColumns();
    struct TypeGuess {
        CsvPreviewColumnType type;
        std::string reason;
    };
    CsvPreviewColumnType inferredType(std::size_t i) const;
    TypeGuess csvTypeGuess(std::size_t i) const;
    void rememberValidDelimiter(const std::string& delimiter);

    std::vector<std::string> rawLines_;
    std::vector<std::string> spreadLines_;
    std::vector<std::vector<std::string>> spreadRows_;
    CsvSeparator separator_ = CsvSeparator::comma;
    char quote_ = '"';
    std::string customSeparator_;
    std::string ignoreRowsText_ = "0";
    std::string lastValidDelimiter_ = ",";
    bool header_ = true;

    std::vector<std::vector<std::string>> parsedRows_;
    std::vector<std::string> columnNames_;
    std::vector<CsvPreviewColumnType> columnTypes_;
    std::vector<CsvPreviewColumnType> resolvedTypes_;
    ColumnChoices<TextDateFormat> dateFormats_;
    ColumnChoices<TextDateTimeFormat> dateTimeFormats_;
    ColumnChoices<int> decimals_;
    ColumnChoices<bool> decimalCommas_;
    ColumnChoices<std::string> renames_;
};

}  // namespace fernhollow
