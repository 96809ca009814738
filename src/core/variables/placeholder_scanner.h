#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fernhollow {

// Where a placeholder stands in the text it will be substituted into; decides how its value
// must be escaped so that it stays one value and cannot change the text around it.
enum class PlaceholderContext {
    bare,                      // SQL or command text outside any quotes
    lineComment,               // after "--" up to the line end
    blockComment,              // inside /* ... */
    singleQuoted,              // inside '...' ('' is a quote)
    doubleQuoted,              // inside "..." ("" is a quote), an identifier
    jsonString,                // inside a JSON string of a bare JSON object
    jsonValue,                 // inside a bare JSON object, outside its strings
    jsonStringInSingleQuoted,  // inside a JSON string of a JSON text held in '...'
    jsonValueInSingleQuoted,   // inside a JSON text held in '...', outside its strings
};

struct PlaceholderOccurrence {
    size_t start = 0;       // offset of "{{"
    size_t length = 0;      // up to and including "}}"
    std::string innerText;  // between the braces, as written
    PlaceholderContext context = PlaceholderContext::bare;
};

struct PlaceholderScanOptions {
    // Bare JSON objects ({"path": ...}) at the top level, as in EXPORT TO PNG. SQL has none.
    bool topLevelJson = false;
};

// Every "{{name}}" (name: one or more characters other than "}") left to right, without overlap.
std::vector<PlaceholderOccurrence> scanPlaceholders(const std::string& text, PlaceholderScanOptions options = {});

bool containsPlaceholderPattern(const std::string& text);

}  // namespace fernhollow
