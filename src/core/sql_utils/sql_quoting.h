#pragma once

#include <string>

namespace fernhollow {

// The single way identifiers and text literals enter generated SQL.

// Removes every NUL character and doubles every single quote.
std::string sanitizeForDuckDbSqlLiteral(const std::string& text);

// The text as a DuckDB string literal: sanitized, enclosed in single quotes.
std::string duckDbSqlStringLiteral(const std::string& text);

// True when the text is one complete double-quoted identifier: at least two characters,
// first and last a double quote, and every double quote between them in an adjacent pair.
bool isWellFormedDoubleQuotedIdentifier(const std::string& text);

// Empty text unchanged; a well-formed double-quoted identifier unchanged; anything else
// (a name in square brackets included) enclosed in double quotes with inner quotes doubled.
std::string quoteFieldName(const std::string& name);
std::string quoteTableName(const std::string& name);

}  // namespace fernhollow
