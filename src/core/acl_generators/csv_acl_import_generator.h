#pragma once

#include <string>

namespace fernhollow::acl {

// "CLOSE SECONDARY" and the IMPORT DELIMITED command of a delimited file into the table (made
// ACL-safe) and its data file "<table>.fil"; the command has no line feed of its own. The import
// starts after the lines to ignore (a negative number counts as none); its first line names the
// fields (KEEPTITLE) unless the file has no header.
std::string generateAclImportDelimitedScriptLines(const std::string& delimiter, const std::string& filePath,
                                                  int linesToIgnore, const std::string& tableName, bool header = true);

}  // namespace fernhollow::acl
