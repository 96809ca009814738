/*
 * Turns counts, cell values and column types into what the table viewer shows. The number of
 * decimals comes either from a column's type text or from a caller's field list, and is then given
 * to formatCell, which uses it for numbers and ignores it for nulls, dates, date-times and
 * booleans. The functions keep no state, and a missing number of decimals means that a value is
 * shown as its own text.
 */
#include "core/table_viewer/table_viewer_display.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <regex>
#include <string_view>

#include "core/project_items/import_preview_cell_format.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using config_text::contains;
using config_text::equalsIgnoreCase;

std::string trimmedUpper(const std::string& text) { return config_text::toUpper(config_text::trim(text)); }

// The field's type must match "Numeric" exactly, while the ACL type is compared trimmed and in any
// case.
bool isNumericField(const AclField& field) {
    const auto aclType = trimmedUpper(field.aclFieldType.value_or(""));
    return field.type == "Numeric" || aclType == "PRINT" || aclType == "NUMERIC";
}

}  // namespace

std::string TableViewerDisplay::formatRecordNumber(int64_t n) {
    const bool negative = n < 0;
    std::string digits = std::to_string(n);
    // The sign is cut from the text instead of negating n, which would overflow for the lowest
    // 64-bit value.
    if (negative) digits.erase(0, 1);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when a multiple of three digits remains: in 1234567 that is
        // at i = 1 with six left and at i = 4 with three left.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string TableViewerDisplay::rowCountText(const std::optional<std::string>& override, bool filtered,
                                             int64_t shown, int64_t unfiltered) {
    if (override) return *override;
    if (filtered) return "Filtered " + formatRecordNumber(shown) + " of " + formatRecordNumber(unfiltered) + " rows";
    return formatRecordNumber(shown) + " rows";
}

std::string TableViewerDisplay::formatCell(const DbValue& value, std::optional<int> decimals) {
    if (isNull(value)) return "";
    if (const auto* date = std::get_if<DbDate>(&value)) return formatDbDate(*date);
    if (const auto* stamp = std::get_if<DbTimestamp>(&value)) {
        // Midnight reads as its date; any other time shows, with its fraction of a second as DuckDB
        // writes it less trailing zeros, so nothing the table holds is hidden.
        std::string text = formatDbTimestamp(*stamp);
        constexpr std::string_view kMidnight = " 00:00:00";
        // The test for a dot protects times in whole seconds: 14:30:00 must not lose its zeros,
        // while 14:30:00.250 becomes 14:30:00.25. A fraction just after midnight does not end in
        // the midnight text, so its time stays visible.
        if (text.ends_with(kMidnight)) {
            text.resize(text.size() - kMidnight.size());
        } else if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
        }
        return text;
    }
    if (decimals) {
        // Integers go through their digits: a double would change values beyond 2^53.
        if (const auto* integer = std::get_if<int64_t>(&value))
            return formatNumericCellDisplay(DbDecimal{std::to_string(*integer)}, *decimals);
        if (const auto* big = std::get_if<DbBigInteger>(&value))
            return formatNumericCellDisplay(DbDecimal{big->digits}, *decimals);
        // Booleans are left out so that they show as their own text below, even in a column with
        // decimals.
        if (!std::holds_alternative<bool>(value)) return formatNumericCellDisplay(value, *decimals);
    }
    return dbValueText(value);
}

std::optional<int> TableViewerDisplay::inferDecimalsFromTypeString(const std::string& typeText) {
    const auto type = trimmedUpper(typeText);
    if (type.empty()) return std::nullopt;
    // ACL-style types with a parenthesis are answered first, so a leading NUMERIC(10,2) gives
    // none, while DECIMAL(18,3) goes on to the scale pattern and gives 3.
    static const std::regex kAclType(R"(^(NUMERIC|N|PRINT)\s*\()");
    if (std::regex_search(type, kAclType)) return std::nullopt;
    static const std::regex kScale(R"((DECIMAL|NUMERIC)\s*\(\s*\d+\s*,\s*(\d+)\s*\))");
    std::smatch m;
    // Every digit of the scale: a DECIMAL(38,12) value of 0.000000000001 is no zero.
    if (std::regex_search(type, m, kScale)) return std::clamp(std::stoi(m[2].str()), 0, 38);
    // Only a type without parentheses gets the default of 2; DECIMAL(10) falls through and gives
    // none.
    if ((contains(type, "DECIMAL") || contains(type, "NUMERIC")) && !contains(type, "(")) return 2;
    if (contains(type, "INTERVAL")) return std::nullopt;
    static const std::regex kIntWord(R"(\bINT\b)");
    // Substring matches also cover the unsigned forms, such as UINTEGER. Plain INT is matched as a
    // whole word instead, so that POINT is not taken for an integer.
    for (const char* word : {"TINYINT", "SMALLINT", "BIGINT", "HUGEINT", "UBIGINT", "INTEGER"})
        if (contains(type, word)) return 0;
    if (std::regex_search(type, kIntWord)) return 0;
    return std::nullopt;
}

std::optional<int> TableViewerDisplay::decimalsFromFields(const std::vector<AclField>& fields,
                                                          const std::string& column) {
    // The first field with the name decides, even when it gives none. Decimals are held to 0 to 8,
    // so 12 becomes 8, and a numeric field without decimals shows as a whole number.
    for (const auto& field : fields) {
        if (!equalsIgnoreCase(field.name, column)) continue;
        if (field.decimals) return std::clamp(*field.decimals, 0, 8);
        if (isNumericField(field)) return 0;
        return std::nullopt;
    }
    return std::nullopt;
}

bool TableViewerDisplay::isNumericType(const std::string& typeText) {
    const auto type = trimmedUpper(typeText);
    if (type.empty()) return false;
    // INTERVAL contains INT, so it has to be kept away from the word list.
    if (!contains(type, "INTERVAL"))
        for (const char* word : {"INTEGER", "INT", "BIGINT", "SMALLINT", "TINYINT", "NUMERIC", "DECIMAL", "DOUBLE",
                                 "FLOAT", "REAL", "NUMBER", "PRINT"})
            if (contains(type, word)) return true;
    static const std::regex kNPrefix(R"(^N\s*\()");
    return std::regex_search(type, kNPrefix);
}

const DbValue& TableViewerDisplay::readRowColumnValue(const DbRow& row, const std::string& name, size_t index) {
    // Static, so that the returned reference stays valid when there is no such cell. Otherwise the
    // result refers into the row, which must outlive it.
    static const DbValue kNull;
    for (size_t i = 0; i < row.size(); ++i)
        if (equalsIgnoreCase(row.columnName(i), name)) return row.value(i);
    return index < row.size() ? row.value(index) : kNull;
}

}  // namespace fernhollow
