/*
 * Builds the print report command through the shared FROM CONFIG builder but reads it with
 * patterns of its own. Unlike the optional-returning parsers of the other kinds, this one throws
 * when the text does not match.
 */
#include "core/qxj/import_print_report_qxj_command.h"

#include "core/qxj/qxj_regex.h"

namespace fernhollow {

std::string buildImportPrintReportSqlCommand(const std::string& printReportJson, const std::string& tableName) {
    return buildConfigImportCommand(config_import_kinds::printReport, tableName, printReportJson);
}

ImportPrintReportOptions parseImportPrintReportCommand(const std::string& command) {
    using namespace qxj_grammar;
    static const QxjRegex fromConfig(
        "^IMPORT\\s+PRINT\\s+REPORT\\s+INTO\\s+(.+?)\\s+FROM\\s+CONFIG\\s+('(?:[^']|'')*')\\s*$", true);
    static const QxjRegex fromJson(
        "^IMPORT\\s+PRINT\\s+REPORT\\s+INTO\\s+(.+?)\\s+FROM\\s+JSON\\s+('(?:[^']|'')*')\\s*$", true);
    // Comment lines and closing semicolons must go first: both patterns are anchored at the start
    // and allow only white space after the closing quote.
    const std::string normalized = stripLeadingCommentLines(command);
    auto match = fromConfig.search(normalized);
    if (!match) match = fromJson.search(normalized);
    if (!match) throw QxjCommandFormatException("Expected IMPORT PRINT REPORT INTO ... FROM CONFIG ...");
    return ImportPrintReportOptions{parseIdentifier(*(*match)[1]),
                                    parseSingleQuoted(*(*match)[2], "Expected single-quoted value: ")};
}

}  // namespace fernhollow
