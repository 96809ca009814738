/*
 * Works out the defaults of a task being put on the canvas: its name from a number, the output
 * table and input data it begins with, and whether its editor opens. taskNumberIn and taskName are
 * two halves of the numbering, one reading a number out of a name and the other writing it back.
 * Nothing is kept between calls, so their order does not matter, and kinds are matched by exact,
 * case-sensitive name.
 */
#include "core/flow_canvas/new_task_rules.h"

#include <array>
#include <charconv>

namespace fernhollow {
namespace {

constexpr std::array<std::string_view, 21> kNamedOutputKinds{
    "Extract Data", "Append",     "Sort Data", "Join Table",       "Find and Replace", "Duplicates",
    "Summarize",    "Running Totals", "Sequence", "Sample",        "Flatten File",     "Count",
    "Total",        "Statistics", "Benford Analysis", "Cleanse Fields", "Python",      "Unpivot",
    "Unique",       "Text to Columns", "Crosstab"};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isWordChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

long long NewTaskRules::taskNumberIn(std::string_view name) {
    for (std::size_t at = name.find("Task"); at != std::string_view::npos; at = name.find("Task", at + 1)) {
        std::size_t end = at + 4;
        while (end < name.size() && isDigit(name[end])) ++end;
        // A "Task" without digits is passed over: "Task list Task042" goes on to the second one
        // and gives 42.
        if (end == at + 4) continue;
        long long value = 0;
        const auto [ptr, error] = std::from_chars(name.data() + at + 4, name.data() + end, value);
        // A number that overflows ends the search with 0; a later "Task" is not tried.
        return error == std::errc() ? value : 0;
    }
    return 0;
}

std::string NewTaskRules::taskName(long long number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return "Task" + digits;
}

std::string NewTaskRules::initialOutputTableName(std::string_view type, const std::string& name,
                                                 const std::string& inputData) {
    for (std::string_view kind : kNamedOutputKinds) {
        if (kind == type) return name;
    }
    if (type == "Open Table") return inputData;
    if (type == "Import Data") {
        std::string cleaned = name;
        for (char& c : cleaned) {
            // Works byte by byte: "Sales 2024.csv" becomes "Sales_2024_csv", and a two-byte UTF-8
            // letter becomes two underscores.
            if (!isWordChar(c)) c = '_';
        }
        return cleaned;
    }
    return {};
}

std::string NewTaskRules::initialInputData(std::string_view type) {
    return type == "Sample" ? "Random Rows|100|" : "";
}

bool NewTaskRules::isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

bool NewTaskRules::opensEditorAutomatically(std::string_view type, bool skipAutoEditor, bool projectOpen) {
    // The skip flag outranks the kind rules below.
    if (skipAutoEditor) return false;
    if (type == "Join Table" || type == "Append" || type == "Find and Replace") return false;
    if (type == "Open Table") return projectOpen;
    return true;
}

}  // namespace fernhollow
