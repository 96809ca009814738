#include "core/print_report/print_report_import.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "core/duckdb/console_print.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/sql_logger.h"
#include "core/duckdb/table_metadata_registry.h"
#include "core/importers/excel/xlsx_sheet_profile.h"
#include "core/importers/import_table_writer.h"
#include "core/print_report/print_report_definition.h"
#include "core/print_report/print_report_source.h"
#include "core/print_report/report_shared_heading_note.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/sql_utils/duckdb_date_formats.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// A field's type as the appender-based table writer types its cells.
std::string columnTypeKey(const std::string& fieldType) {
    static constexpr std::array<std::pair<const char*, const char*>, 4> keys = {
        {{"Number", "numeric"}, {"Date", "date"}, {"DateTime", "datetime"}, {"Boolean", "boolean"}}};
    for (const auto& [type, key] : keys) {
        if (fieldType == type) return key;
    }
    return "string";
}

std::string twoDigits(const std::string& number) { return number.size() == 1 ? "0" + number : number; }

// Report date layouts the shared date readers lack, as ISO text: day-first with dots
// (05.03.2024) and month-first with a short year (3/5/24 is 2024, a three-digit year reads as
// nothing). Other values pass unchanged.
std::string reportDateAsIso(const std::string& value) {
    static const ConfigRegex dotted("^\\s*(\\d{2})\\.(\\d{2})\\.(\\d{4})\\s*$");
    static const ConfigRegex shortYear("^\\s*(\\d{1,2})[/-](\\d{1,2})[/-](\\d{2,3})\\s*$");
    if (const auto match = dotted.search(value)) {
        return *match->group(3) + "-" + *match->group(2) + "-" + *match->group(1);
    }
    if (const auto match = shortYear.search(value)) {
        const std::string& year = *match->group(3);
        if (year.size() == 3) return {};
        return "20" + year + "-" + twoDigits(*match->group(1)) + "-" + twoDigits(*match->group(2));
    }
    return value;
}

// A Date field with a format: the format, then the serial day number, then the general reading.
// The result is a text the table writer reads without a format.
std::string reportFormattedDateAsIso(const std::string& value, TextDateFormat format) {
    const std::string text = config_text::trim(value);
    if (auto iso = parseTextToIsoDate(text, format)) return *iso;
    if (auto iso = parseTextToIsoDate(text, TextDateFormat::excelSerial)) return *iso;
    return reportDateAsIso(value);
}

// A DateTime field: its format (ISO with milliseconds when it names none), the common layouts
// in order, then ISO text with its first blank read as "T". Nothing read gives a blank (NULL).
std::string reportDateTimeAsIso(const std::string& value, const std::optional<std::string>& formatId) {
    const std::string text = config_text::trim(value);
    if (text.empty()) return {};
    const TextDateTimeFormat first = TextDateTimeFormat::fromStorageId(formatId).value_or(TextDateTimeFormat::isoDateTimeMs);
    if (auto iso = parseTextToIsoDateTime(text, first)) return *iso;
    static constexpr std::array<TextDateTimeFormat::Value, 6> fallbacks = {
        TextDateTimeFormat::isoDateTimeMs, TextDateTimeFormat::isoDateTime,     TextDateTimeFormat::isoDateTimeTMs,
        TextDateTimeFormat::isoDateTimeT,  TextDateTimeFormat::usMdyDateTimeMs, TextDateTimeFormat::usMdyDateTime};
    for (TextDateTimeFormat format : fallbacks) {
        if (format == first) continue;
        if (auto iso = parseTextToIsoDateTime(text, format)) return *iso;
    }
    std::string withT = text;
    if (const auto blank = withT.find(' '); blank != std::string::npos) withT[blank] = 'T';
    if (readIso8601(withT)) return withT;
    return {};
}

// A number written with a decimal comma ("1.499,21", "$ 10.000,00") as the writer reads numbers:
// the points that group the thousands dropped, the comma a point.
std::string reportDecimalCommaNumber(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '.') continue;
        out += c == ',' ? '.' : c;
    }
    return out;
}

}  // namespace

std::vector<PrintReportDataFieldDef> parsePrintReportDataFieldDefs(const std::string& definition) {
    std::vector<PrintReportDataFieldDef> fields;
    try {
        const nlohmann::ordered_json doc = nlohmann::ordered_json::parse(definition);
        const auto records = doc.find("recordTypes");
        if (records == doc.end()) return fields;
        for (const auto& record : *records) {
            const std::string name = record.value("name", "");
            if (!isPrintReportRecordTypeName(name)) continue;
            const auto list = record.find("fields");
            if (list == record.end()) continue;
            for (const auto& field : *list) {
                const std::string fieldName = field.value("name", "");
                if (fieldName.empty()) continue;
                const std::string type = printReportFieldTypeFromDataType(field.value("dataType", "string"));
                std::optional<int> decimals;
                if (type == "Number") {
                    const auto stored = field.find("decimals");
                    decimals = clampPrintReportDecimals(stored == field.end() || stored->is_null()
                                                            ? std::nullopt
                                                            : std::optional<int>(static_cast<int>(stored->get<double>())));
                }
                fields.push_back({decimals, type, fieldName});
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    return fields;
}

std::string sqlTypeForFieldType(const std::string& fieldType, std::optional<int> decimals) {
    return importColumnDuckDbType(columnTypeKey(fieldType), clampPrintReportDecimals(decimals));
}

namespace {

// The report's detail rows as the table writer takes them, with the columns that type them.
struct PrintReportImportRows {
    std::vector<ImportColumn> columns;
    std::vector<PrintReportRow> rows;
    std::string sharedHeadingNote;  // heading fields that overwrite each other (a run says so)
};

// The rows the controller extracts (or those a caller extracted already), typed as the table
// writer takes them.
PrintReportImportRows importRowsOf(const ReportReaderController& controller,
                                   std::optional<std::vector<PrintReportRow>> extracted = std::nullopt) {
    // A repeated name is one column: the row holds the later field's value at the first's place.
    PrintReportImportRows read;
    std::vector<ImportColumn>& columns = read.columns;
    std::vector<bool> decimalComma;  // per column
    for (const PrintReportFieldDefinition& field : controller.fields()) {
        ImportColumn column{field.name, columnTypeKey(field.fieldType), field.dateFormatId.value_or(""),
                            field.dateTimeFormatId.value_or(""), clampPrintReportDecimals(field.decimals)};
        const auto same = std::find_if(columns.begin(), columns.end(),
                                       [&](const ImportColumn& existing) { return existing.name == field.name; });
        if (same != columns.end()) {
            decimalComma[static_cast<std::size_t>(same - columns.begin())] = field.decimalComma;
            *same = std::move(column);
        } else {
            columns.push_back(std::move(column));
            decimalComma.push_back(field.decimalComma);
        }
    }
    read.rows = extracted ? std::move(*extracted) : controller.extractedTableRows();
    // Dates and date-times go to the writer as text it reads without a format, so that a value
    // the field's format does not read still gets the fallback readings.
    for (std::size_t c = 0; c < columns.size(); ++c) {
        ImportColumn& column = columns[c];
        if (column.typeKey == "numeric" && decimalComma[c]) {
            for (PrintReportRow& row : read.rows) row[c].second = reportDecimalCommaNumber(row[c].second);
        } else if (column.typeKey == "date") {
            const auto format = TextDateFormat::fromStorageId(column.dateFormatId);
            for (PrintReportRow& row : read.rows)
                row[c].second = format ? reportFormattedDateAsIso(row[c].second, *format) : reportDateAsIso(row[c].second);
            column.dateFormatId.clear();
        } else if (column.typeKey == "datetime" && !column.dateTimeFormatId.empty()) {
            for (PrintReportRow& row : read.rows) row[c].second = reportDateTimeAsIso(row[c].second, column.dateTimeFormatId);
            column.dateTimeFormatId.clear();
        }
    }
    return read;
}

// Whether a Number field keeps this cell as a number whose text had a leading zero or a
// trailing point the number drops ("0108" is 108).
bool reportNumberIsReshaped(const ImportColumn& column, std::string_view cell, ImportCellFate fate) {
    return column.typeKey == "numeric" && fate != ImportCellFate::lost && numberTextIsReshaped(config_text::trim(cell));
}

// What an import of the rows loses or changes, counted cell by cell as the table writer types
// them, with the numbers that lose a leading zero or a trailing point.
ConversionCheck printReportRowsCheck(const PrintReportImportRows& read, bool countFates) {
    ImportConversionTally tally(read.columns);
    int64_t number = 0;
    for (const PrintReportRow& row : read.rows) {
        ++number;
        for (std::size_t c = 0; c < read.columns.size(); ++c) {
            const std::string& cell = row[c].second;
            if (config_text::isBlank(cell)) continue;
            const ImportCellFate fate = importCellFate(read.columns[c], cell);
            if (countFates) tally.count(c, number, cell, fate);
            if (reportNumberIsReshaped(read.columns[c], cell, fate)) tally.countReshaped(c, number, cell);
        }
    }
    return tally.check();
}

// The writer's check with the numbers that lost a leading zero or a trailing point added, each
// column in the table's order.
ConversionCheck withReshapedNumbers(ConversionCheck check, const PrintReportImportRows& read) {
    for (ColumnConversionLoss& reshaped : printReportRowsCheck(read, false).columns) {
        const auto same = std::find_if(check.columns.begin(), check.columns.end(),
                                       [&](const ColumnConversionLoss& c) { return c.column == reshaped.column; });
        if (same == check.columns.end()) {
            check.columns.push_back(std::move(reshaped));
            continue;
        }
        same->reshaped = reshaped.reshaped;
        for (const ConversionLossExample& example : reshaped.examples) {
            if (same->examples.size() < static_cast<std::size_t>(kConversionCheckExamples)) same->examples.push_back(example);
        }
        std::sort(same->examples.begin(), same->examples.end(),
                  [](const ConversionLossExample& a, const ConversionLossExample& b) { return a.row < b.row; });
    }
    const auto place = [&read](const ColumnConversionLoss& loss) {
        return std::find_if(read.columns.begin(), read.columns.end(),
                            [&](const ImportColumn& column) { return column.name == loss.column; }) -
               read.columns.begin();
    };
    std::stable_sort(check.columns.begin(), check.columns.end(),
                     [&](const ColumnConversionLoss& a, const ColumnConversionLoss& b) { return place(a) < place(b); });
    return check;
}

PrintReportImportRows readPrintReportImportRows(const std::string& definition, const std::string& tableName) {
    ReportReaderController controller;
    PrintReportLoadOptions options;
    options.tableName = tableName;
    loadPrintReportFromJson(
        controller, definition, [](const std::string& path) { return readPrintReportSourceFile(path); }, options);
    if (controller.fields().empty()) throw FernhollowException("Print report JSON defines no fields");
    PrintReportImportRows read = importRowsOf(controller);
    read.sharedHeadingNote = sharedHeadingFieldsNote(controller);
    return read;
}

}  // namespace

PrintReportImportedRows printReportRowsAsImported(const ReportReaderController& controller,
                                                  std::vector<PrintReportRow> extracted) {
    const PrintReportImportRows read = importRowsOf(controller, std::move(extracted));
    PrintReportImportedRows imported;
    for (const ImportColumn& column : read.columns) imported.names.push_back(column.name);
    imported.rows.reserve(read.rows.size());
    for (const PrintReportRow& row : read.rows) {
        std::vector<PrintReportImportedCell>& cells = imported.rows.emplace_back();
        for (std::size_t c = 0; c < read.columns.size(); ++c) {
            const std::string_view value = c < row.size() ? std::string_view(row[c].second) : std::string_view();
            const auto stored = importCellTableText(read.columns[c], value);
            const ImportCellFate fate = config_text::isBlank(value) ? ImportCellFate::kept : importCellFate(read.columns[c], value);
            cells.push_back({stored.value_or(""), fate, reportNumberIsReshaped(read.columns[c], value, fate)});
        }
    }
    return imported;
}

ConversionCheck checkPrintReportConversion(const std::string& definition) {
    return printReportRowsCheck(readPrintReportImportRows(definition, {}), true);
}

int64_t importPrintReportToDuckDb(DuckDbManager& manager, const std::string& definition, const std::string& tableName,
                                  const std::string& source, const std::optional<std::string>& originFlowId,
                                  const std::optional<std::string>& originScriptId, ConversionCheck* conversionCheck) {
    PrintReportImportRows read = readPrintReportImportRows(definition, tableName);
    const std::vector<ImportColumn>& columns = read.columns;
    const std::vector<PrintReportRow>& rows = read.rows;
    int64_t count = 0;
    ConversionCheck check;
    {
        ImportTableWriter writer(manager, tableName, columns);
        std::vector<std::string_view> cells(columns.size());
        for (const PrintReportRow& row : rows) {
            for (std::size_t c = 0; c < columns.size(); ++c) cells[c] = row[c].second;
            writer.appendRow(cells);
        }
        count = writer.commit();
        check = withReshapedNumbers(writer.conversionCheck(), read);
    }
    // A definition saved before heading fields kept their own tests reads as it did, and says
    // where its fields overwrite each other.
    if (!read.sharedHeadingNote.empty())
        check.sourceNote += (check.sourceNote.empty() ? "" : " ") + read.sharedHeadingNote;
    recordPrintReportImportMetadata(manager, source, definition, tableName, originFlowId, originScriptId);
    // A value that did not convert is never lost in silence.
    if (!check.empty() && manager.logger())
        manager.logger()->logImportConversionLoss(tableName, "print report", source, conversionCheckSummary(check));
    if (conversionCheck) *conversionCheck = std::move(check);
    return count;
}

void recordPrintReportImportMetadata(DuckDbManager& manager, const std::string& source, const std::string& definition,
                                     const std::string& tableName, const std::optional<std::string>& originFlowId,
                                     const std::optional<std::string>& originScriptId) {
    try {
        const std::string command = buildImportPrintReportSqlCommand(printReportJsonForSqlCommand(definition), tableName);
        const bool fromFlow = source == "Visual Flow" || source == "Flow";
        TableMetadataRegistry::recordCreation(source, command, manager, tableName,
                                              fromFlow ? originFlowId : std::nullopt,
                                              source == "SQL Script" ? originScriptId : std::nullopt);
    } catch (const std::exception& error) {
        consolePrint(std::string("Warning: Failed to record print report import table metadata: ") + error.what());
    }
}

}  // namespace fernhollow
