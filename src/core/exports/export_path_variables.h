#pragma once

#include <string>

namespace fernhollow {

class DuckDbManager;

// A {{variable}} in an export's folder or file name may only name a part of the file: its value
// must not hold "/", "\" or "..", or one variable could move the write to another folder.
// Throws a FernhollowException naming the variable; a text without placeholders asks nothing.
void checkExportPathVariables(const std::string& writtenPath, DuckDbManager& manager);

}  // namespace fernhollow
