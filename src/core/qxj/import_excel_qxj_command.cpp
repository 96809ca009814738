/*
 * Handles two text forms of an Excel import. One carries command-log JSON and goes through the
 * shared config-import helpers under the excel kind. The other is a written IMPORT EXCEL
 * statement, which a pattern splits into table, file, sheet and an optional OPTIONS list;
 * parseOptions turns that list into a map, from which HEADER and IGNORE_ROWS are read and other
 * keys are ignored.
 */
#include "core/qxj/import_excel_qxj_command.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

#include "core/qxj/qxj_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {
namespace {

using config_text::toUpper;
using config_text::trim;

// Turns "header = true, ignore_rows=3" into HEADER with true and IGNORE_ROWS with 3. Empty entries
// are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> parseOptions(const std::string& group) {
    std::map<std::string, std::string> options;
    size_t start = 0;
    while (start <= group.size()) {
        const size_t comma = group.find(',', start);
        const std::string entry = trim(group.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        // After the last entry start becomes size() + 1, which ends the loop.
        start = comma == std::string::npos ? group.size() + 1 : comma + 1;
        if (entry.empty()) continue;
        const size_t equals = entry.find('=');
        // The entry is already trimmed, so "=" at its end means that the value is missing.
        if (equals == std::string::npos || equals == 0 || equals == entry.size() - 1) {
            throw QxjCommandFormatException("Invalid OPTIONS entry: " + entry);
        }
        options[toUpper(trim(entry.substr(0, equals)))] = trim(entry.substr(equals + 1));
    }
    return options;
}

}  // namespace

std::string buildImportExcelSqlCommand(const std::string& tableName, const std::string& commandLogJson) {
    return buildConfigImportCommand(config_import_kinds::excel, tableName, commandLogJson);
}

std::optional<ConfigImportCommand> tryParseExcelImportCommand(const std::string& command) {
    return tryParseConfigImportCommand(config_import_kinds::excel, command);
}

ImportExcelOptions parseImportExcelCommand(const std::string& command) {
    using namespace qxj_grammar;
    static const QxjRegex pattern(
        "^IMPORT\\s+EXCEL\\s+INTO\\s+(.+?)\\s+FROM\\s+('(?:[^']|'')*')\\s+SHEET\\s+('(?:[^']|'')*')"
        "(?:\\s+OPTIONS\\s*\\((.*?)\\))?\\s*$",
        true);
    const auto match = pattern.search(stripTrailingSemicolons(command));
    if (!match) throw QxjCommandFormatException("Expected IMPORT EXCEL INTO ... FROM ... SHEET ...");
    ImportExcelOptions options;
    options.tableName = parseIdentifier(*(*match)[1]);
    options.filePath = parseSingleQuoted(*(*match)[2], "Expected single-quoted value: ");
    options.sheetName = parseSingleQuoted(*(*match)[3], "Expected single-quoted value: ");
    const auto& group = (*match)[4];
    // Without an OPTIONS part the group is unset, and the defaults stand, as they do for empty
    // parentheses.
    if (!group || trim(*group).empty()) return options;
    const auto entries = parseOptions(*group);
    if (auto header = entries.find("HEADER"); header != entries.end()) {
        const std::string value = toUpper(header->second);
        if (value == "TRUE" || value == "1") {
            options.header = true;
        } else if (value == "FALSE" || value == "0") {
            options.header = false;
        } else {
            throw QxjCommandFormatException("Invalid HEADER option value: " + header->second);
        }
    }
    if (auto ignore = entries.find("IGNORE_ROWS"); ignore != entries.end()) {
        int value = 0;
        const std::string& text = ignore->second;
        auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // Unlike HEADER, a bad number does not throw. The whole text must be an int: 3 gives 3,
        // while 3x, -2 and a number out of range give 0.
        options.ignoreRows = (result.ec == std::errc() && result.ptr == text.data() + text.size()) ? std::max(value, 0) : 0;
    }
    return options;
}

}  // namespace fernhollow
