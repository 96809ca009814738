/*
 * Reduces a type or category text to its bare lower-case word and asks the shared type map whether
 * that word is numeric.
 */
#include "core/visualization/visualization_field_types.h"

#include "core/sql_utils/duckdb_type_map.h"
#include "core/utils/config_text.h"

namespace fernhollow {

std::string VisualizationFieldTypes::normalize(std::string_view type) {
    const std::string word = config_text::toLower(config_text::trim(type));
    // Trimmed again because "decimal (18,2)" leaves "decimal " after the cut; without a "(" the
    // find gives npos and the whole word stays.
    return config_text::trim(std::string_view(word).substr(0, word.find('(')));
}

bool VisualizationFieldTypes::isNumeric(std::string_view type) {
    return DuckDbTypeMap::isNumericType(normalize(type));
}

}  // namespace fernhollow
