#include "core/field_propagation/output_field_rules.h"
#include "core/sql_utils/sql_utils.h"
#include "core/utils/config_text.h"

namespace fernhollow {

using namespace output_rule_support;

namespace {

struct DatePart {
    const char* part;
    const char* suffix;
    const char* category;
    int length;
    std::optional<int> decimals;
};

const DatePart datePartFields[] = {
    {"year", "_Year", "Numeric", 10, 0},
    {"month", "_Month", "Numeric", 10, 0},
    {"day", "_Day", "Numeric", 10, 0},
    {"weekday", "_DayOfWeek", "Character", 20, std::nullopt},
};

std::vector<std::string> items(const std::vector<std::string>& parts, std::size_t index) {
    return index < parts.size() ? config_text::nonBlankParts(parts[index]) : std::vector<std::string>{};
}

// A group item's output column: the date-part column, or the field itself.
AclField groupColumn(const FieldList& input, const std::string& item) {
    const auto colon = item.find(':');
    const std::string field = config_text::trim(item.substr(0, colon));
    if (colon != std::string::npos) {
        const auto next = item.find(':', colon + 1);
        const std::string part =
            item.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
        for (const auto& datePart : datePartFields) {
            if (part == datePart.part) {
                return madeField(field + datePart.suffix, datePart.category, datePart.length, datePart.decimals);
            }
        }
    }
    return fieldOrPlaceholder(input, field);
}

}  // namespace

// The columns of the generated GROUP BY: each group item (a date part as its own column, from
// Date and Datetime fields alike, as EXTRACT gives it), the subtotal fields, the other fields, and
// the record count. Without group fields the statement copies the input.
FieldList calculateSummarizeOutputFields(const AnalyticsTask& task, const FieldList& input) {
    if (config_text::isBlank(task.inputData)) return {};
    const auto parts = config_text::split(task.inputData, '|');
    const auto groups = items(parts, 0);
    if (groups.empty()) return input;

    FieldList output;
    for (const auto& item : groups) output.push_back(groupColumn(input, item));
    for (std::size_t part = 1; part <= 2; ++part) {
        for (const auto& name : items(parts, part)) output.push_back(fieldOrPlaceholder(input, config_text::trim(name)));
    }
    std::vector<std::string> names;
    names.reserve(output.size());
    for (const auto& field : output) names.push_back(field.name);
    output.push_back(madeField(summarizeGroupRecordCountColumnName(names), "Numeric", 12, 0));
    return output;
}

}  // namespace fernhollow
