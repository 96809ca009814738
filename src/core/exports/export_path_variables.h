#pragma once

#include <functional>
#include <string>
#include <vector>

namespace fernhollow {

class DuckDbManager;

// A {{variable}} in an export's folder or file name may only name a part of the file: its value
// must not hold "/", "\" or "..", or one variable could move the write to another folder.
// Throws a FernhollowException naming the variable; a text without placeholders asks nothing.
void checkExportPathVariables(const std::string& writtenPath, DuckDbManager& manager);

// The check over the paths `pathsOf` reads from a command as written, before its placeholders
// were replaced; a written text it cannot read (a placeholder where a key wants a fixed form) is
// checked whole. Nothing to check when the text has no placeholders.
void checkWrittenExportPaths(const std::string& writtenText, const std::string& resolvedText, DuckDbManager& manager,
                             const std::function<std::vector<std::string>(const std::string&)>& pathsOf);

}  // namespace fernhollow
