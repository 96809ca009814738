/*
 * Writes and reads the command that imports a table from another project file. It has a PROJECT
 * path and a SOURCE table instead of a JSON payload, so it uses the shared quoting helpers with
 * its own pattern.
 */
#include "core/qxj/import_qxj_qxj_command.h"

#include "core/qxj/qxj_command_grammar.h"
#include "core/qxj/qxj_regex.h"

namespace fernhollow {

std::string buildImportQxjCommand(const std::string& targetTable, const std::string& sourceProjectPath,
                                  const std::string& sourceTable) {
    using namespace qxj_grammar;
    // Backslashes in the path are written as slashes, so parsing the command gives C:/data/a.qxj
    // for an original C:\data\a.qxj.
    return "-- Import Data (QXJ) - app-interpreted command\nIMPORT QXJ INTO " + quoteIdentifier(targetTable) +
           " FROM PROJECT " + quoteText(pathWithSlashes(sourceProjectPath)) + " SOURCE " + quoteIdentifier(sourceTable) +
           ";";
}

ImportQxjOptions parseImportQxjCommand(const std::string& command) {
    using namespace qxj_grammar;
    static const QxjRegex pattern("^IMPORT\\s+QXJ\\s+INTO\\s+(.+?)\\s+FROM\\s+PROJECT\\s+('(?:[^']|'')*')\\s+SOURCE\\s+(.+?)$",
                                  false);
    // Collapsing puts the command on one line, which the pattern needs because its dot does not
    // match a line feed. It also drops the closing semicolon, which the last group would otherwise
    // take into the source table name.
    const auto match = pattern.search(collapseWhitespace(withoutLeadingCommentLines(command)));
    if (!match) {
        throw QxjCommandFormatException(
            "Expected: IMPORT QXJ INTO \"Table\" FROM PROJECT 'path\\to\\file.qxj' SOURCE \"SourceTableName\"");
    }
    return ImportQxjOptions{parseIdentifier(*(*match)[1]),
                            parseSingleQuoted(*(*match)[2], "Expected single-quoted path: "),
                            parseIdentifier(*(*match)[3])};
}

}  // namespace fernhollow
