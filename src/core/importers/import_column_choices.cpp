/*
 * Works out from cell texts which kind a column should be imported as, and whether a sheet's first
 * row holds names or data. A kind is guessed by inferImportColumnKind from samples and then
 * confirmed with the readers that produce the imported values. The first-row test judges cells
 * against the samples below them and returns its reason as text to show, or none when the row may
 * serve as names. renameImportColumn stands apart and is the one function that changes what its
 * caller passes in.
 */
#include "core/importers/import_column_choices.h"

#include <algorithm>
#include <utility>

#include "core/importers/import_cell_values.h"
#include "core/importers/import_column_names.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

struct KindNames {
    ImportColumnKind kind;
    const char* key;
    const char* label;
};

constexpr KindNames kKinds[] = {
    {ImportColumnKind::stringType, "string", "String"}, {ImportColumnKind::numeric, "numeric", "Numeric"},
    {ImportColumnKind::date, "date", "Date"},           {ImportColumnKind::dateTime, "datetime", "DateTime"},
    {ImportColumnKind::ignore, "ignore", "Ignore"},
};

}  // namespace

std::string importColumnKindKey(ImportColumnKind kind) {
    for (const auto& names : kKinds) {
        if (names.kind == kind) return names.key;
    }
    return "string";
}

// Case matters, and an unknown key falls back to a string: "Numeric" is not "numeric".
ImportColumnKind importColumnKindFromKey(const std::string& key) {
    for (const auto& names : kKinds) {
        if (key == names.key) return names.kind;
    }
    return ImportColumnKind::stringType;
}

std::string importColumnKindLabel(ImportColumnKind kind) {
    for (const auto& names : kKinds) {
        if (names.kind == kind) return names.label;
    }
    return "String";
}

// The cap of 80 counts cells that hold text, so a sparse column may be read to its last row. Rows
// too short to reach the column are passed over.
std::vector<std::string> importColumnSamples(const std::vector<std::vector<std::string>>& rows, std::size_t column) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        if (column >= row.size()) continue;
        std::string cell = config_text::trim(row[column]);
        if (cell.empty()) continue;
        out.push_back(std::move(cell));
        if (out.size() == 80) break;
    }
    return out;
}

bool importCellReadsAs(ImportColumnKind kind, const std::string& text) {
    switch (kind) {
        case ImportColumnKind::numeric:
            // Reading at the most decimals leaves the least room before the point: with 38 digits
            // and 18 decimals, 1e19 reads and 1e20 does not.
            return decimalCellValue(text, kMostCsvDecimals).has_value();
        case ImportColumnKind::date:
            return dateCellValue(text, "").has_value();
        case ImportColumnKind::dateTime:
            return timestampCellValue(text, "").has_value();
        default:
            return true;
    }
}

ImportColumnKind proposedImportColumnKind(const std::vector<std::string>& samples) {
    const auto everyReadsAs = [&samples](ImportColumnKind kind) {
        return std::all_of(samples.begin(), samples.end(), [kind](const std::string& s) { return importCellReadsAs(kind, s); });
    };
    // "007", "094001", "1.": a number text a number would not give back stays text.
    const bool codes = std::any_of(samples.begin(), samples.end(), [](const std::string& s) {
        const std::string t = config_text::trim(s);
        // The second test keeps dates out: "01/02/2024" starts with a zero before a digit but is
        // no number.
        return numberTextIsReshaped(t) && decimalCellValue(t, kMostCsvDecimals).has_value();
    });
    // One code is enough to rule Numeric out, here and in the last fallback. That fallback also
    // tests for empty samples, because all_of is true when there are none.
    const ImportColumnKind looks = inferImportColumnKind(samples);
    if (looks == ImportColumnKind::numeric && codes) return ImportColumnKind::stringType;
    // A cell that does not read as its column's kind would become NULL, so one failing sample
    // turns the guess down.
    if (looks != ImportColumnKind::stringType && everyReadsAs(looks)) return looks;
    // Amounts as people write them ("(45.00)", "$1,200.50") are numbers where every one reads so.
    return !samples.empty() && !codes && everyReadsAs(ImportColumnKind::numeric) ? ImportColumnKind::numeric
                                                                                 : ImportColumnKind::stringType;
}

namespace {

// A code's shape: every digit 9, every letter a (one per character, "Ä" as "A"), anything else
// itself ("AB-12" is "aa-99").
std::string codeShape(const std::string& text) {
    std::string shape;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xC0) continue;  // the rest of a character begun before
        if (byte >= '0' && byte <= '9') shape += '9';
        else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0xC0) shape += 'a';
        else shape += c;
    }
    return shape;
}

}  // namespace

// "AB-12" and "CD-34" share the shape "aa-99": "EF-56" above them is data (true), while "Code",
// shape "aaaa", is a name (false). Fewer than two values, or shapes that differ even in length,
// prove nothing and give none.
std::optional<bool> textColumnSaysFirstRowIsData(const std::string& first, const std::vector<std::string>& below) {
    if (below.size() < 2) return std::nullopt;
    const std::string shape = codeShape(below.front());
    for (const std::string& value : below) {
        if (codeShape(value) != shape) return std::nullopt;
    }
    return codeShape(first) == shape;
}

namespace {

// Cells whose form is a value and never a column's name: a workbook's true/false and error
// values, and a time of day or duration as the workbook reader writes one ("12:13:14").
const char* valueFormOf(const std::string& cell) {
    static const char* const errors[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!",       "#NAME?",
                                         "#NUM!",  "#N/A",    "#SPILL!", "#CALC!", "#GETTING_DATA"};
    if (cell == "TRUE" || cell == "FALSE") return "a true/false value";
    for (const char* error : errors)
        if (cell == error) return "an error value";
    const auto digit = [&cell](std::size_t at) { return at < cell.size() && cell[at] >= '0' && cell[at] <= '9'; };
    std::size_t i = 0;
    while (digit(i)) ++i;
    if (i == 0) return nullptr;
    // Looks twice for a colon and two digits: in "12:13:14" i is 2, the colons sit at 2 and 5, and
    // end becomes 8. The hours may have more digits, as in "125:00:00", while "9:30" does not
    // match.
    for (std::size_t at = i; at < i + 6; at += 3) {
        if (at >= cell.size() || cell[at] != ':' || !digit(at + 1) || !digit(at + 2)) return nullptr;
    }
    std::size_t end = i + 6;
    if (end < cell.size() && cell[end] == '.') {
        ++end;
        while (digit(end)) ++end;
    }
    if (end == cell.size()) return "a time";
    return nullptr;
}

std::string columnOfCell(const std::string& cell, std::size_t i) {
    return "\"" + cell + "\" (column " + std::to_string(i + 1) + ")";
}

}  // namespace

// One cell that could be a name is enough to return none; otherwise the first cell with text is
// quoted.
std::optional<std::string> firstRowNamelessReason(const std::vector<std::string>& first) {
    std::optional<std::size_t> shown;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (config_text::isBlank(first[i])) continue;
        if (!headerNamesNothing(first[i])) return std::nullopt;
        if (!shown) shown = i;
    }
    if (!shown) return std::nullopt;
    const std::string cell = config_text::trim(first[*shown]);
    return columnOfCell(cell, *shown) + " has no letter or digit to name a column: as a header its value would be lost";
}

// Nothing but blanks below, a row without one usable name, or a cell that is a value by its form
// settles the question at once. After that the columns are weighed together.
std::optional<std::string> firstSheetRowDataReason(const std::vector<std::vector<std::string>>& rows) {
    const auto blank = [](const std::vector<std::string>& row) {
        return std::all_of(row.begin(), row.end(), [](const std::string& cell) { return config_text::isBlank(cell); });
    };
    if (rows.empty() || blank(rows.front())) return std::nullopt;
    const std::vector<std::vector<std::string>> below(rows.begin() + 1, rows.end());
    // all_of also holds for no rows, so a single row and one followed by blank rows are treated
    // alike.
    if (std::all_of(below.begin(), below.end(), blank)) return "it is the only row, and names alone would leave no rows";
    std::optional<std::string> reason;
    const std::vector<std::string>& first = rows.front();
    if (const auto nameless = firstRowNamelessReason(first)) return nameless;
    // A value by its form settles it; otherwise no cell may read as a name over its column.
    for (std::size_t i = 0; i < first.size(); ++i) {
        const std::string cell = config_text::trim(first[i]);
        if (const char* form = cell.empty() ? nullptr : valueFormOf(cell)) return columnOfCell(cell, i) + " is " + form;
    }
    bool named = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        const std::string cell = config_text::trim(first[i]);
        const std::vector<std::string> samples = importColumnSamples(below, i);
        if (cell.empty() || samples.empty()) continue;
        const ImportColumnKind kind = inferImportColumnKind(samples);
        std::optional<bool> says;
        std::string why;
        if (kind == ImportColumnKind::stringType) {
            if (std::find(samples.begin(), samples.end(), cell) != samples.end()) {
                says = true;
                why = " recurs below it";
            } else if (importCellReadsAs(ImportColumnKind::numeric, cell)) {
                says = true;
                why = " is a number";
            } else {
                // Gives none when the texts below have no common shape; the column then has no
                // say.
                says = textColumnSaysFirstRowIsData(cell, samples);
                why = " has the shape of the codes below it";
            }
        } else {
            // "Amount" over 10 and 20 does not read as Numeric and so counts as a name; "30" in
            // its place counts as data.
            says = importCellReadsAs(kind, cell);
            why = " reads as the " + importColumnKindLabel(kind) + " values below it";
        }
        // An undecided column equals neither false nor true. A single name outweighs the data-like
        // cells, so the loop runs on after a reason is found, and the first reason is the one
        // kept.
        if (says == false) named = true;
        if (says == true && !reason) reason = columnOfCell(cell, i) + why;
    }
    if (named) return std::nullopt;
    return reason;
}

bool firstSheetRowIsData(const std::vector<std::vector<std::string>>& rows) { return firstSheetRowDataReason(rows).has_value(); }

// Returns a message when the name is refused. None means that it was accepted, or that the index
// has no column and nothing changed.
std::optional<std::string> renameImportColumn(ColumnChoices<std::string>& renames, const std::vector<std::string>& names,
                                              std::size_t i, const std::string& header, const std::string& typed) {
    if (!renames.has(i) || i >= names.size()) return std::nullopt;
    const std::string wanted = trimmedHeaderName(typed);
    if (wanted.empty()) return "A column name cannot be empty: \"" + names[i] + "\" keeps its name.";
    for (std::size_t j = 0; j < names.size(); ++j) {
        // Names are compared without regard to case and the column itself is left out, so "total"
        // can become "Total".
        if (j != i && config_text::toLower(names[j]) == config_text::toLower(wanted)) {
            return "Another column is already named \"" + names[j] + "\": choose a name no other column has.";
        }
    }
    // Typing the header's own name undoes the rename. This comes after the clash test, so going
    // back is refused while another column holds that name.
    if (wanted == header) {
        renames.unchoose(i);
        renames.values[i].clear();
    } else {
        renames.choose(i, wanted);
    }
    return std::nullopt;
}

}  // namespace fernhollow
