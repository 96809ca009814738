#include "core/sql_executor/failure_text.h"

#include <algorithm>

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
    return at > head.size() && line.compare(at, 2, ": ") == 0 ? at + 2 : 0;
}

std::string withoutWrappers(std::string line) {
    static const char* const wrappers[] = {"Exception: ", "DuckDB error: ", "DuckDbException: ",
                                           "Error executing logged command: "};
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
                line.erase(at + 2, token.size());
                changed = true;
            }
        }
    }
    return line;
}

}  // namespace

std::string readableRunFailure(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const bool scriptPlace = failureLineStarts(line, "Script \"") && line.find(" failed at global statement #") != std::string::npos;
        if (scriptPlace || failureLineStarts(line, "Call stack (") || failureLineStarts(line, "=== DuckDB Error ===")) continue;
        if (!out.empty()) out += '\n';
        out += withoutWrappers(line);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    while (!out.empty() && out.front() == '\n') out.erase(0, 1);
    return out;
}

}  // namespace fernhollow
