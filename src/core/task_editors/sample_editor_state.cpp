/*
 * Holds the parameters of three sampling methods and converts them to and from one bar-separated
 * text. The constructor starts from defaults, overlays what the stored text supplies and then
 * adjusts the result to the input fields and the mode. Each method has its own members, so
 * switching methods leaves the others' values alone. problem and generate look at the current
 * method's values; generate does no checking, so problem has to be consulted before its text is
 * saved.
 */
#include "core/task_editors/sample_editor_state.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "core/sql_generators/sample_sql.h"
#include "core/task_editors/total_editor_state.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

// Accepts a number only if it fills the whole text and fits 64 bits, so "12.5", "7x" and an
// overflowing value give nothing.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::string_view digits = text;
    // std::from_chars rejects a leading plus, so one is removed first and "+5" reads as 5.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}


}  // namespace

bool SampleEditorState::isPositiveParameter(const std::string& text) {
    const std::string t = config_text::trim(text);
    // A placeholder passes without a range check, because its value is not known here.
    if (isSamplePlaceholderOnly(t)) return true;
    const auto value = wholeNumber(t);
    return value && *value >= 1;
}

bool SampleEditorState::isOptionalSeed(const std::string& text) {
    const std::string t = config_text::trim(text);
    // Unlike the other parameters, a seed may be zero or negative.
    return t.empty() || isSamplePlaceholderOnly(t) || wholeNumber(t).has_value();
}

SampleEditorState::SampleEditorState(const std::string& config, const std::vector<AclField>& inputs, bool aclMode)
    : numericFields_(numericFieldsOf(inputs)) {
    // Set before the stored text is read, so every method starts with a usable amount field when a
    // numeric one exists.
    if (!numericFields_.empty()) amountField = numericFields_.front().name;
    const std::string text = config_text::trim(config);
    if (!text.empty()) {
        const auto parts = config_text::split(text, '|');
        const std::string& kind = parts[0];
        // A text with too few parts matches no branch and leaves the defaults: "Random Rows" alone
        // means 100 rows without a seed.
        if (kind == "Random Rows" && parts.size() >= 2) {
            rowCount = parts[1];
            if (parts.size() >= 3) randomSeed = parts[2];
        } else if (kind == "Systematic Sample" && parts.size() >= 3) {
            method = SampleMethod::systematic;
            startRow = parts[1];
            interval = parts[2];
        } else if (kind == "Monetary Unit Sample" && parts.size() >= 3) {
            method = SampleMethod::monetaryUnit;
            // A blank stored field keeps the default chosen above.
            if (const std::string field = config_text::trim(parts[1]); !field.empty()) amountField = field;
            sampleSize = parts[2];
            if (parts.size() >= 4) musSeed = parts[3];
            // A stored field that is gone or no longer numeric is replaced by the first numeric
            // field, or by none if there are none.
            if (amountField && !isNumericField(*amountField)) {
                amountField = numericFields_.empty() ? std::nullopt : std::optional(numericFields_.front().name);
            }
        } else if (kind == "Fixed Interval") {
            method = SampleMethod::systematic;
            // This form has the interval before the start row, the reverse of "Systematic Sample":
            // third part 25 and fourth part 3 mean interval 25 from row 3. A missing or empty
            // start becomes 1.
            if (parts.size() >= 3) interval = parts[2];
            startRow = parts.size() >= 4 && !parts[3].empty() ? parts[3] : "1";
        } else if (kind == "Random") {
            // The method stays at its default, randomRows; the row count and seed are the seventh
            // and eighth parts.
            if (parts.size() >= 7) rowCount = parts[6];
            if (parts.size() >= 8) randomSeed = parts[7];
        }
    }
    // Runs after parsing, so a stored monetary unit sample opens in ACL mode as random rows with
    // the default count of 100.
    if (aclMode && method == SampleMethod::monetaryUnit) method = SampleMethod::randomRows;
}

bool SampleEditorState::isNumericField(const std::string& name) const {
    return std::any_of(numericFields_.begin(), numericFields_.end(), [&](const AclField& f) { return f.name == name; });
}

void SampleEditorState::setMethod(SampleMethod next) {
    method = next;
    // Repairs the amount field when it is unset or not numeric; a valid choice survives switching
    // away and back.
    if (next == SampleMethod::monetaryUnit && (!amountField || !isNumericField(*amountField)) && !numericFields_.empty())
        amountField = numericFields_.front().name;
}

std::optional<std::string> SampleEditorState::problem() const {
    const char* seedMessage = "Seed must be empty, an integer, or {{variable}}.";
    // Checks just the chosen method, so a bad value left in another method's box does not block
    // saving.
    switch (method) {
        case SampleMethod::randomRows:
            if (!isPositiveParameter(rowCount)) return "Enter a positive row count (integer or {{variable}}).";
            if (!isOptionalSeed(randomSeed)) return seedMessage;
            return std::nullopt;
        case SampleMethod::systematic:
            if (!isPositiveParameter(startRow)) return "Start row must be a positive integer or {{variable}}.";
            if (!isPositiveParameter(interval)) return "Interval must be a positive integer or {{variable}}.";
            return std::nullopt;
        case SampleMethod::monetaryUnit:
            // Tested first, because with no numeric fields the request to choose an amount column
            // could not be met.
            if (numericFields_.empty()) {
                return "No numeric columns are available for monetary unit sampling. Use a numeric amount field or "
                       "update field flow from upstream.";
            }
            if (!amountField || !isNumericField(*amountField)) return "Choose a numeric amount column.";
            if (!isPositiveParameter(sampleSize)) return "Sample size must be a positive integer or {{variable}}.";
            if (!isOptionalSeed(musSeed)) return seedMessage;
            return std::nullopt;
    }
    return std::nullopt;
}

std::string SampleEditorState::generate() const {
    using config_text::trim;
    switch (method) {
        case SampleMethod::randomRows: return "Random Rows|" + trim(rowCount) + "|" + trim(randomSeed);
        // The closing bar leaves an empty fourth part, which the constructor does not read.
        case SampleMethod::systematic: return "Systematic Sample|" + trim(startRow) + "|" + trim(interval) + "|";
        case SampleMethod::monetaryUnit:
            return "Monetary Unit Sample|" + amountField.value_or("") + "|" + trim(sampleSize) + "|" + trim(musSeed);
    }
    return "Random Rows|100|";
}

}  // namespace fernhollow
