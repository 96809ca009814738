/*
 * Converts the saved settings of an Excel import to and from JSON, cuts raw sheet rows into
 * headers and data, and works out where saved columns stand in the sheet as it is now. The row
 * helpers build on one another: leading rows are skipped first, and only then is the first
 * remaining row taken as the header, so the column count and the data rows agree on where the
 * table starts. Matching columns compares saved header texts or names with the current header and
 * yields either places or a message about what changed.
 */
#include "core/importers/excel_import_config.h"

#include <algorithm>

#include "core/importers/import_column_names.h"
#include "core/importers/import_config_json.h"
#include "core/sql_generators/csv_source_shape.h"
#include "core/sql_utils/generator_text.h"
#include "core/utils/config_text.h"
#include "core/utils/json_reading.h"

namespace fernhollow {

using namespace import_config_json;

ExcelImportConfig ExcelImportConfig::make(std::vector<std::string> columnNames, std::vector<std::string> columnTypes,
                                          std::string filePath, int ignoreFirstRows, std::string sheetName,
                                          std::string tableName, bool useFirstRowAsHeader) {
    ExcelImportConfig config;
    config.columnDateFormats.assign(columnNames.size(), "");
    config.columnDateTimeFormats.assign(columnNames.size(), "");
    // Sizes and decimals are taken from the lists before they are moved from below; after the
    // moves they could no longer be relied on.
    config.columnDecimals = defaultColumnDecimals(columnNames, columnTypes);
    config.columnNames = std::move(columnNames);
    config.columnTypes = std::move(columnTypes);
    config.filePath = std::move(filePath);
    config.ignoreFirstRows = ignoreFirstRows;
    config.sheetName = std::move(sheetName);
    config.tableName = std::move(tableName);
    config.useFirstRowAsHeader = useFirstRowAsHeader;
    return config;
}

nlohmann::ordered_json ExcelImportConfig::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["version"] = version;
    json["filePath"] = filePath;
    json["sheetName"] = sheetName;
    json["tableName"] = tableName;
    json["useFirstRowAsHeader"] = useFirstRowAsHeader;
    json["ignoreFirstRows"] = ignoreFirstRows;
    json["columnNames"] = columnNames;
    json["columnTypes"] = columnTypes;
    json["columnDateFormats"] = columnDateFormats;
    json["columnDateTimeFormats"] = columnDateTimeFormats;
    json["columnDecimals"] = columnDecimals;
    writeColumnSourceNames(json, columnSourceNames);
    // Left out when empty, and fromJson reads a missing key as an empty list, so a configuration
    // without header texts survives a round trip unchanged.
    if (!columnHeaders.empty()) json["columnHeaders"] = columnHeaders;
    return json;
}

std::string ExcelImportConfig::toJsonString() const { return toJson().dump(); }

nlohmann::ordered_json ExcelImportConfig::toCommandLogJson() const {
    nlohmann::ordered_json json = toJson();
    // fromJson takes a missing table name as "", so this form can be read back and given a table
    // through copyWith.
    json.erase("tableName");
    return json;
}

std::string ExcelImportConfig::toCommandLogJsonString() const { return toCommandLogJson().dump(); }

ExcelImportConfig ExcelImportConfig::fromJson(const nlohmann::ordered_json& object) {
    using namespace json_reading;
    if (!object.is_object()) throw JsonTypeError("The Excel import configuration is not a JSON object");
    ExcelImportConfig config;
    readColumnLists(config, object);
    config.columnSourceNames = readColumnSourceNames(object);
    config.columnHeaders = optionalStringList(object, "columnHeaders").value_or(std::vector<std::string>{});
    // The path and the sheet name have no default here, unlike the scalar settings below, which
    // fall back when their key is absent.
    config.filePath = requireString(object, "filePath");
    config.sheetName = requireString(object, "sheetName");
    config.tableName = optionalString(object, "tableName").value_or("");
    config.useFirstRowAsHeader = optionalBool(object, "useFirstRowAsHeader").value_or(false);
    config.ignoreFirstRows = truncatedInt(object, "ignoreFirstRows").value_or(0);
    config.version = truncatedInt(object, "version").value_or(1);
    return config;
}

ExcelImportConfig ExcelImportConfig::fromJsonString(const std::string& text) {
    return fromJson(parseConfigObject(text, "Excel"));
}

ExcelImportConfig ExcelImportConfig::copyWith(const std::string& newTableName) const {
    ExcelImportConfig copy = *this;
    copy.tableName = newTableName;
    return copy;
}

RawSheetRows rowsAfterSkip(const RawSheetRows& rows, int n) {
    if (rows.empty()) return rows;
    const std::size_t skip = n < 0 ? 0 : static_cast<std::size_t>(n);  // a negative count skips nothing
    // Skipping as many rows as there are, or more, leaves none; this also keeps the iterator below
    // within range.
    if (skip >= rows.size()) return {};
    return RawSheetRows(rows.begin() + static_cast<std::ptrdiff_t>(skip), rows.end());
}

std::vector<std::string> previewColumnHeadersForRaw(const RawSheetRows& rows, bool useFirstRowAsHeader) {
    if (rows.empty()) return {};
    std::size_t width = 0;
    // The widest row sets the count, not the header row: a header of just "Id" above a row of
    // three cells gives "Id", "Column 2" and "Column 3".
    for (const auto& row : rows) width = std::max(width, row.size());
    std::vector<std::string> headers;
    for (std::size_t i = 0; i < width; ++i) {
        std::string header;
        if (useFirstRowAsHeader && i < rows.front().size()) header = gentext::trim(rows.front()[i]);
        headers.push_back(header.empty() ? "Column " + std::to_string(i + 1) : header);
    }
    return headers;
}

RawSheetRows previewDataRowsForRaw(const RawSheetRows& rows, bool useFirstRowAsHeader) {
    if (rows.empty() || !useFirstRowAsHeader) return rows;
    return RawSheetRows(rows.begin() + 1, rows.end());
}

std::vector<std::string> sheetColumnNames(const std::vector<std::string>& columnNames,
                                          const std::vector<std::string>& columnSourceNames) {
    std::vector<std::string> names = columnNames;
    // The source list may be shorter than the names or empty; columns beyond its end keep their
    // own name.
    for (std::size_t i = 0; i < names.size() && i < columnSourceNames.size(); ++i) {
        if (!columnSourceNames[i].empty()) names[i] = columnSourceNames[i];
    }
    return names;
}

std::vector<std::string> sheetHeaderTexts(const RawSheetRows& rows, std::size_t width) {
    std::vector<std::string> texts(width);
    for (std::size_t i = 0; !rows.empty() && i < width && i < rows.front().size(); ++i) texts[i] = trimmedHeaderName(rows.front()[i]);
    return texts;
}

SheetColumnPlaces sheetColumnPlaces(const std::string& source, const std::vector<std::string>& savedNames,
                                    bool headerStored, bool useFirstRowAsHeader, std::vector<std::string> headerCells,
                                    long long sheetWidth, const std::string& tableName,
                                    const std::vector<std::string>& savedHeaders,
                                    const std::vector<std::string>& readPast) {
    SheetColumnPlaces out;
    // Each column starts in its own position. When `change` is set, the places are still these
    // initial ones and not a match, so a caller has to look at `change` first.
    for (std::size_t i = 0; i < savedNames.size(); ++i) out.places.push_back(i);
    const long long saved = static_cast<long long>(savedNames.size());
    // Header texts are used only when there is exactly one for each saved column; otherwise
    // matching goes by name.
    const bool byHeaderText = useFirstRowAsHeader && savedHeaders.size() == savedNames.size();
    // Saved columns past the last one with a header or a value: blank then, and still blank.
    if (sheetWidth < saved) {
        const std::vector<std::string> names = sanitizeImportColumnNames(savedNames);
        bool blank = true;
        // With 5 saved columns and a sheet width of 3, columns 4 and 5 are tested: their saved
        // headers must be "", or their names "Column_4" and "Column_5". If both pass, the width is
        // raised to 5; if one fails it stays 3 and the comparison below sees the difference.
        for (long long i = std::max(sheetWidth, 0LL); blank && i < saved; ++i) {
            blank = byHeaderText ? savedHeaders[static_cast<std::size_t>(i)].empty()
                                 : names[static_cast<std::size_t>(i)] == "Column_" + std::to_string(i + 1);
        }
        if (blank) sheetWidth = saved;
    }
    std::string details;
    if (useFirstRowAsHeader && sheetWidth > 0) {
        // Pads the header with blank cells, or cuts it, to one cell for each sheet column.
        headerCells.resize(static_cast<std::size_t>(sheetWidth));
        std::vector<std::string> now, names;
        if (byHeaderText) {
            now = sheetHeaderTexts({headerCells}, headerCells.size());
            names = savedHeaders;
        } else {
            now = sanitizeImportColumnNames(previewColumnHeadersForRaw({headerCells}, true));
            names = sanitizeImportColumnNames(savedNames);
        }
        const bool seenStored = byHeaderText || headerStored;
        SourceColumnCheck check = checkSourceColumns(names, seenStored ? std::optional(names) : std::nullopt, now, {}, 0, readPast);
        // Applies only when the configuration stored no header and the column counts are equal. If
        // the saved names are A, X, C and the sheet has A, B, C, the places 0 and 2 are taken and
        // X gets the free column 1.
        if (!seenStored && !check.changes.empty() && names.size() == now.size()) {
            // Names the sheet does not show are the columns it has in their places.
            std::vector<bool> taken(now.size(), false);
            for (const std::ptrdiff_t at : check.places) {
                if (at >= 0) taken[static_cast<std::size_t>(at)] = true;
            }
            // Moves only forward, so unplaced columns fill the free ones from left to right. The
            // equal counts tested above leave a free column for each of them, which keeps this
            // index inside `taken`.
            std::size_t next = 0;
            for (std::ptrdiff_t& at : check.places) {
                if (at >= 0) continue;
                while (taken[next]) ++next;
                at = static_cast<std::ptrdiff_t>(next);
                taken[next] = true;
            }
            // Emptied so that the test below accepts the filled-in places instead of reporting a
            // change.
            check.changes.clear();
        }
        if (check.changes.empty()) {
            // A negative place would turn into a huge index here, so an empty list of changes is
            // relied on to mean that each column was placed.
            for (std::size_t i = 0; i < check.places.size(); ++i) out.places[i] = static_cast<std::size_t>(check.places[i]);
            out.added = check.added;
        } else {
            details = config_text::join(check.changes, "; ");
        }
    } else if (sheetWidth != saved) {
        // Without a header only the number of columns can be compared. A sheet of width 0 also
        // ends here, even when a header is expected.
        details = "it has " + std::to_string(sheetWidth) + " columns where the task was saved with " +
                  std::to_string(savedNames.size());
    }
    if (!details.empty()) out.change = importColumnsChangedMessage(source, details, tableName);
    return out;
}

long long valuedColumnCount(const RawSheetRows& rows) {
    long long width = 0;
    for (const auto& row : rows) {
        // Scans each row from its right end and only down to the width found so far, since cells
        // further left cannot raise it. The rows {"a", "", ""} and {"", "b", ""} give 1 and then
        // 2. Cells are not trimmed, so one holding only spaces counts.
        for (std::size_t i = row.size(); i > static_cast<std::size_t>(width); --i) {
            if (!row[i - 1].empty()) {
                width = static_cast<long long>(i);
                break;
            }
        }
    }
    return width;
}

int excelColumnCountForOptions(const RawSheetRows& rows, int ignoreFirstRows, bool useFirstRowAsHeader) {
    // Counts over the header and the data rows together, so a data row longer than the header
    // widens the result.
    return static_cast<int>(previewColumnHeadersForRaw(rowsAfterSkip(rows, ignoreFirstRows), useFirstRowAsHeader).size());
}

RawSheetRows excelDataRowsForImport(const RawSheetRows& rows, int ignoreFirstRows, bool useFirstRowAsHeader,
                                    int columnCount) {
    RawSheetRows out = previewDataRowsForRaw(rowsAfterSkip(rows, ignoreFirstRows), useFirstRowAsHeader);
    // Gives every row the same length: short rows gain empty cells and long ones lose those past
    // columnCount. A negative count is treated as 0, which empties the rows but keeps their
    // number.
    for (auto& row : out) row.resize(static_cast<std::size_t>(std::max(columnCount, 0)));
    return out;
}

}  // namespace fernhollow
