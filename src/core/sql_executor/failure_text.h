#pragma once

#include <exception>
#include <optional>
#include <string>

namespace fernhollow {

// The text form of a failure as runs report it: "DuckDbException: <m>" for the database,
// "FormatException: <m>" for malformed commands, "ExportExcelValidationException: <m>", the message
// alone for unresolved placeholders, "Exception: <m>" for anything else.
std::string failureText(const std::exception& error);

// A run's failure as a person reads it: the database's own words, without the layers the run
// wrapped them in on the way ("Exception: ", "DuckDB error: ", "DuckDbException: ", "Statement
// <n>: ", "Error executing logged command: ") and without the lines about where in the generated
// script it stopped, which a flow's user never sees ("Script ... failed at global statement ...",
// "Call stack ...", "=== DuckDB Error ===").
// A line said twice (a driver that repeats its message in every record) is kept once.
std::string readableRunFailure(const std::string& text);

// Where a script run stopped, from the interpreter's "Script "<name>" failed at global statement
// #<n> ..." line: the script whose statement failed and that statement's number in the run.
struct ScriptFailurePlace {
    std::string script;
    int statement = 0;
};
std::optional<ScriptFailurePlace> scriptFailurePlace(const std::string& text);

// A script run's failure as its user knows the script: where the text names the script the run
// was handed by the run's label (`rootLabel`, "SQL Script"), the script's own name instead.
std::string withScriptName(const std::string& text, const std::string& rootLabel, const std::string& scriptName);

}  // namespace fernhollow
