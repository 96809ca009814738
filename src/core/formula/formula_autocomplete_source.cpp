/*
 * Collects what the formula field can complete and narrows it to what the user typed. Session
 * variables come in through loadSessionVariables or setSessionRows and are held as two sorted
 * lists. buildAllSuggestions reads those lists along with the fields, the task variables and the
 * function help, so rows set later show up only in the next build. The static filter and group
 * steps then work on the list handed to them and touch no shared state.
 */
#include "core/formula/formula_autocomplete_source.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/duckdb/duckdb_manager.h"
#include "core/formula/duckdb_formula_help_catalog.h"
#include "core/formula/formula_placeholder_catalog.h"
#include "core/utils/variable_text_utils.h"
#include "core/variables/flow_variable_names.h"

namespace fernhollow {
namespace {

using variable_text::toLower;
using variable_text::trim;

// buildAllSuggestions must spell its group names exactly like these: groupSuggestions compares
// them for equality, and a suggestion with another group name would drop out of the panel.
const std::vector<std::string>& groupOrder() {
    static const std::vector<std::string> order = {"Functions", "Fields", "Task variables", "Global variables"};
    return order;
}

// A DECIMAL field with 2 decimals reads "DECIMAL, 2 decimals"; without a decimals count the type
// stands alone.
std::string fieldDetail(const AclField& field) {
    if (!field.decimals) return field.type;
    return field.type + ", " + std::to_string(*field.decimals) + " decimals";
}

std::string braced(const std::string& name) { return "{{" + name + "}}"; }

void sortRows(std::vector<FormulaSessionVariableRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return compareFlowVariableDisplayKeys(a.name, b.name) < 0;
    });
}

}  // namespace

FormulaAutocompleteSource::FormulaAutocompleteSource(std::vector<AclField> fields,
                                                     std::vector<TaskScalarVariable> variables,
                                                     std::optional<std::string> projectPath, DuckDbManager& manager)
    : fields_(std::move(fields)), variables_(std::move(variables)), projectPath_(std::move(projectPath)),
      manager_(manager) {}

std::vector<FormulaAutocompleteSuggestion> FormulaAutocompleteSource::buildAllSuggestions() const {
    std::vector<FormulaAutocompleteSuggestion> suggestions;
    // The label keeps the template as written, while the inserted text has blanks around its
    // parameter words: UPPER(stringToConvert) goes in as UPPER( stringToConvert ).
    for (const auto& entry : duckDbFormulaHelpEntries()) {
        suggestions.push_back({"Functions", entry.templateText, entry.description,
                               FormulaPlaceholderCatalog::spacedFormula(entry.templateText)});
    }

    // Sorting pointers leaves fields_ in its own order and copies no field. Names compare by
    // character code, so "Zip" comes before "amount".
    std::vector<const AclField*> sortedFields;
    for (const auto& field : fields_) sortedFields.push_back(&field);
    std::stable_sort(sortedFields.begin(), sortedFields.end(),
                     [](const AclField* a, const AclField* b) { return a->name < b->name; });
    for (const auto* field : sortedFields) {
        suggestions.push_back({"Fields", field->name, fieldDetail(*field), field->name});
    }

    // The merge takes the live names as a list and their types in a map keyed by the trimmed,
    // lower-cased name. A row with a blank type still passes its name but gets no map entry.
    std::vector<std::string> liveNames;
    std::map<std::string, std::string> liveTypes;
    for (const auto& row : flowRows_) {
        liveNames.push_back(row.name);
        if (!variable_text::isBlank(row.type)) liveTypes[toLower(trim(row.name))] = trim(row.type);
    }
    for (const auto& variable : mergePropagatedWithLiveFlowVariableNames(variables_, liveNames, liveTypes)) {
        const std::string shown = braced(variable.qualifiedName);
        suggestions.push_back(
            {"Task variables", variable.qualifiedName, "Shows as " + shown + " · " + variable.dataType, shown});
    }

    for (const auto& row : globalRows_) {
        const std::string shown = braced(row.name);
        std::string detail = "Shows as " + shown;
        // The type describes the variable, and the value steps in only when the type is empty: a
        // row "rate" of type INTEGER reads "Shows as {{rate}} · INTEGER".
        const std::string& about = row.type.empty() ? row.value : row.type;
        if (!about.empty()) detail += " · " + about;
        suggestions.push_back({"Global variables", row.name, detail, shown});
    }
    return suggestions;
}

// Columns are found by lower-cased name rather than by position, so their order in the result does
// not matter and unknown columns are ignored.
SessionVariableRows FormulaAutocompleteSource::splitSessionVariableRows(const DbRows& rows) {
    SessionVariableRows split;
    std::unordered_set<std::string> flowKeys;
    std::unordered_set<std::string> globalKeys;
    for (const auto& row : rows) {
        FormulaSessionVariableRow entry;
        bool hasName = false;
        for (size_t i = 0; i < row.size(); ++i) {
            const std::string column = toLower(row.columnName(i));
            const std::string text = dbValueText(row.value(i));
            if (column == "name" && !hasName) {
                // A NULL name leaves hasName false, so its text form is not taken for a real name
                // and the row is dropped below.
                hasName = !isNull(row.value(i));
                entry.name = text;
            } else if (column == "type") {
                entry.type = text;
            } else if (column == "value") {
                entry.value = text;
            }
        }
        if (!hasName || variable_text::isBlank(entry.name)) continue;
        entry.name = variable_text::unquoteListedName(trim(entry.name));
        // "Rate" and "rate" share one key, so only the first is kept, with its own spelling. The
        // quotes are removed before this, so that a quoted and an unquoted listing of a name also
        // meet and the task-qualified test sees the bare name.
        const std::string key = toLower(entry.name);
        if (isTaskQualifiedFlowVariableName(entry.name)) {
            if (flowKeys.insert(key).second) split.flow.push_back(entry);
        } else if (globalKeys.insert(key).second) {
            split.global.push_back(entry);
        }
    }
    sortRows(split.flow);
    sortRows(split.global);
    return split;
}

void FormulaAutocompleteSource::setSessionRows(SessionVariableRows rows) {
    flowRows_ = std::move(rows.flow);
    globalRows_ = std::move(rows.global);
}

void FormulaAutocompleteSource::loadSessionVariables() {
    // The old rows go first, so a missing project path leaves both lists empty instead of showing
    // variables read earlier.
    globalRows_.clear();
    flowRows_.clear();
    if (!projectPath_ || variable_text::isBlank(*projectPath_)) return;
    loading_ = true;
    try {
        // The result of holdProject has to stay in scope until the query has been read.
        const auto held = manager_.holdProject(*projectPath_);
        setSessionRows(splitSessionVariableRows(manager_.query("SELECT * FROM duckdb_variables()")));
    } catch (const std::exception&) {
        // A failed read counts as having no session variables: the error goes no further, and
        // functions, fields and task variables are still offered.
        flowRows_.clear();
        globalRows_.clear();
    }
    loading_ = false;
}

std::vector<FormulaAutocompleteSuggestion> FormulaAutocompleteSource::filterSuggestions(
    const std::vector<FormulaAutocompleteSuggestion>& suggestions, const std::string& query) {
    const std::string needle = toLower(trim(query));
    // A blank query offers nothing, not everything; without this test the empty needle would be
    // found in each text.
    if (needle.empty()) return {};
    std::vector<FormulaAutocompleteSuggestion> kept;
    for (const auto& suggestion : suggestions) {
        for (const std::string* text : {&suggestion.label, &suggestion.detail, &suggestion.insertText, &suggestion.group}) {
            if (variable_text::contains(toLower(*text), needle)) {
                kept.push_back(suggestion);
                // One matching text is enough; going on would add the same suggestion again for
                // each further match.
                break;
            }
        }
    }
    return kept;
}

// One pass over the suggestions for each group, so members keep the order they had in the input.
GroupedFormulaSuggestions FormulaAutocompleteSource::groupSuggestions(
    const std::vector<FormulaAutocompleteSuggestion>& suggestions) {
    GroupedFormulaSuggestions grouped;
    for (const auto& group : groupOrder()) {
        std::vector<FormulaAutocompleteSuggestion> members;
        for (const auto& suggestion : suggestions) {
            if (suggestion.group == group) members.push_back(suggestion);
        }
        if (!members.empty()) grouped.emplace_back(group, std::move(members));
    }
    return grouped;
}

namespace {

// How well a suggestion answers the typed word: its name begins with it (0), holds it (1), or only
// its description, inserted text or group does (2).
int suggestionRank(const FormulaAutocompleteSuggestion& suggestion, const std::string& needle) {
    const std::string label = toLower(suggestion.label);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    if (label.rfind(needle, 0) == 0) return 0;
    return variable_text::contains(label, needle) ? 1 : 2;
}

}  // namespace

// Expects suggestions already filtered with the same query, since rank 2 is given to whatever does
// not match by name. With a blank query each label counts as beginning with the needle, all ranks
// are 0 and the fixed order stays.
GroupedFormulaSuggestions FormulaAutocompleteSource::groupSuggestions(
    const std::vector<FormulaAutocompleteSuggestion>& suggestions, const std::string& query) {
    const std::string needle = toLower(trim(query));
    GroupedFormulaSuggestions grouped = groupSuggestions(suggestions);
    const auto bestOf = [&needle](const std::vector<FormulaAutocompleteSuggestion>& members) {
        // Starts at the worst rank, so a group is judged by its best member: ranks 2, 1 and 2 give
        // 1.
        int best = 2;
        for (const auto& member : members) best = std::min(best, suggestionRank(member, needle));
        return best;
    };
    for (auto& [group, members] : grouped) {
        std::stable_sort(members.begin(), members.end(), [&needle](const auto& a, const auto& b) {
            return suggestionRank(a, needle) < suggestionRank(b, needle);
        });
    }
    std::stable_sort(grouped.begin(), grouped.end(),
                     [&bestOf](const auto& a, const auto& b) { return bestOf(a.second) < bestOf(b.second); });
    return grouped;
}

}  // namespace fernhollow
