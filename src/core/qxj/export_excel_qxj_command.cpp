/*
 * Converts Excel export options to an EXPORT TO EXCEL text block and back. The builder writes the
 * settings in a fixed order, while the parser goes line by line and sends each KEY = value line
 * through a table of handlers, so the order of keys does not matter to it. Both sides must agree
 * on key names and value forms: a new option needs a line in the builder and a handler in the
 * table. A key absent from the text leaves the default of ExportExcelOptions in place, and an
 * unknown key is skipped.
 */
#include "core/qxj/export_excel_qxj_command.h"

#include <cctype>
#include <functional>
#include <map>
#include <sstream>

#include "core/qxj/qxj_command_grammar.h"
#include "core/qxj/qxj_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::toUpper;
using config_text::trim;

const char* flag(bool value) { return value ? "TRUE" : "FALSE"; }

// Case does not matter. Text outside these four words, such as an empty value or a misspelling,
// reads as false and raises no error.
bool parseFlag(const std::string& value) {
    const std::string v = toUpper(value);
    return v == "TRUE" || v == "1" || v == "YES" || v == "ON";
}

// Removes the outer single quotes and halves doubled ones inside: 'Year''s End' becomes Year's
// End. Text without a quote at both ends comes back unchanged.
std::string parseQuotedOrBare(const std::string& value) {
    // The size test stops a lone quote, which is front and back at once, from counting as a quoted
    // value; size() - 2 would wrap around for it.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        std::string out;
        const std::string inner = value.substr(1, value.size() - 2);
        for (size_t i = 0; i < inner.size(); ++i) {
            out += inner[i];
            // The first quote of a pair has just been copied, so the extra step jumps over the
            // second.
            if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
        }
        return out;
    }
    return value;
}

// What each KEY line does to the options: one row per key.
using KeyHandler = std::function<void(ExportExcelOptions&, const std::string& value)>;

// Built on the first call and shared by later ones. The keys must be upper case, because the
// parser converts a key to upper case before looking it up.
const std::map<std::string, KeyHandler>& keyHandlers() {
    static const std::map<std::string, KeyHandler> handlers = {
        {"FOLDER", [](ExportExcelOptions& o, const std::string& v) { o.outputFolder = parseQuotedOrBare(v); }},
        {"FILE_NAME", [](ExportExcelOptions& o, const std::string& v) { o.fileName = parseQuotedOrBare(v); }},
        {"INCLUDE_DATETIME", [](ExportExcelOptions& o, const std::string& v) { o.includeDateTime = parseFlag(v); }},
        {"WORKSHEET_NAME_FROM_TABLE",
         [](ExportExcelOptions& o, const std::string& v) { o.worksheetNameFromTable = parseFlag(v); }},
        {"FREEZE_TOP_ROW", [](ExportExcelOptions& o, const std::string& v) { o.freezeTopRow = parseFlag(v); }},
        {"AUTO_FILTER_HEADER_ROW",
         [](ExportExcelOptions& o, const std::string& v) { o.autoFilterHeaderRow = parseFlag(v); }},
        {"AUTO_COLUMN_WIDTHS", [](ExportExcelOptions& o, const std::string& v) { o.autoColumnWidths = parseFlag(v); }},
        {"INCLUDE_FIELDS",
         [](ExportExcelOptions& o, const std::string& v) {
             // Clearing first makes a repeated INCLUDE_FIELDS line replace the earlier list
             // instead of adding to it.
             o.selectedFieldNames.clear();
             if (toUpper(v) == "ALL") {
                 o.includeAllFields = true;
                 return;
             }
             o.includeAllFields = false;
             std::stringstream in(v);
             std::string name;
             while (std::getline(in, name, ',')) {
                 if (!trim(name).empty()) o.selectedFieldNames.push_back(trim(name));
             }
         }},
        {"GROUP_BY",
         [](ExportExcelOptions& o, const std::string& v) {
             if (toUpper(v) == "NONE") {
                 o.groupingMode = ExportGroupingMode::none;
                 o.groupField.reset();
             } else {
                 // An empty value also lands here and gives alternatingGroups with an empty field,
                 // the same state the builder writes as an empty GROUP_BY; validate rejects it.
                 o.groupingMode = ExportGroupingMode::alternatingGroups;
                 o.groupField = v;
             }
         }},
    };
    return handlers;
}

}  // namespace

std::string buildExportExcelCommand(const ExportExcelOptions& options) {
    using qxj_grammar::quoteText;
    std::string fields = "ALL";
    if (!options.includeAllFields) {
        fields.clear();
        for (size_t i = 0; i < options.selectedFieldNames.size(); ++i) {
            if (i) fields += ", ";
            fields += options.selectedFieldNames[i];
        }
        // A lone field named ALL would read back as every field; the empty name after a comma
        // is dropped on reading.
        if (toUpper(fields) == "ALL") fields += ",";
    }
    // The mode decides, not the field: a groupField left over under mode none is not written.
    const std::string groupBy = options.groupingMode == ExportGroupingMode::none
                                    ? std::string("NONE")
                                    : trim(options.groupField.value_or(""));
    return "EXPORT TO EXCEL\nFROM " + options.sourceTableName + "\nOUTPUT:\n  FOLDER = " + quoteText(options.outputFolder) +
           "\n  FILE_NAME = " + quoteText(options.fileName) + "\n  INCLUDE_DATETIME = " + flag(options.includeDateTime) +
           "\n  WORKSHEET_NAME_FROM_TABLE = " + flag(options.worksheetNameFromTable) + "\nDATA:\n  INCLUDE_FIELDS = " +
           fields + "\nFORMAT:\n  FREEZE_TOP_ROW = " + flag(options.freezeTopRow) + "\n  AUTO_FILTER_HEADER_ROW = " +
           flag(options.autoFilterHeaderRow) + "\n  AUTO_COLUMN_WIDTHS = " + flag(options.autoColumnWidths) +
           "\n  GROUP_BY = " + groupBy + ";";
}

ExportExcelOptions parseExportExcelCommand(const std::string& text) {
    static const qxj_grammar::QxjRegex start("^EXPORT\\s+TO\\s+EXCEL", false);
    static const qxj_grammar::QxjRegex fromLine("^FROM\\s+(.+)$", false);
    std::string body = trim(text);
    // One ";" ends the statement; a ";" inside a line (a table or field name) is text.
    if (!body.empty() && body.back() == ';') body.pop_back();
    if (!start.search(body)) throw QxjCommandFormatException("Expected command to start with EXPORT TO EXCEL");
    ExportExcelOptions options;
    options.sourceTableName.clear();
    std::stringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty()) continue;
        const std::string head = toUpper(line);
        // Headings are only skipped and set no state, so a key is accepted under any of them.
        if (head == "EXPORT TO EXCEL" || head == "OUTPUT:" || head == "DATA:" || head == "FORMAT:") continue;
        // FROM is tested before the search for "=", so a table name that contains one, as in FROM
        // a=b, is kept whole.
        if (auto from = fromLine.search(line)) {
            options.sourceTableName = trim(*(*from)[1]);
            continue;
        }
        // The line is split at its first "=", so the value may hold more of them: FOLDER = 'a=b'
        // gives a=b.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        const auto handler = keyHandlers().find(toUpper(trim(line.substr(0, equals))));
        if (handler != keyHandlers().end()) handler->second(options, trim(line.substr(equals + 1)));
    }
    // Only the table, folder and file name are required here; the grouping and field list rules of
    // validate are not applied.
    if (options.sourceTableName.empty()) throw QxjCommandFormatException("Missing or empty FROM clause");
    if (options.outputFolder.empty()) throw QxjCommandFormatException("Missing or empty FOLDER");
    if (options.fileName.empty()) throw QxjCommandFormatException("Missing or empty FILE_NAME");
    return options;
}

}  // namespace fernhollow
