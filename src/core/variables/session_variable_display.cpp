/*
 * Prepares listed session variables for display. plainRows turns database rows into display rows
 * and drops the task-qualified names; pickerEntries builds on it to give a sorted list without
 * duplicates. For a table, tableColumns picks keys, headings and widths from one row, and cellText
 * then looks up each cell by those keys. The remaining helpers write the RESET statement, group
 * digits, match featured names and build the picker's subtitle, and nothing is kept between calls.
 */
#include "core/variables/session_variable_display.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>

#include "core/utils/config_text.h"
#include "core/variables/flow_variable_names.h"
#include "core/utils/variable_text_utils.h"

namespace fernhollow::session_variables {

namespace {

using config_text::toLower;
using config_text::trim;

std::string groupThousands(std::string digits) {
    std::string out;
    const bool negative = !digits.empty() && digits[0] == '-';
    // The sign is taken off first, or "-123" would count as four characters and come out as
    // "-,123".
    if (negative) digits.erase(0, 1);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: for 1234567 that is before
        // offsets 1 and 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return (negative ? "-" : "") + out;
}

}  // namespace

std::vector<DisplayRow> plainRows(const DbRows& rows) {
    std::vector<DisplayRow> out;
    for (const DbRow& row : rows) {
        DisplayRow display;
        bool hasName = false;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string column = row.columnName(i);
            // Null becomes empty text, so the name check below has to ask the row itself whether
            // the value is null.
            const std::string text = isNull(row.value(i)) ? std::string() : dbValueText(row.value(i));
            display.columns.push_back(column);
            display.values.push_back(text);
            const std::string lower = toLower(column);
            // The first name column that is not null wins; for type and value a later column of
            // the same name overwrites an earlier one.
            if (lower == "name" && !hasName) {
                hasName = !isNull(row.value(i));
                display.name = variable_text::unquoteListedName(trim(text));
            } else if (lower == "type") {
                display.type = text;
            } else if (lower == "value") {
                display.value = text;
            }
        }
        // Tested after unquoting. Rows without a usable name are dropped, and so are names like
        // vCount.Task003.
        if (!hasName || display.name.empty() || isTaskQualifiedFlowVariableName(display.name)) continue;
        out.push_back(std::move(display));
    }
    return out;
}

std::vector<DisplayRow> pickerEntries(const DbRows& rows) {
    std::vector<DisplayRow> entries;
    std::set<std::string> seen;
    for (DisplayRow& row : plainRows(rows)) {
        // Names that differ only in case count as one, and the first row keeps its spelling. The
        // lowered key is made before the row is moved away.
        if (seen.insert(toLower(row.name)).second) entries.push_back(std::move(row));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DisplayRow& a, const DisplayRow& b) { return toLower(a.name) < toLower(b.name); });
    return entries;
}

TableColumns tableColumns(const DisplayRow& first) {
    TableColumns out;
    // Compares without regard to case but returns an index, so the keys keep the row's own
    // spelling, which cellText needs for its exact match.
    const auto keyIndex = [&first](const char* wanted) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < first.columns.size(); ++i)
            if (toLower(first.columns[i]) == wanted) return i;
        return std::nullopt;
    };
    const auto name = keyIndex("name");
    const auto value = keyIndex("value");
    const auto type = keyIndex("type");
    // With all three present the order is name, value, type whatever the row's order, and other
    // columns are left out. Otherwise all columns are kept as they come.
    if (name && value && type) {
        out.keys = {first.columns[*name], first.columns[*value], first.columns[*type]};
    } else {
        out.keys = first.columns;
    }
    const auto position = [&out](const char* wanted) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < out.keys.size(); ++i)
            if (toLower(out.keys[i]) == wanted) return i;
        return std::nullopt;
    };
    // Without a name column the first one stands in for it, and without a value column the second
    // one does for the value.
    out.nameColumn = position("name").value_or(0);
    out.valueColumn = position("value");
    if (!out.valueColumn && out.keys.size() >= 2) out.valueColumn = 1;
    static const char* const fixedHeadings[] = {"Variable", "Value", "Data Type"};
    for (std::size_t i = 0; i < out.keys.size(); ++i) {
        // Headings go by position, not by key, so the fourth column is "Column 4".
        out.headings.push_back(i < 3 ? fixedHeadings[i] : "Column " + std::to_string(i + 1));
        // Relative widths: name, value and type give 32, 46 and 22, together 100. A missing
        // valueColumn equals no index.
        out.flexes.push_back(i == out.nameColumn ? 32 : out.valueColumn == i ? 46 : 22);
    }
    return out;
}

// Returns the first column with exactly this key, and empty text when the row has none.
std::string cellText(const DisplayRow& row, const std::string& key) {
    for (std::size_t i = 0; i < row.columns.size() && i < row.values.size(); ++i)
        if (row.columns[i] == key) return row.values[i];
    return {};
}

std::string resetVariableSql(const std::string& name) {
    static const std::regex plain(R"(^[A-Za-z_][A-Za-z0-9_]*$)");
    if (std::regex_match(name, plain)) return "RESET VARIABLE " + name;
    // Any other name is written as a quoted identifier with inner quotes doubled: my "x" becomes
    // "my ""x""".
    return "RESET VARIABLE \"" + config_text::replaceAll(name, "\"", "\"\"") + "\"";
}

// Text that is not a decimal number comes back exactly as given, with its outer blanks.
std::string formatValueWithThousandsSeparators(const std::string& text) {
    const std::string trimmed = trim(text);
    if (trimmed.empty()) return text;
    const std::string lower = toLower(trimmed);
    if (config_text::startsWith(lower, "0x") || lower == "true" || lower == "false" || lower == "null") return text;
    static const std::regex integer(R"(^[-+]?\d+$)");
    // Integers are grouped as text and never pass through a double, so long ones keep every digit.
    // A leading plus is dropped.
    if (std::regex_match(trimmed, integer)) {
        return groupThousands(trimmed[0] == '+' ? trimmed.substr(1) : trimmed);
    }
    static const std::regex real(R"(^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$)");
    if (!std::regex_match(trimmed, real)) return text;
    const double value = std::stod(trimmed);
    if (!std::isfinite(value)) return text;
    // Whole values lose their fraction or exponent: 1234.0 gives 1,234 and 1e6 gives 1,000,000.
    // The bound keeps the conversion within the range of long long.
    if (value == std::floor(value) && std::fabs(value) < 1e18) {
        return groupThousands(std::to_string(static_cast<long long>(std::llround(value))));
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    const std::string fixed = buffer;
    const auto dot = fixed.find('.');
    // Only the part before the dot is grouped: 1234.567 is rounded to 1234.57 and shown as
    // 1,234.57.
    return groupThousands(fixed.substr(0, dot)) + fixed.substr(dot);
}

bool matchesFeatured(const std::string& name, const std::vector<std::string>& featured) {
    // Both sides are trimmed, unquoted and lowered in the same way, so quoting and case do not
    // affect the match.
    const std::string key = toLower(variable_text::unquoteListedName(trim(name)));
    for (const std::string& wanted : featured) {
        if (toLower(variable_text::unquoteListedName(trim(wanted))) == key) return true;
    }
    return false;
}

std::string pickerSubtitle(const DisplayRow& row) {
    std::vector<std::string> parts;
    if (!row.type.empty()) parts.push_back(row.type);
    if (!row.value.empty()) {
        std::string value = row.value;
        // 72 characters, not bytes: cut at a character boundary.
        std::size_t characters = 0, cut = value.size();
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. The
            // counter reaches 72 at the first byte of the 73rd character, so the cut keeps exactly
            // 72, and a value of 72 or fewer stays whole.
            if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && characters++ == 72) {
                cut = i;
                break;
            }
        }
        if (cut < value.size()) value = value.substr(0, cut) + "\u2026";
        parts.push_back(value);
    }
    return config_text::join(parts, " \u00b7 ");
}

}  // namespace fernhollow::session_variables
