/*
 * Checks an Unpivot configuration from top to bottom and returns the message for the first rule it
 * breaks, so the user sees one problem at a time.
 */
#include "core/task_editors/unpivot_editor_check.h"

#include "core/utils/config_text.h"

namespace fernhollow {

std::string unpivotValidationMessage(const UnpivotConfig& config) {
    // Names are compared trimmed, so " Value " and "Value" count as equal.
    const std::string attribute = config_text::trim(config.attributeColumn);
    const std::string value = config_text::trim(config.valueColumn);
    if (config.detailFields.empty()) return "Select at least one detail field.";
    if (config.unpivotFields.empty()) return "Select at least one field to unpivot.";
    if (attribute.empty()) return "Enter a name for the attribute column.";
    if (value.empty()) return "Enter a name for the value column.";
    if (attribute == value) return "Attribute and value column names must be different.";
    // Identical names have already returned above, so this message appears only for pairs such as
    // "Month" and "month".
    if (config_text::equalsIgnoreCase(attribute, value)) {
        return "Attribute and value column names must differ in more than letter case: DuckDB treats \"" + attribute +
               "\" and \"" + value + "\" as the same column.";
    }
    return {};
}

}  // namespace fernhollow
