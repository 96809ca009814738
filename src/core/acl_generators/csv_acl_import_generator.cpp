/*
 * Builds the text of a delimited-file import as one string, with the table name, the path and the
 * separator made fit for ACL first.
 */
#include "core/acl_generators/csv_acl_import_generator.h"

#include <algorithm>

#include "core/acl/acl_text.h"
#include "core/acl_generators/import_data_acl_helper.h"

namespace fernhollow::acl {

std::string generateAclImportDelimitedScriptLines(const std::string& delimiter, const std::string& filePath,
                                                  int linesToIgnore, const std::string& tableName, bool header) {
    const std::string table = sanitizeFieldName(tableName);
    // STARTLINE counts from 1: 2 lines to ignore give STARTLINE 3, and both 0 and -1 give
    // STARTLINE 1.
    const int startLine = std::max(linesToIgnore, 0) + 1;
    return "CLOSE SECONDARY\nIMPORT DELIMITED TO " + table + " \"" + table + ".fil\" FROM " +
           aclQuotedPath(filePath) + " 0 " + aclSeparatorClause(delimiter) +
           " QUALIFIER '\"' CONSECUTIVE STARTLINE " + std::to_string(startLine) + (header ? " KEEPTITLE" : "") + " ALLFIELDS OPEN";
}

}  // namespace fernhollow::acl
