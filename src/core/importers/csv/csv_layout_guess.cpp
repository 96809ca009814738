#include "core/importers/csv/csv_layout_guess.h"

#include <algorithm>
#include <cctype>

#include "core/importers/import_column_choices.h"
#include "core/sql_utils/written_number.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

constexpr std::size_t kMostTitleLines = 5;

// The lines above the header with at most one value ("Ledger export", "Ledger export;;;", a blank
// line), where the lines below are split into columns.
std::size_t titleLinesOf(const std::vector<std::string>& lines, std::size_t skip, const std::string& delimiter,
                         char quote) {
    std::size_t titles = 0;
    for (std::size_t i = skip; i < lines.size() && titles <= kMostTitleLines; ++i, ++titles) {
        std::size_t values = 0;
        for (const std::string& field : parseDelimitedCsvLine(lines[i], delimiter, quote)) {
            if (!config_text::trim(field).empty()) ++values;
        }
        if (values > 1) return titles;
    }
    return 0;
}

// Whether `cell` reads as a value of the kind its column holds below it.
bool cellReadsAs(const std::string& cell, CsvPreviewColumnType type, bool decimalComma) {
    if (type == CsvPreviewColumnType::numeric && readWrittenNumber(cell, decimalComma)) return true;
    const ImportColumnKind kind = inferImportColumnKind({cell});
    return kind == csvColumnKind(type);
}

// Letters and spaces only: a word or a name, whose shape tells nothing of the values below.
bool plainWord(const std::string& cell) {
    return std::all_of(cell.begin(), cell.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == ' ' || byte >= 0x80 || std::isalpha(byte);
    });
}

bool firstRecordIsData(const CsvImportPreviewModel& model) {
    if (model.parsedRows().size() < 2) return false;
    const std::vector<std::string>& first = model.parsedRows().front();
    std::size_t data = 0;
    for (std::size_t i = 0; i < first.size() && i < model.headers().size(); ++i) {
        const CsvPreviewColumnType type = model.resolvedColumnType(i);
        const std::string cell = config_text::trim(first[i]);
        if (cell.empty() || model.columnSamples(i).empty()) continue;
        if (type == CsvPreviewColumnType::stringType) {
            const std::vector<std::string> below = model.columnSamples(i);
            // A value that recurs below ("debit", "Account Transfer") is a record's, not a name.
            if (std::find(below.begin(), below.end(), cell) != below.end()) {
                ++data;
                continue;
            }
            // Words of other lengths ("Checking" over "Savings") say nothing either way.
            if (plainWord(cell)) continue;
            // A column of codes ("AB-12") under a first record of the same shape: a record.
            const auto says = textColumnSaysFirstRowIsData(cell, below);
            if (says == false) return false;
            if (says) ++data;
            continue;
        }
        if (!cellReadsAs(cell, type, model.columnDecimalComma(i))) return false;  // a name over numbers or dates
        ++data;
    }
    return data > 0;
}

}  // namespace

CsvLayoutGuess guessCsvLayout(const std::vector<std::string>& lines, std::size_t skip, char quote) {
    CsvLayoutGuess guess;
    guess.separator = detectCsvSeparator(lines, skip, quote);
    if (!guess.separator) return guess;
    const std::string delimiter = csvSeparatorChoice(*guess.separator).delimiter;
    guess.ignoreLines = static_cast<int>(skip + titleLinesOf(lines, skip, delimiter, quote));
    CsvImportPreviewModel model;
    model.setQuote(quote);
    model.setSeparator(*guess.separator);
    model.setIgnoreRowsText(std::to_string(guess.ignoreLines));
    model.setRawLines(lines);
    // A first record that names nothing would lose its values as a header, whatever lies below.
    if (model.parsedRows().size() >= 2) guess.headerReason = firstRowNamelessReason(model.parsedRows().front());
    guess.header = !guess.headerReason && !firstRecordIsData(model);
    return guess;
}

}  // namespace fernhollow
