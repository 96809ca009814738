#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// A DO call inside a script text, where the interpreter reads one: a statement whose first line
// that is not blank or a comment holds only `DO <name>`.
struct DoScriptCall {
    std::string scriptName;
    std::size_t targetBegin = 0;  // the name as written (quotes included) is [targetBegin, targetEnd)
    std::size_t targetEnd = 0;
};

// Finds and renames the DO calls of a script text with the statement splitter's own reading
// (quotes, "--" comments, semicolons), so a name inside a string or a comment is never touched.
class DoScriptReferences {
public:
    static std::vector<DoScriptCall> calls(std::string_view script);
    // The text with every DO call of `oldName` naming `newName`; none when no call names it.
    static std::optional<std::string> renamed(std::string_view script, const std::string& oldName,
                                              const std::string& newName);
};

}  // namespace fernhollow
