#pragma once

#include <string>
#include <vector>

namespace fernhollow {

// One row of the DuckDB function help: the formula help dialog lists these, the placeholder
// catalogue reads the parameter words of `templateText`, autocomplete offers them as functions.
struct DuckDbFormulaHelpEntry {
    std::string category;
    std::string signature;     // generic argument names, searched but not shown: UPPER(expr)
    std::string templateText;  // inserted formula with descriptive words: UPPER(stringToConvert)
    std::string description;
    std::string types;         // argument and result kinds: STRING → STRING
};

// The category chips, in display order.
const std::vector<std::string>& duckDbFormulaHelpCategories();

// The constant catalogue in display order, grouped by category in chip order.
const std::vector<DuckDbFormulaHelpEntry>& duckDbFormulaHelpEntries();

}  // namespace fernhollow

namespace fernhollow {

// The entries the formula help lists for a search text and a category (none: all), in catalogue
// order: the trimmed, lower-cased query is a substring of the lower-cased signature, template,
// description, category or types.
std::vector<DuckDbFormulaHelpEntry> filterDuckDbFormulaHelpEntries(const std::string& query,
                                                                   const std::string& category = "");

}  // namespace fernhollow
