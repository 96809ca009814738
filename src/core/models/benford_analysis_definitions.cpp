/*
 * Turns the text form of a Benford task into a configuration and back, and supplies the result
 * layouts, digit ranges, risk rating and table name that go with it. Parsing is lenient, so bad
 * input ends in defaults rather than an error. The digit count stays within 1 to 3 throughout,
 * which lets the range functions index their tables directly. One process-wide flag picks which of
 * the two layouts a workflow gets.
 */
#include "core/models/benford_analysis_definitions.h"

#include "core/utils/config_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace fernhollow {

// Read anew on each benfordWorkflowOutputFields call, so a change affects later calls but not
// layouts already built. Until it is set, the native layout applies.
std::atomic<bool> benfordUsesAclOutputFields{false};

namespace {

using config_text::trim;

int clampDigits(int count) {
    return std::clamp(count, 1, 3);
}

// A decimal integer with an optional sign; nothing for anything else.
std::optional<int> parseDecimal(const std::string& text) {
    // std::from_chars does not take a leading plus, so the sign is split off first and applied
    // after the digits are read.
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Requiring the parse to stop at the very end rejects trailing text: "2x" gives nothing, not
    // 2.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    value = negative ? -value : value;
    // Checked while still a long long, since the cast below would otherwise change a value outside
    // the int range.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

struct LayoutRow {
    const char* name;
    const char* category;
    int length;
    std::optional<int> decimals;
};

// The rows give no start position, so each field is built with 0 there.
std::vector<AclField> buildLayout(std::initializer_list<LayoutRow> rows) {
    std::vector<AclField> fields;
    for (const auto& row : rows) {
        fields.emplace_back(row.name, row.category, 0, row.length, row.decimals);
    }
    return fields;
}

// Replaces each character (a whole UTF-8 sequence counts as one) outside [a-zA-Z0-9_] by "_".
std::string cleanName(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            result.push_back(std::isalnum(c) || c == '_' ? static_cast<char>(c) : '_');
            ++i;
            continue;
        }
        // The lead byte tells how many bytes the character claims: 0xC3 claims 2, 0xE2 claims 3. A
        // stray byte counts as one character.
        std::size_t width = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        std::size_t k = 1;
        // Stops early at a byte that is not a continuation byte, so a cut-off sequence does not
        // swallow the character after it.
        while (k < width && i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80) {
            ++k;
        }
        result.push_back('_');
        i += k;
    }
    return result;
}

}  // namespace

// The field alone decides, because the digit count has a usable default.
bool BenfordTaskConfig::isConfigured() const {
    return !trim(benfordField).empty();
}

// " Amount | 2 " gives field "Amount" and count 2, while "Amount" alone keeps count 1. Text after
// a second bar is ignored.
BenfordTaskConfig parseBenfordInputData(const std::optional<std::string>& inputData) {
    BenfordTaskConfig config;
    if (!inputData || trim(*inputData).empty()) {
        return config;
    }
    const std::string& text = *inputData;
    const std::size_t bar = text.find('|');
    config.benfordField = trim(text.substr(0, bar));
    if (bar != std::string::npos) {
        const std::size_t next = text.find('|', bar + 1);
        const std::string piece =
            trim(text.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1));
        const int count = parseDecimal(piece).value_or(1);
        // A count out of range falls back to 1 here, whereas encodeBenfordInputData clamps: 7 is
        // read as 1 but written as 3.
        config.benfordLeadingDigitCount = (count < 1 || count > 3) ? 1 : count;
    }
    return config;
}

std::string encodeBenfordInputData(const std::string& field, int digitCount) {
    return trim(field) + "|" + std::to_string(clampDigits(digitCount));
}

std::vector<AclField> benfordAnalysisOutputFields() {
    return buildLayout({
        {"digit", "Numeric", 10, 0},
        {"actual_count", "Numeric", 18, 0},
        {"expected_count", "Numeric", 18, 4},
        {"actual_percent", "Numeric", 18, 4},
        {"expected_percent", "Numeric", 18, 4},
        {"difference_percent", "Numeric", 18, 4},
        {"difference_count", "Numeric", 18, 4},
        {"z_score", "Numeric", 18, 4},
        {"chi_square_component", "Numeric", 18, 4},
        {"risk_flag", "Character", 10, std::nullopt},
    });
}

std::vector<AclField> benfordAclOutputFields() {
    return buildLayout({
        {"DIGITS", "Character", 10, std::nullopt},
        {"ACTUAL_COUNT", "Numeric", 18, 0},
        {"EXPECTED_COUNT", "Numeric", 18, 4},
        {"ZSTAT", "Numeric", 18, 4},
    });
}

std::vector<AclField> benfordWorkflowOutputFields() {
    return benfordUsesAclOutputFields.load() ? benfordAclOutputFields() : benfordAnalysisOutputFields();
}

int benfordLeadingDigitMin(int digitCount) {
    static constexpr int kMin[] = {1, 10, 100};
    // Clamping first keeps the index within 0 to 2 for any argument.
    return kMin[clampDigits(digitCount) - 1];
}

int benfordLeadingDigitMax(int digitCount) {
    static constexpr int kMax[] = {9, 99, 999};
    return kMax[clampDigits(digitCount) - 1];
}

// The comparison is exact, case included. "High" ends the search at once, "Medium" is only
// remembered because a later "High" outranks it, and an empty list gives "Low".
std::string benfordOverallRiskRating(const std::vector<std::string>& risks) {
    bool medium = false;
    for (const auto& risk : risks) {
        if (risk == "High") {
            return "High";
        }
        medium = medium || risk == "Medium";
    }
    return medium ? "Medium" : "Low";
}

// Table "Sales 2024" and field "Net-Amt" give "Benford_Sales_2024_Net_Amt". A blank field also
// drops the second underscore.
std::string suggestedBenfordAdhocTableName(const std::string& table, const std::string& field) {
    const std::string cleanTable = cleanName(trim(table));
    const std::string cleanField = cleanName(trim(field));
    return cleanField.empty() ? "Benford_" + cleanTable : "Benford_" + cleanTable + "_" + cleanField;
}

}  // namespace fernhollow
