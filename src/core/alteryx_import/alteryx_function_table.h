#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// One Alteryx function and the DuckDB expression it becomes. The template names the arguments
// $1 to $9; a function is translated only for an argument count the table knows.
struct AlteryxFunctionRow {
    const char* name;  // as Alteryx writes it; matched without regard to case
    std::size_t arguments;
    const char* duckDb;
    bool text;  // the result is text, so a "+" beside it joins text
};

// A call found in an expression and what became of it.
struct AlteryxTranslatedCalls {
    std::string sql;
    // Text results, set aside as \x05 n \x06 so that "+" sees them as text operands.
    std::vector<std::string> textResults;
    // "Name" for a function the table does not know, "Name with n arguments" for a count it does not.
    std::vector<std::string> unknown;
};

class AlteryxFunctionTable {
public:
    AlteryxFunctionTable() = delete;

    static const std::vector<AlteryxFunctionRow>& rows();
    // The row for the name and argument count, or none.
    static const AlteryxFunctionRow* find(std::string_view name, std::size_t arguments);
    // Every call in the text rewritten through the table. The text holds set-aside literals and
    // fields (control characters, no parentheses or commas), so its parentheses and commas are
    // the expression's own.
    static AlteryxTranslatedCalls translateCalls(std::string_view text);
    // Why the expression cannot be read (an unclosed bracket, parenthesis or quote, a stray brace,
    // an empty argument), or none. The text has its literals set aside.
    static std::optional<std::string> unreadable(std::string_view textWithoutLiterals);
};

}  // namespace fernhollow
