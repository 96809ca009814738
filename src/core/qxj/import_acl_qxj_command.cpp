/*
 * Writes and reads the IMPORT ACL command, which names a target table, a project file and a source
 * table. The builder quotes the table names as identifiers and the path as text; the parser drops
 * leading comment lines, collapses whitespace and matches one pattern.
 */
#include "core/qxj/import_acl_qxj_command.h"

#include "core/qxj/qxj_command_grammar.h"
#include "core/qxj/qxj_regex.h"

namespace fernhollow {

std::string buildImportAclCommand(const std::string& targetTable, const std::string& aclProjectPath,
                                  const std::string& aclTableName) {
    using namespace qxj_grammar;
    return "-- Import Data (ACL) - app-interpreted command\nIMPORT ACL INTO " + quoteIdentifier(targetTable) +
           " FROM PROJECT " + quoteText(pathWithSlashes(aclProjectPath)) + " SOURCE " + quoteIdentifier(aclTableName) +
           ";";
}

ImportAclOptions parseImportAclCommand(const std::string& command) {
    using namespace qxj_grammar;
    // In the path group a doubled quote is part of the text, so the path ends at the first single
    // quote that is not doubled.
    static const QxjRegex pattern("^IMPORT\\s+ACL\\s+INTO\\s+(.+?)\\s+FROM\\s+PROJECT\\s+('(?:[^']|'')*')\\s+SOURCE\\s+(.+?)$",
                                  false);
    const auto match = pattern.search(collapseWhitespace(withoutLeadingCommentLines(command)));
    if (!match) {
        throw QxjCommandFormatException(
            "Expected: IMPORT ACL INTO \"Table\" FROM PROJECT 'path\\to\\file.acl' SOURCE \"AclTableName\"");
    }
    // All three groups are mandatory in the pattern, so a match always fills them.
    return ImportAclOptions{parseIdentifier(*(*match)[1]),
                            parseSingleQuoted(*(*match)[2], "Expected single-quoted path: "),
                            parseIdentifier(*(*match)[3])};
}

}  // namespace fernhollow
