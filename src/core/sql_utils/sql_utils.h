#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// Shared SQL text pieces of the generators.

// The flow variable's qualified, quoted name: vCount of Task003 is "vCount.Task003"; a name that
// already ends in a task suffix (.Task002, .Task1_Task2, any case) keeps it. Empty name: "".
std::string quoteFlowVariableName(const std::string& variableName, const std::string& taskName);

// The path as a single-quoted SQL text: backslashes as "/", single quotes doubled.
std::string duckDbSingleQuotedPath(const std::string& path);

// The file operand of COPY ... TO for a path without extension: the quoted path + ".csv", or, with
// the date-and-time flag, an expression that appends " on <date> at <time>.csv" when COPY runs.
// A {{variable}} in the path becomes a checked part of the name: its value may not hold "/", "\"
// or "..", so a variable cannot move the write to another folder.
std::string duckDbCopyToCsvTarget(const std::string& pathWithoutExtension, bool includeDateTime);
// The SQL of one placeholder's value as a file name part, refused when it holds a separator or "..".
std::string duckDbPathPartFromVariable(const std::string& placeholder);
// The refusal of a variable whose value would leave the export's folder (name as written, trimmed).
std::string exportPathVariableRefusal(const std::string& variableName);

// "COUNT", or "COUNT<n>" with the smallest n >= 1 not among the grouped field names (which are
// compared trimmed and lower-cased) when one of them is "count".
std::string summarizeGroupRecordCountColumnName(const std::vector<std::string>& fieldNames);

// Known field names inside a user's expression quoted: longest names first, exact case, only where
// no identifier character (ASCII letter, digit, "_", "@") touches them; literals and quoted
// identifiers untouched.
std::string quoteKnownFieldNamesInSqlExpression(const std::string& expression, const std::vector<std::string>& fieldNames);

// Outside literals and quoted identifiers, a token that starts with "@" or a digit and runs over
// identifier characters is quoted unless it is a plain number (2024_total, @vendor quoted; 12, 12.5 kept).
std::string quoteUnsafeBareIdentifiersInSqlExpression(const std::string& expression);

// A decimal number as generated SQL writes it: the shortest text that reads back to the value,
// ".0" after a whole value, exponent form below 0.000001 (and from 1e21) in magnitude.
std::string sqlDecimalLiteral(double value);

}  // namespace fernhollow
