#include "core/sql_generators/csv_import_sql.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "core/duckdb/fernhollow_sql_functions.h"
#include "core/sql_generators/file_path_literal.h"
#include "core/sql_utils/column_type_utils.h"
#include "core/sql_utils/duckdb_cast_expressions.h"
#include "core/sql_utils/generator_text.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/utf8_text.h"

namespace fernhollow {

namespace {

constexpr const char* kStoredTab = "\\t";
constexpr const char* kIgnoreRowsMarker = "|ignoreRows=";
constexpr std::string_view kNoHeaderMarker = "|header=false";
constexpr std::string_view kEncodingMarker = "|encoding=";
constexpr std::string_view kQuoteMarker = "|quote=";

bool isDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// Wide enough for every DECIMAL(18, d) the import makes, and its twelve decimals show a rounded cast.
// (DuckDB's reader parses this width many times slower than DECIMAL(18, d): it is for casts.)
constexpr const char* kExactDecimalType = "DECIMAL(38, 18)";

// The exact reading of a written number, to tell a rounded cast from the text it came from.
std::string exactWrittenNumberExpr(const std::string& column, bool decimalComma) {
    return "TRY_CAST(" + duckDbWrittenNumberTextExpr(column, decimalComma) + " AS " + kExactDecimalType + ")";
}

// A written number with digits past the exact reading's 18 decimals ("0.0024924282915890217",
// "9.579434990882874e-4"): the exact reading rounds it as the cast does, so only its text, with an
// exponent written out, shows it was cut.
std::string pastExactDecimalsExpr(const std::string& column, bool decimalComma) {
    const std::string past = "[0-9]{" + std::to_string(kMostCsvDecimals) + "}[0-9]*[1-9]'";
    return "(CASE WHEN regexp_matches(" + column + ", '[eE]') THEN regexp_matches(" +
           duckDbWrittenNumberTextExpr(column, decimalComma) + ", '\\." + past + ") ELSE regexp_matches(" + column +
           ", '" + std::string(decimalComma ? "," : "\\.") + past + ") END)";
}

// A typed number of `decimals` as it is compared with the exact reading: a DECIMAL(38, d) is
// brought to the exact type first, as DuckDB compares it with DECIMAL(38, 18) as doubles, which
// hold 15 digits; a DECIMAL(18, d) shares a decimal type with it.
std::string exactComparable(const std::string& typed, int decimals) {
    if (decimals <= kMostNarrowDecimals) return typed;
    return "TRY_CAST(" + typed + " AS " + kExactDecimalType + ")";
}

std::string castExprForCsvColumn(const std::string& column, const CsvColumnImportSpec& spec) {
    if (spec.typeKey == "numeric") {
        return duckDbStringColumnToDecimalExpr(column, clampImportDecimals(spec.decimals), spec.decimalComma);
    }
    if (spec.typeKey == "date" && spec.dateOrder) {
        return duckDbTextToDateExprInOrder(column, *spec.dateOrder, TextDateFormat::fromStorageId(spec.dateFormatId));
    }
    if (spec.typeKey == "date") return duckDbStringColumnToDateExpr(column, TextDateFormat::fromStorageId(spec.dateFormatId));
    // A date-time written with an offset keeps its instant, in UTC; the reading of any other stays.
    if (spec.typeKey == "datetime" && spec.dateOrder)
        return duckDbOffsetDateTimeInUtcExpr(column, duckDbTextToTimestampExprInOrder(column, *spec.dateOrder));
    if (spec.typeKey == "datetime") {
        return duckDbOffsetDateTimeInUtcExpr(
            column, duckDbStringColumnToTimestampExpr(column, TextDateTimeFormat::fromStorageId(spec.dateTimeFormatId)));
    }
    return "CAST(" + column + " AS VARCHAR)";
}

// The file's columns by position, each with the index of the column spec it is (none for a
// position no column claims, which gets a filler name); none when not every column has a
// distinct position.
struct CsvPositionColumn {
    std::string name;
    std::optional<std::size_t> spec;
};
std::optional<std::vector<CsvPositionColumn>> columnsByPosition(const std::vector<CsvColumnImportSpec>& columns,
                                                                const std::vector<std::string>& names,
                                                                std::size_t fileColumns = 0) {
    int width = static_cast<int>(std::min<std::size_t>(fileColumns, 100000));
    for (const CsvColumnImportSpec& spec : columns) {
        if (!spec.position || *spec.position < 1 || *spec.position > 100000) return std::nullopt;
        width = std::max(width, *spec.position);
    }
    std::vector<CsvPositionColumn> byPosition(static_cast<std::size_t>(width));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto& slot = byPosition[static_cast<std::size_t>(*columns[i].position - 1)];
        if (slot.spec) return std::nullopt;
        slot = {names[i], i};
    }
    std::set<std::string> taken;
    for (const std::string& name : names) taken.insert(gentext::toLower(name));
    for (std::size_t p = 0; p < byPosition.size(); ++p) {
        for (int n = 0; byPosition[p].name.empty(); ++n) {
            std::string candidate = "unnamed_";
            candidate += std::to_string(p + 1);
            if (n) {
                candidate += '_';
                candidate += std::to_string(n);
            }
            if (taken.insert(gentext::toLower(candidate)).second) byPosition[p].name = candidate;
        }
    }
    return byPosition;
}

// With every column's position the reader is told the whole layout and detects nothing: DuckDB's
// sniffer, given a row of another width, can take it for the header and read no rows at all.
// Columns the reader types itself get their DECIMAL type (unless `numbersAsText`: then the select
// casts their text alike), those of `readerDates` DATE, every other one VARCHAR.
std::string readerColumnsOption(const std::vector<CsvColumnImportSpec>& columns, const std::vector<std::string>& names,
                                const std::vector<bool>& readerTyped, std::size_t fileColumns, bool numbersAsText,
                                const std::vector<bool>& readerDates) {
    const auto byPosition = columnsByPosition(columns, names, fileColumns);
    if (!byPosition) return "";
    std::string list;
    for (std::size_t p = 0; p < byPosition->size(); ++p) {
        const auto& column = (*byPosition)[p];
        const bool typed =
            !numbersAsText && column.spec && *column.spec < readerTyped.size() && readerTyped[*column.spec];
        const bool date = column.spec && *column.spec < readerDates.size() && readerDates[*column.spec];
        const std::string type = typed  ? duckDbCsvDecimalType(clampImportDecimals(columns[*column.spec].decimals))
                                 : date ? std::string("DATE")
                                        : std::string("VARCHAR");
        list += (p ? ", " : "") + duckDbSqlStringLiteral(column.name) + ": '" + type + "'";
    }
    return ", auto_detect=false, columns={" + list + "}";
}

// Whole text a number the reader reads as it is: sign, digits with at most one point, an optional
// exponent. A thousands separator is left to the text cast, which checks its grouping.
bool readsAsPlainNumber(const std::string& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digits = [&] {
        const std::size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - start;
    };
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    auto mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == n;
}

// A numeric column the reader may type itself: every sample is a plain number.
bool readerCanTypeColumn(const CsvColumnImportSpec& spec, const std::vector<std::string>* samples) {
    if (spec.typeKey != "numeric" || spec.decimalComma || !samples || samples->empty()) return false;
    return std::all_of(samples->begin(), samples->end(), readsAsPlainNumber);
}

// "  <item>,\n  <item>\n": a SELECT list, one item a line.
std::string csvSelectListOf(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size(); ++i) list += "  " + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    return list;
}

// The explicit shape's pieces: the typed SELECT list and the reader's call; the columns marked in
// readerTyped come from the reader as their DECIMAL (commas dropped), every other column is read as
// text and cast, and is listed in `typedFromText` for the conversion check.
struct CsvCheckedColumn {
    std::string name;    // as the user sees it
    std::string column;  // quoted, the file's text and the table's typed column by the same name
    bool decimalComma = false;
    bool number = false;  // its exact reading may show it rounded
    int decimals = 2;
    std::string cast{};   // its typed value
    std::size_t spec = 0;  // its index among the import's columns
};
// A number its cast rounded, `text` beside it: the text may round at the column's decimals and its
// exact reading differs from the typed value, or it holds digits past the exact reading's. The
// exact reading is dear: only a number that may have been rounded gets it.
// With `ownFunctions` (statements only this system runs; a flow's script runs in DuckDB alone) and a
// decimal point, the first look is the cheaper kMayRoundSqlFunction: more characters after the point
// than the column's decimals, or an exponent, holds for every text whose reading has more decimals
// (signs and spaces dropped only shorten it), and the exact reading decides.
std::string castRoundedNumberExpr(const std::string& text, const CsvCheckedColumn& checked, bool ownFunctions) {
    const std::string exact = exactWrittenNumberExpr(text, checked.decimalComma);
    const std::string mayRound =
        ownFunctions && !checked.decimalComma
            ? std::string(kMayRoundSqlFunction) + "(" + text + ", " + std::to_string(checked.decimals) + ")"
            : duckDbWrittenNumberMayBeRoundedExpr(text, checked.decimals, checked.decimalComma);
    return mayRound + " AND " + checked.column +
           " IS NOT NULL AND ((" + exact + ") IS DISTINCT FROM " + exactComparable(checked.column, checked.decimals) +
           " AND (" + exact + ") IS NOT NULL OR " + pastExactDecimalsExpr(text, checked.decimalComma) + ")";
}

// The side column's value: the cell's text where the cast lost it, else NULL. A CASE's branches
// are read only for the rows that reach them: the text is looked at only where the cast gave
// nothing, or where a number may have been rounded.
std::string keptLostTextExpr(const CsvCheckedColumn& checked, const std::string& text, bool ownFunctions) {
    std::string kept =
        "CASE WHEN " + checked.column + " IS NULL THEN CASE WHEN trim(" + text + ") <> '' THEN " + text + " END";
    if (checked.number) {
        kept += " WHEN " + castRoundedNumberExpr(text, checked, ownFunctions) + " THEN " + text;
        kept += " WHEN " + duckDbZeroPaddedCodeExpr(text) + " THEN " + text;
    }
    return kept + " END";
}

struct ExplicitCsvImport {
    std::string selectList;
    std::vector<std::string> items;  // the select list's, "<typed value> AS <column>"
    std::string reader;
    std::vector<std::string> columns;  // the table's columns, quoted, in order
    std::vector<std::string> names;    // the same unquoted
    std::vector<CsvCheckedColumn> typedFromText;
    std::vector<CsvCheckedColumn> typedByReader;
    std::vector<CsvCheckedColumn> datesByReader;
};

// Read by its header, each renamed column's file column under the name the table gives it (a swap
// of two names reads right: one SELECT renames both); `reader` unchanged when nothing is renamed.
std::string renamedByHeader(const std::vector<CsvColumnImportSpec>& columns, const std::vector<std::string>& names,
                            const std::string& reader) {
    std::vector<std::string> items;
    bool renamed = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (gentext::toLower(columns[i].typeKey) == "ignore") continue;
        const std::string& source = columns[i].sourceName ? *columns[i].sourceName : names[i];
        renamed |= source != names[i];
        items.push_back(sqlQuoteIdentifier(source) + " AS " + sqlQuoteIdentifier(names[i]));
    }
    if (!renamed) return reader;
    std::string list;
    for (const std::string& item : items) list += (list.empty() ? "" : ", ") + item;
    return "(SELECT " + list + " FROM " + reader + ")";
}

// The columns marked in readerDates come from the reader as its DATE.
ExplicitCsvImport explicitCsvImportParts(const std::vector<CsvColumnImportSpec>& columns, const std::string& readerHead,
                                         const std::vector<bool>& readerTyped, std::size_t fileColumns = 0,
                                         bool numbersAsText = false, const std::vector<bool>& readerDates = {}) {
    std::vector<std::string> given;
    for (const CsvColumnImportSpec& spec : columns) given.push_back(spec.name);
    const std::vector<std::string> names = uniqueCsvColumnNames(given);
    ExplicitCsvImport out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const CsvColumnImportSpec& spec = columns[i];
        const std::string key = gentext::toLower(spec.typeKey);
        if (key == "ignore") continue;
        const std::string column = sqlQuoteIdentifier(names[i]);
        const bool typed = i < readerTyped.size() && readerTyped[i];
        const std::string decimal = duckDbCsvDecimalType(clampImportDecimals(spec.decimals));
        const bool date = i < readerDates.size() && readerDates[i];
        const std::string cast = typed ? "TRY_CAST(" + column + " AS " + decimal + ")"
                                 : date ? column
                                        : castExprForCsvColumn(column, spec);
        out.items.push_back(cast + " AS " + column);
        out.columns.push_back(column);
        out.names.push_back(names[i]);
        if (date) {
            out.datesByReader.push_back({names[i], column, false, false, 0, cast, i});
            continue;
        }
        if (!typed && (key == "numeric" || key == "date" || key == "datetime")) {
            out.typedFromText.push_back(
                {names[i], column, spec.decimalComma, key == "numeric", clampImportDecimals(spec.decimals), cast, i});
        }
        if (typed) out.typedByReader.push_back({names[i], column, false, true, clampImportDecimals(spec.decimals), cast, i});
    }
    if (out.items.empty()) throw std::invalid_argument("CSV import has no columns to import (all columns are Ignore).");
    out.selectList = csvSelectListOf(out.items);
    // The layout names a renamed column by its header, so that a replay finds it in the file; a
    // select over the reader gives it its name.
    std::vector<std::string> layout = names;
    std::set<std::string> layoutTaken;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].sourceName && gentext::toLower(columns[i].typeKey) != "ignore") layout[i] = *columns[i].sourceName;
    }
    for (const std::string& name : layout) layoutTaken.insert(gentext::toLower(name));
    if (layoutTaken.size() != layout.size()) layout = names;  // a header the layout cannot hold twice
    std::string byPosition = readerColumnsOption(columns, layout, readerTyped, fileColumns, numbersAsText, readerDates);
    out.reader = "read_csv(" + readerHead + byPosition + ")";
    if (byPosition.empty() || layout != names) out.reader = renamedByHeader(columns, names, out.reader);
    return out;
}

std::string explicitCsvImportSql(const std::vector<CsvColumnImportSpec>& columns, const std::string& readerHead,
                                 const std::string& table, const std::vector<bool>& readerTyped,
                                 std::size_t fileColumns = 0) {
    const ExplicitCsvImport parts = explicitCsvImportParts(columns, readerHead, readerTyped, fileColumns);
    return "CREATE OR REPLACE TABLE main." + table + " AS\nSELECT\n" + parts.selectList + "FROM " + parts.reader;
}

// Every column carries a position of its own: only then is the reader told their types.
bool csvColumnsCarryPositions(const std::vector<CsvColumnImportSpec>& columns) {
    std::vector<std::string> given;
    for (const CsvColumnImportSpec& spec : columns) given.push_back(spec.name);
    return columnsByPosition(columns, uniqueCsvColumnNames(given)).has_value();
}

// Which columns the reader may type itself; none when the columns do not all carry their positions.
std::vector<bool> readerTypedColumns(const std::vector<CsvColumnImportSpec>& columns,
                                     const std::vector<std::vector<std::string>>& samples) {
    std::vector<bool> readerTyped(columns.size(), false);
    if (!csvColumnsCarryPositions(columns)) return readerTyped;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        readerTyped[i] = readerCanTypeColumn(columns[i], i < samples.size() ? &samples[i] : nullptr);
    }
    return readerTyped;
}

// The table's columns, to name the ones a statement adds beside them.
std::set<std::string> csvNamesTaken(const std::vector<std::string>& columns) {
    std::set<std::string> taken;
    for (const std::string& column : columns) taken.insert(gentext::toLower(column));
    return taken;
}

// `name`, or it with "_" added until it is free among `taken` in any case; it is taken then.
std::string takeFreeCsvName(std::set<std::string>& taken, std::string name) {
    while (!taken.insert(gentext::toLower(sqlQuoteIdentifier(name))).second) name += "_";
    return name;
}

// Date columns the reader may type itself, all of one layout (the first such column's, the reader's
// dateformat): it reads them as the text cast does, and a cell it cannot read fails the statement.
// None when the columns do not all carry their positions.
struct CsvReaderDates {
    std::vector<bool> typed;
    std::string pattern;
};
CsvReaderDates readerDateColumns(const std::vector<CsvColumnImportSpec>& columns, const std::set<std::size_t>& castFromText = {}) {
    CsvReaderDates out{std::vector<bool>(columns.size(), false), ""};
    if (!csvColumnsCarryPositions(columns)) return out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (gentext::toLower(columns[i].typeKey) != "date" || columns[i].dateOrder || castFromText.count(i)) continue;
        const auto format = TextDateFormat::fromStorageId(columns[i].dateFormatId);
        if (!format || format->pattern().empty()) continue;
        if (out.pattern.empty()) out.pattern = format->pattern();
        out.typed[i] = format->pattern() == out.pattern;
    }
    return out;
}

// "<path>, delim=<delimiter>, header=<header>[, all_varchar=true, quote='"', escape='"'][, skip=<n>]
// [, encoding=<e>]". The explicit shape reads quotes as the preview does, whatever the sniffer
// would guess from the first rows; another quote (an empty one for none) is always named.
std::string csvReaderHead(const std::string& delimiter, const std::string& path, int ignoreRows,
                          const std::optional<std::string>& encoding, bool allVarchar, bool header = true,
                          char quote = '"') {
    std::string head = duckDbFileReaderPathLiteral(path) + ", delim=" +
                       duckDbSqlStringLiteral(normalizeCsvDelimiterForSql(delimiter)) +
                       (header ? ", header=true" : ", header=false");
    if (allVarchar) head += ", all_varchar=true";
    if (allVarchar || quote != '"') {
        const std::string literal = duckDbSqlStringLiteral(quote ? std::string(1, quote) : std::string());
        head += ", quote=" + literal + ", escape=" + literal;
    }
    if (ignoreRows >= 1) head += ", skip=" + std::to_string(ignoreRows);
    if (encoding && gentext::toLower(*encoding) != "utf-8") head += ", encoding=" + duckDbSqlStringLiteral(*encoding);
    return head;
}

}  // namespace

std::string csvColumnCastExpr(const std::string& column, const CsvColumnImportSpec& spec) {
    return castExprForCsvColumn(column, spec);
}

std::string buildCreateOrReplaceTableFromCsvSql(const std::optional<std::vector<CsvColumnImportSpec>>& columns,
                                                const std::string& delimiter, const std::string& path,
                                                int ignoreRows, const std::string& tableName,
                                                const std::optional<std::string>& encoding, bool header,
                                                std::size_t fileColumns, char quote) {
    const std::string table = sqlQuoteIdentifier(tableName);
    if (!columns || columns->empty()) {
        return "CREATE OR REPLACE TABLE main." + table + " AS SELECT * FROM read_csv_auto(" +
               csvReaderHead(delimiter, path, ignoreRows, encoding, false, header, quote) + ")";
    }
    return explicitCsvImportSql(*columns, csvReaderHead(delimiter, path, ignoreRows, encoding, true, header, quote),
                                table, {}, fileColumns);
}

std::optional<std::string> buildCsvImportSqlTypedByReader(const std::vector<CsvColumnImportSpec>& columns,
                                                          const std::vector<std::vector<std::string>>& samples,
                                                          const std::string& delimiter, const std::string& path,
                                                          int ignoreRows, const std::string& tableName,
                                                          const std::optional<std::string>& encoding) {
    const std::vector<bool> readerTyped = readerTypedColumns(columns, samples);
    if (std::find(readerTyped.begin(), readerTyped.end(), true) == readerTyped.end()) return std::nullopt;
    return explicitCsvImportSql(columns, csvReaderHead(delimiter, path, ignoreRows, encoding, true),
                                sqlQuoteIdentifier(tableName), readerTyped);
}

CsvStagedImportSql buildCsvStagedImportSql(const std::vector<CsvColumnImportSpec>& columns,
                                           const std::vector<std::vector<std::string>>& samples,
                                           const std::string& delimiter, const std::string& path, int ignoreRows,
                                           const std::string& tableName, const std::optional<std::string>& encoding,
                                           const std::string& stageTable, bool readerTypesNumbers, bool header,
                                           std::size_t fileColumns, char quote) {
    const std::vector<bool> readerTyped =
        readerTypesNumbers ? readerTypedColumns(columns, samples) : std::vector<bool>(columns.size(), false);
    const ExplicitCsvImport parts = explicitCsvImportParts(
        columns, csvReaderHead(delimiter, path, ignoreRows, encoding, true, header, quote), readerTyped, fileColumns);
    CsvStagedImportSql out;
    const std::string table = "main." + sqlQuoteIdentifier(tableName);
    // The side columns' names are free among the table's own.
    std::set<std::string> taken = csvNamesTaken(parts.columns);
    const auto freeName = [&taken, &out](const std::string& name) {
        out.madeColumns.push_back(takeFreeCsvName(taken, name));
        return sqlQuoteIdentifier(out.madeColumns.back());
    };
    // The cast runs once, in the inner select; the outer one keeps the text only where it was lost.
    std::string outer;
    for (const std::string& column : parts.columns) outer += "  " + column + ",\n";
    std::string inner = parts.selectList;
    std::vector<ConversionSideColumn> sides;
    out.madeColumns = parts.names;
    for (std::size_t k = 0; k < parts.typedFromText.size(); ++k) {
        const CsvCheckedColumn& checked = parts.typedFromText[k];
        const std::string text = freeName("fh_text_" + std::to_string(k + 1));
        out.madeColumns.pop_back();  // only in the inner select
        const std::string side = freeName("fh_lost_" + std::to_string(k + 1));
        inner.back() = ',';
        inner += "\n  " + checked.column + " AS " + text + "\n";
        outer += "  " + keptLostTextExpr(checked, text, false) + " AS " + side + ",\n";
        sides.push_back({checked.name, checked.column, side});
        ++out.sideColumns;
    }
    outer.resize(outer.size() - 2);
    out.read = "CREATE OR REPLACE TABLE " + table + " AS\nSELECT\n" + outer + "\nFROM (SELECT\n" + inner + "FROM " +
               parts.reader + ")";
    if (!sides.empty()) {
        out.finish = conversionLossStageSql(stageTable, table, sides);
        for (const ConversionSideColumn& side : sides) out.finish += ";\nALTER TABLE " + table + " DROP COLUMN " + side.side;
    }
    return out;
}

namespace {

constexpr std::string_view kCsvValueLostColumn = "column \"";
constexpr std::string_view kCsvValueLostWhy = "\" holds a value that does not convert as it is written.";

// Raises the mark with the column's name: the import cannot take the cell as it is.
std::string csvValueLostExpr(const std::string& name) {
    return "error(" +
           duckDbSqlStringLiteral(std::string(kCsvValueLostMark) + std::string(kCsvValueLostColumn) + name +
                                  std::string(kCsvValueLostWhy)) +
           ")";
}

// A cell the cast gave nothing for that was not blank.
std::string csvLostCellExpr(const std::string& value, const std::string& text) {
    return value + " IS NULL AND " + text + " IS NOT NULL AND trim(" + text + ") <> ''";
}

}  // namespace

namespace {

// The strict statement, the columns of `keepLost` (indices into `columns`) cast from their text with
// the text each cast lost kept beside them, as the staged read keeps it; every other column raises
// at a value it would lose.
CsvStagedImportSql strictCsvImportKeeping(const std::vector<CsvColumnImportSpec>& columns,
                                          const std::vector<std::vector<std::string>>& samples,
                                          const std::string& delimiter, const std::string& path, int ignoreRows,
                                          const std::string& tableName, const std::optional<std::string>& encoding,
                                          bool header, std::size_t fileColumns, char quote,
                                          const std::set<std::size_t>& keepLost, const std::string& stageTable) {
    // The plain numbers are read as text too, and cast as DuckDB's reader would type them: only the
    // text shows a rounded one.
    const CsvReaderDates dates = readerDateColumns(columns, keepLost);
    const std::string head = csvReaderHead(delimiter, path, ignoreRows, encoding, true, header, quote) +
                             (dates.pattern.empty() ? "" : ", dateformat=" + duckDbSqlStringLiteral(dates.pattern));
    std::vector<bool> readerTyped = readerTypedColumns(columns, samples);
    for (const std::size_t i : keepLost) {
        if (i < readerTyped.size()) readerTyped[i] = false;
    }
    const ExplicitCsvImport parts = explicitCsvImportParts(columns, head, readerTyped, fileColumns, true, dates.typed);
    // The casts run once, in the inner select, beside the text of each checked column; the filter
    // raises at the first value lost. Its branches run in turn, each only for the rows the ones
    // before let through: a row that converted costs a test that its value is not NULL and, for a
    // number, a look at its decimals.
    std::set<std::string> taken = csvNamesTaken(parts.columns);
    std::vector<std::string> inner = parts.items;
    std::vector<std::string> outer = parts.columns;
    std::vector<ConversionSideColumn> sides;
    CsvStagedImportSql out;
    out.madeColumns = parts.names;
    std::string lost;
    std::string rounded;
    const auto textOf = [&](const CsvCheckedColumn& checked) {
        const std::string name = sqlQuoteIdentifier(
            takeFreeCsvName(taken, "fh_text_" + std::to_string(inner.size() - parts.items.size() + 1)));
        inner.push_back(checked.column + " AS " + name);
        return name;
    };
    const auto raise = [](const CsvCheckedColumn& checked) { return " THEN " + csvValueLostExpr(checked.name) + "\n"; };
    for (const CsvCheckedColumn& checked : parts.typedFromText) {
        const std::string text = textOf(checked);
        if (keepLost.count(checked.spec)) {
            out.madeColumns.push_back(takeFreeCsvName(taken, "fh_lost_" + std::to_string(sides.size() + 1)));
            const std::string side = sqlQuoteIdentifier(out.madeColumns.back());
            outer.push_back(keptLostTextExpr(checked, text, true) + " AS " + side);
            sides.push_back({checked.name, checked.column, side});
            continue;
        }
        lost += "  WHEN " + csvLostCellExpr(checked.column, text) + raise(checked);
        if (!checked.number) continue;
        rounded += "  WHEN " + castRoundedNumberExpr(text, checked, true) + raise(checked);
        rounded += "  WHEN " + duckDbZeroPaddedCodeExpr(text) + raise(checked);
    }
    // A plain number, each of those the reader would type, is looked at once, and only one that is
    // not plainly kept (kNumberKeptSqlFunction) gets the tests.
    std::vector<std::string> filters;
    for (const CsvCheckedColumn& checked : parts.typedByReader) {
        const std::string text = textOf(checked);
        const std::string decimals = std::to_string(checked.decimals);
        std::string tests = "    WHEN " + csvLostCellExpr(checked.column, text) + raise(checked);
        // More digits after the point than the column keeps, or an exponent: compared with the exact reading.
        tests += "    WHEN " + std::string(kMayRoundSqlFunction) + "(" + text + ", " + decimals + ") AND (TRY_CAST(" +
                 duckDbExponentWrittenOutExpr(text) + " AS " + kExactDecimalType + ") IS DISTINCT FROM " +
                 exactComparable(checked.column, checked.decimals) + " OR " + pastExactDecimalsExpr(text, false) + ")" +
                 raise(checked);
        tests += "    WHEN " + duckDbZeroPaddedCodeExpr(text) + raise(checked);
        filters.push_back("CASE WHEN NOT " + std::string(kNumberKeptSqlFunction) + "(" + text + ", " + decimals +
                          ") THEN CASE\n" + tests + "    ELSE true END ELSE true END");
    }
    // The reader's %Y reads "2/8/15" as the year 15: a year below 1000 is left to the text's cast,
    // which reads only four digits there.
    if (dates.pattern.find("%Y") != std::string::npos) {
        for (const CsvCheckedColumn& checked : parts.datesByReader) {
            lost += "  WHEN year(" + checked.column + ") < 1000" + raise(checked);
        }
    }
    if (!lost.empty()) filters.insert(filters.begin(), "CASE\n" + lost + rounded + "  ELSE true END");
    const std::string table = "main." + sqlQuoteIdentifier(tableName);
    const std::string create = "CREATE OR REPLACE TABLE " + table + " AS\nSELECT\n";
    out.sideColumns = sides.size();
    if (filters.empty() && sides.empty()) {
        out.read = create + parts.selectList + "FROM " + parts.reader;
        return out;
    }
    out.read = create + csvSelectListOf(outer) + "FROM (SELECT\n" + csvSelectListOf(inner) + "FROM " + parts.reader + ")";
    for (std::size_t i = 0; i < filters.size(); ++i) out.read += (i ? "\n  AND " : "\nWHERE ") + filters[i];
    if (!sides.empty()) {
        out.finish = conversionLossStageSql(stageTable, table, sides);
        for (const ConversionSideColumn& side : sides) out.finish += ";\nALTER TABLE " + table + " DROP COLUMN " + side.side;
    }
    return out;
}

}  // namespace

std::string buildCsvStrictImportSql(const std::vector<CsvColumnImportSpec>& columns,
                                    const std::vector<std::vector<std::string>>& samples, const std::string& delimiter,
                                    const std::string& path, int ignoreRows, const std::string& tableName,
                                    const std::optional<std::string>& encoding, bool header, std::size_t fileColumns,
                                    char quote) {
    return strictCsvImportKeeping(columns, samples, delimiter, path, ignoreRows, tableName, encoding, header,
                                  fileColumns, quote, {}, "")
        .read;
}

CsvStagedImportSql buildCsvStrictImportSqlKeepingLosses(const std::vector<CsvColumnImportSpec>& columns,
                                                        const std::vector<std::vector<std::string>>& samples,
                                                        const std::string& delimiter, const std::string& path,
                                                        int ignoreRows, const std::string& tableName,
                                                        const std::set<std::size_t>& losing,
                                                        const std::string& stageTable, bool header,
                                                        std::size_t fileColumns, char quote) {
    return strictCsvImportKeeping(columns, samples, delimiter, path, ignoreRows, tableName, std::nullopt, header,
                                  fileColumns, quote, losing, stageTable);
}

CsvTextReaderSql buildCsvTextReaderSql(const std::vector<CsvColumnImportSpec>& columns, const std::string& delimiter,
                                       const std::string& path, int ignoreRows,
                                       const std::optional<std::string>& encoding, bool header, std::size_t fileColumns,
                                       char quote) {
    const ExplicitCsvImport parts =
        explicitCsvImportParts(columns, csvReaderHead(delimiter, path, ignoreRows, encoding, true, header, quote),
                               std::vector<bool>(columns.size(), false), fileColumns);
    CsvTextReaderSql out{parts.reader, {}};
    std::size_t made = 0;
    for (const CsvColumnImportSpec& spec : columns) {
        if (gentext::toLower(spec.typeKey) == "ignore") out.columns.emplace_back();
        else out.columns.emplace_back(parts.columns[made++]);
    }
    return out;
}

bool isCsvValueLostError(const std::string& message) { return message.find(kCsvValueLostMark) != std::string::npos; }

std::optional<std::string> csvColumnOfValueLost(const std::string& message) {
    const std::string head = std::string(kCsvValueLostMark) + std::string(kCsvValueLostColumn);
    const std::size_t from = message.find(head);
    if (from == std::string::npos) return std::nullopt;
    const std::size_t name = from + head.size();
    const std::size_t end = message.find(kCsvValueLostWhy, name);
    if (end == std::string::npos) return std::nullopt;
    return message.substr(name, end - name);
}

namespace {

// A double-quoted identifier starting at `at`: its name, and `at` moved past it.
std::optional<std::string> readQuotedName(const std::string& text, std::size_t& at) {
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    std::string name;
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] != '"') {
            name += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            name += '"';
            ++i;
        } else {
            at = i + 1;
            return name;
        }
    }
    return std::nullopt;
}

// The positions of `mark` in `text` outside quotes and parentheses.
std::vector<std::size_t> topLevelMarks(const std::string& text, std::string_view mark) {
    std::vector<std::size_t> found;
    int depth = 0;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;  // a doubled quote closes and opens again
            continue;
        }
        if (depth == 0 && text.compare(i, mark.size(), mark) == 0) found.push_back(i);
        if (c == '"' || c == '\'') quote = c;
        else if (c == '(') ++depth;
        else if (c == ')') --depth;
    }
    return found;
}

// The select list's items, split at the ",\n" between them.
std::vector<std::string> selectItems(const std::string& list) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (std::size_t at : topLevelMarks(list, ",\n")) {
        items.push_back(list.substr(start, at - start));
        start = at + 2;
    }
    items.push_back(list.substr(start));
    return items;
}

// The readings a logged number cast may spell: a decimal point or comma, its exponent written out
// or, as statements logged before did, kept.
constexpr std::pair<bool, WrittenExponent> kLoggedNumberReadings[] = {{false, WrittenExponent::writtenOut},
                                                                      {true, WrittenExponent::writtenOut},
                                                                      {false, WrittenExponent::kept},
                                                                      {true, WrittenExponent::kept}};

// What the builder made of one column: its typed value and, for a number, its exact reading.
std::optional<ConversionCheckColumn> checkedColumnOf(const std::string& name, const std::string& column,
                                                     const std::string& cast) {
    if (cast == "CAST(" + column + " AS VARCHAR)") return std::nullopt;
    for (int decimals = 0; decimals <= kMostCsvDecimals; ++decimals) {
        // The reader typed it: there is no text to check.
        if (cast == "TRY_CAST(" + column + " AS " + duckDbCsvDecimalType(decimals) + ")") return std::nullopt;
    }
    ConversionCheckColumn check{name, column, cast, std::nullopt, std::nullopt, std::nullopt};
    for (int decimals = 0; decimals <= kMostCsvDecimals && !check.exactExpr; ++decimals) {
        for (const auto& [comma, exponent] : kLoggedNumberReadings) {
            // Also as statements logged before spell it.
            const std::string type = " AS " + duckDbCsvDecimalType(decimals) + ")";
            if (cast == duckDbStringColumnToDecimalExpr(column, decimals, comma, exponent) ||
                cast == "TRY_CAST(" + duckDbWrittenNumberShapeExpr(column, comma, exponent) + type ||
                cast == "TRY_CAST(" + duckDbWrittenNumberPlainFirstExpr(column, comma, exponent) + type) {
                check.exactExpr = exactWrittenNumberExpr(column, comma);
                check.pastExactExpr = pastExactDecimalsExpr(column, comma);
                if (decimals > kMostNarrowDecimals) check.exactType = kExactDecimalType;
                break;
            }
        }
    }
    return check;
}

}  // namespace

std::optional<std::string> readCsvLossStageSql(const std::string& statement, const std::string& stageTable) {
    const std::string head = "CREATE OR REPLACE TEMP TABLE " + stageTable + " AS\nSELECT ";
    if (!gentext::startsWith(gentext::trim(statement), head)) return std::nullopt;
    const std::string text = gentext::trim(statement);
    const std::vector<std::size_t> from = topLevelMarks(text, " FROM main.");
    if (from.empty()) return std::nullopt;
    std::size_t at = from.front() + std::string(" FROM main.").size();
    return readQuotedName(text, at);
}

std::optional<CsvStagedReadSides> readCsvStagedReadSides(const std::string& statement) {
    const std::string text = gentext::trim(statement);
    const std::string head = "CREATE OR REPLACE TABLE main.";
    if (!gentext::startsWith(text, head)) return std::nullopt;
    std::size_t at = head.size();
    const auto table = readQuotedName(text, at);
    if (!table) return std::nullopt;
    CsvStagedReadSides out;
    out.tableName = *table;
    out.table = "main." + sqlQuoteIdentifier(*table);
    // The outer select: "  CASE WHEN <typed> IS NULL THEN CASE WHEN trim(<text>) <> '' ... END AS <side>", or
    // as imports logged before wrote it, "  CASE WHEN <text> IS NOT NULL AND trim(<text>) <> '' AND
    // [(]<typed> IS NULL ... END AS <side>".
    for (const std::string& line : gentext::split(text, '\n')) {
        const std::string when = "  CASE WHEN ";
        if (!gentext::startsWith(line, when)) continue;
        const std::size_t end = line.rfind(" END AS ");
        if (end == std::string::npos) continue;
        std::size_t typedAt = when.size();
        const auto first = readQuotedName(line, typedAt);
        const std::string emptied = " IS NULL THEN CASE WHEN trim(";
        if (!first || line.compare(typedAt, emptied.size(), emptied) != 0) {
            const std::string lost = "<> '' AND ";
            const std::size_t cut = line.find(lost);
            if (cut == std::string::npos) continue;
            typedAt = cut + lost.size();
            if (typedAt < line.size() && line[typedAt] == '(') ++typedAt;
        } else {
            typedAt = when.size();
        }
        std::size_t sideAt = end + std::string(" END AS ").size();
        const auto typed = readQuotedName(line, typedAt);
        const auto side = readQuotedName(line, sideAt);
        if (!typed || !side || !gentext::startsWith(*side, "fh_lost_")) continue;
        out.sides.push_back({*typed, sqlQuoteIdentifier(*typed), sqlQuoteIdentifier(*side)});
    }
    if (out.sides.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> csvFinishingStatementTable(const std::string& statement) {
    if (!isCsvImportFinishingStatement(statement)) return std::nullopt;
    const std::string mark = "main.\"";
    std::size_t at = statement.find(mark);
    if (at == std::string::npos) return std::nullopt;
    at += mark.size() - 1;
    const auto name = readQuotedName(statement, at);
    if (!name) return std::nullopt;
    return "main." + sqlQuoteIdentifier(*name);
}

bool isCsvImportFinishingStatement(const std::string& statement) {
    std::string text = gentext::trim(statement);
    while (!text.empty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back())))) text.pop_back();
    const std::string stage = "CREATE OR REPLACE TEMP TABLE ";
    if (gentext::startsWith(text, stage)) {
        const std::string rest = text.substr(stage.size());
        return gentext::startsWith(rest, std::string(kCsvWizardStageTable) + " AS\n") ||
               gentext::startsWith(rest, "temp.\"fh_csv_stage_");
    }
    const std::string alter = "ALTER TABLE main.";
    if (!gentext::startsWith(text, alter)) return false;
    std::size_t at = alter.size();
    if (!readQuotedName(text, at)) return false;
    const std::string drop = " DROP COLUMN \"fh_lost_";
    return text.compare(at, drop.size(), drop) == 0 && text.find(';') == std::string::npos;
}

std::optional<CsvStagedCreate> readCsvStagedCreateSql(const std::string& statement, const std::string& stageTable) {
    std::string text = gentext::trim(statement);
    while (!text.empty() && (text.back() == ';' || std::isspace(static_cast<unsigned char>(text.back())))) text.pop_back();
    const std::string head = "CREATE OR REPLACE TABLE main.";
    const std::string tail = "\nFROM " + stageTable + " ORDER BY rowid";
    if (!gentext::startsWith(text, head) || text.size() < head.size() + tail.size() ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        return std::nullopt;
    }
    std::size_t at = head.size();
    CsvStagedCreate out;
    const auto table = readQuotedName(text, at);
    const std::string select = " AS\nSELECT\n";
    if (!table || text.compare(at, select.size(), select) != 0) return std::nullopt;
    out.table = *table;
    at += select.size();
    const std::string list = text.substr(at, text.size() - tail.size() - at);
    for (const std::string& item : selectItems(list)) {
        // "  <typed value> AS <column>": the column is the item's last quoted name.
        const std::vector<std::size_t> marks = topLevelMarks(item, " AS \"");
        if (!gentext::startsWith(item, "  ") || marks.empty()) return std::nullopt;
        const std::size_t as = marks.back();
        std::size_t end = as + 4;
        const auto name = readQuotedName(item, end);
        if (!name || end != item.size()) return std::nullopt;
        const std::string column = sqlQuoteIdentifier(*name);
        if (auto check = checkedColumnOf(*name, column, item.substr(2, as - 2))) out.checked.push_back(std::move(*check));
    }
    return out;
}

std::vector<std::string> uniqueCsvColumnNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        out.push_back(names[i].empty() ? "Column " + std::to_string(i + 1) : names[i]);
    }
    std::set<std::string> taken;
    for (const std::string& name : out) taken.insert(gentext::toLower(name));
    std::set<std::string> used;
    for (std::string& name : out) {
        const std::string key = gentext::toLower(name);
        if (used.insert(key).second) continue;
        for (int n = 2;; ++n) {
            const std::string candidate = name + "_" + std::to_string(n);
            const std::string candidateKey = gentext::toLower(candidate);
            if (taken.count(candidateKey)) continue;
            taken.insert(candidateKey);
            used.insert(candidateKey);
            name = candidate;
            break;
        }
    }
    return out;
}

std::string normalizeCsvDelimiterForSql(const std::string& delimiter) {
    return delimiter == kStoredTab ? std::string("\t") : delimiter;
}

std::string csvTypeKeyFromAclType(const std::string& type) {
    if (type == "Numeric") return "numeric";
    if (type == "Date") return "date";
    if (type == "Datetime" || type == "DateTime") return "datetime";
    if (type == "Ignore") return "ignore";
    return "string";
}

bool isValidCsvDelimiter(const std::string& delimiter) {
    if (delimiter.empty() || delimiter.size() > 8) return false;
    return delimiter.find_first_of("\r\n") == std::string::npos;
}

std::vector<std::string> parseDelimitedCsvLine(const std::string& line, const std::string& delimiter, char q) {
    if (delimiter.empty()) return {line};
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (quoted) {
            if (c == q && i + 1 < line.size() && line[i + 1] == q) {
                field += q;
                i += 2;
            } else {
                if (c == q) quoted = false;
                else field += c;
                ++i;
            }
        } else if (q && c == q) {
            quoted = true;
            ++i;
        } else if (line.compare(i, delimiter.size(), delimiter) == 0) {
            fields.push_back(std::move(field));
            field.clear();
            i += delimiter.size();
        } else {
            field += c;
            ++i;
        }
    }
    fields.push_back(std::move(field));
    return fields;
}

std::string encodeCsvDelimiterForStorage(const std::string& delimiter) {
    return delimiter == "\t" ? std::string(kStoredTab) : delimiter;
}

std::string decodeCsvDelimiterFromStorage(const std::string& text) {
    return text == kStoredTab ? std::string("\t") : text;
}

std::string encodeCsvImportTaskInputData(const std::string& path, const std::string& delimiter, int ignoreRows,
                                         bool header, const CsvTextShape& shape) {
    std::string out = "CSV|" + path + "|" + encodeCsvDelimiterForStorage(delimiter);
    if (ignoreRows > 0) out += kIgnoreRowsMarker + std::to_string(ignoreRows);
    if (!header) out += kNoHeaderMarker;
    if (shape.encoding) out += std::string(kEncodingMarker) + textEncodingName(*shape.encoding);
    if (shape.quote != '"') out += std::string(kQuoteMarker) + csvQuoteForStorage(shape.quote);
    return out;
}

namespace {

// The value of a "|<key>=<value>" suffix that ends `tail`, which loses it; none without one.
std::optional<std::string> takeCsvSettingSuffix(std::string& tail, std::string_view marker) {
    const std::size_t at = tail.rfind(marker);
    if (at == std::string::npos) return std::nullopt;
    std::string value = tail.substr(at + marker.size());
    if (value.find('|') != std::string::npos) return std::nullopt;
    tail.resize(at);
    return value;
}

}  // namespace

std::optional<CsvImportTaskSettings> decodeCsvImportTaskInputData(const std::string& text) {
    if (!gentext::startsWith(text, "CSV|")) return std::nullopt;
    const std::string rest = text.substr(4);
    const std::size_t bar = rest.find('|');
    if (bar == std::string::npos) {
        const std::string path = gentext::trim(rest);
        if (path.empty()) return std::nullopt;
        return CsvImportTaskSettings{path, ",", 0, true};
    }
    const std::string path = rest.substr(0, bar);
    if (gentext::isBlank(path)) return std::nullopt;
    std::string tail = rest.substr(bar + 1);
    // Written last, so read first; a value this system never writes leaves the text as it is.
    CsvTextShape shape;
    std::string kept = tail;
    if (const auto quote = takeCsvSettingSuffix(kept, kQuoteMarker)) {
        if (const auto known = csvQuoteFromStorage(*quote)) {
            shape.quote = *known;
            tail = kept;
        }
    }
    kept = tail;
    if (const auto encoding = takeCsvSettingSuffix(kept, kEncodingMarker)) {
        if (const auto known = textEncodingFromName(*encoding)) {
            shape.encoding = *known;
            tail = kept;
        }
    }
    bool header = true;
    if (tail.size() >= kNoHeaderMarker.size() &&
        tail.compare(tail.size() - kNoHeaderMarker.size(), kNoHeaderMarker.size(), kNoHeaderMarker) == 0) {
        header = false;
        tail.resize(tail.size() - kNoHeaderMarker.size());
    }
    int ignoreRows = 0;
    const std::size_t marker = tail.rfind(kIgnoreRowsMarker);
    if (marker != std::string::npos) {
        const std::string count = tail.substr(marker + std::string(kIgnoreRowsMarker).size());
        if (isDigits(count) && count.size() <= 9) {
            ignoreRows = std::stoi(count);
            tail = tail.substr(0, marker);
        }
    }
    std::string delimiter = decodeCsvDelimiterFromStorage(tail);
    if (delimiter.empty()) delimiter = ",";
    return CsvImportTaskSettings{path, delimiter, ignoreRows, header, shape};
}

}  // namespace fernhollow
