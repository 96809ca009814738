/*
 * Turns exceptions into the text that runs report, and turns such text back into something a
 * person can read. Reading works line by line: lines that only tell the place in the script are
 * dropped, wrappers are peeled off the others, and repeats are removed. The place line has one
 * fixed form, shared by the function that parses it and the one that swaps the script's name in
 * it.
 */
#include "core/sql_executor/failure_text.h"

#include <algorithm>
#include <set>

#include "core/duckdb/duckdb_exception.h"
#include "core/qxj/export_excel_options.h"
#include "core/qxj/qxj_command_grammar.h"
#include "core/variables/task_variable_resolution_exception.h"

namespace fernhollow {

std::string failureText(const std::exception& error) {
    if (auto* database = dynamic_cast<const DuckDbException*>(&error)) return database->toString();
    if (auto* validation = dynamic_cast<const ExportExcelValidationException*>(&error)) return validation->toString();
    if (dynamic_cast<const QxjCommandFormatException*>(&error)) return "FormatException: " + std::string(error.what());
    if (auto* placeholder = dynamic_cast<const TaskVariableResolutionException*>(&error)) return placeholder->toString();
    return "Exception: " + std::string(error.what());
}

namespace {

bool failureLineStarts(const std::string& line, const std::string& head) { return line.rfind(head, 0) == 0; }

// "Statement 12: " at the start of a line.
std::size_t statementPrefixLength(const std::string& line) {
    const std::string head = "Statement ";
    if (!failureLineStarts(line, head)) return 0;
    std::size_t at = head.size();
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    // At least one digit and then ": " are required, otherwise the length is 0 and nothing is cut.
    // "Statement 12: x" gives 14.
    return at > head.size() && line.compare(at, 2, ": ") == 0 ? at + 2 : 0;
}

std::string withoutWrappers(std::string line) {
    static const char* const wrappers[] = {"Exception: ", "DuckDB error: ", "DuckDbException: ",
                                           "Error executing logged command: "};
    // Wrappers nest in varying order, so passes repeat until one removes nothing; every change
    // shortens the line, which ends the loop. "Statement 12: Exception: DuckDB error: x" becomes
    // "x".
    for (bool changed = true; changed;) {
        changed = false;
        if (const std::size_t cut = statementPrefixLength(line)) {
            line.erase(0, cut);
            changed = true;
        }
        for (const char* wrapper : wrappers) {
            const std::string token = wrapper;
            if (failureLineStarts(line, token)) {
                line.erase(0, token.size());
                changed = true;
            }
            // Behind a lead-in of its own ("Error running SQL code: Exception: ...").
            for (std::size_t at = line.find(": " + token); at != std::string::npos; at = line.find(": " + token)) {
                // The lead-in and its own ": " stay, only the wrapper behind them goes: "Error
                // running SQL code: Exception: x" becomes "Error running SQL code: x".
                line.erase(at + 2, token.size());
                changed = true;
            }
        }
    }
    return line;
}

constexpr const char* kScriptPlaceLead = "Script \"";
constexpr const char* kScriptPlaceMiddle = "\" failed at global statement #";

}  // namespace

std::optional<ScriptFailurePlace> scriptFailurePlace(const std::string& text) {
    if (!failureLineStarts(text, kScriptPlaceLead)) return std::nullopt;
    const std::string middle = kScriptPlaceMiddle;
    const std::size_t nameEnd = text.find(middle);
    if (nameEnd == std::string::npos) return std::nullopt;
    const std::size_t lead = std::string(kScriptPlaceLead).size();
    std::size_t at = nameEnd + middle.size();
    // Digits are taken only while the number is below 100000000, so it never passes 999999999 and
    // cannot overflow an int.
    int number = 0;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && number < 100000000) number = number * 10 + (text[at++] - '0');
    if (at == digits) return std::nullopt;
    return ScriptFailurePlace{text.substr(lead, nameEnd - lead), number};
}

std::string withScriptName(const std::string& text, const std::string& rootLabel, const std::string& scriptName) {
    // The closing quote is part of the comparison, so a script whose name merely begins with the
    // label is not renamed.
    const std::string labelled = kScriptPlaceLead + rootLabel + kScriptPlaceMiddle;
    if (!failureLineStarts(text, labelled)) return text;
    return kScriptPlaceLead + scriptName + kScriptPlaceMiddle + text.substr(labelled.size());
}

std::string readableRunFailure(const std::string& text) {
    std::string out;
    std::set<std::string> kept;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further line feed, find gives npos and the minimum makes the text's end the
        // end of the last line.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (scriptFailurePlace(line) || failureLineStarts(line, "Call stack (") ||
            failureLineStarts(line, "=== DuckDB Error ==="))
            continue;
        std::string readable = withoutWrappers(line);
        // Repeats are compared after unwrapping, so "Exception: x" and a later "x" count as one.
        // Empty lines are exempt, which keeps the breaks between paragraphs.
        if (!readable.empty() && !kept.insert(readable).second) continue;
        if (!out.empty()) out += '\n';
        out += readable;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    while (!out.empty() && out.front() == '\n') out.erase(0, 1);
    return out;
}

}  // namespace fernhollow
