/*
 * Works out the type of a formula in stages, cheapest first: text checks, building the SQL
 * expression, replacing variables with typed constants, then asking DuckDB to describe the result.
 * If DuckDB gives no type, two rules that look at the formula text have the last word before it is
 * called not valid. The variable list completed for the first query is reused by the placeholder
 * rule at the end, so both work from the same types. Cancellation is polled around the database
 * work, not during a query.
 */
#include "core/task_editors/define_field_formula_check.h"

#include <algorithm>
#include <set>

#include "core/formula/formula_placeholder_catalog.h"
#include "core/sql_generators/define_field_generator.h"
#include "core/utils/config_text.h"
#include "core/variables/duckdb_type_inference.h"
#include "core/variables/flow_variable_names.h"

namespace fernhollow {

namespace {

using config_text::toLower;
using config_text::trim;

struct Placeholder {
    std::size_t begin;
    std::size_t end;  // one past the closing braces
    std::string name;  // trimmed
};

// Every {{name}} with at least one character that is not "}" between the braces.
std::vector<Placeholder> placeholders(const std::string& text) {
    // The first "}" after the opening braces decides: it must be followed by another, and
    // something must stand before it. "{{}}" and "{{a}b}}" are skipped, while "{{ }}" is found
    // with an empty name. In "a {{x}}" the braces open at 2 and close at 5, so the range is 2 to 7
    // and the search resumes at 7.
    std::vector<Placeholder> found;
    for (std::size_t at = text.find("{{"); at != std::string::npos; at = text.find("{{", at + 1)) {
        const std::size_t close = text.find('}', at + 2);
        if (close == std::string::npos) break;
        if (close == at + 2 || close + 1 >= text.size() || text[close + 1] != '}') continue;
        found.push_back({at, close + 2, trim(text.substr(at + 2, close - at - 2))});
        at = close + 1;
    }
    return found;
}

bool isCancelled(const FormulaCheckCancel& cancel) { return cancel && cancel->load(); }

// A "/" outside quoted text and names: the formula divides.
bool dividesOutsideQuotes(const std::string& formula) {
    // A quote ends only at the same character that opened it, so 'a"/b' stays quoted throughout. A
    // doubled quote closes and reopens at once, which leaves the state right for the text after
    // it.
    char quote = 0;
    for (const char c : formula) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '/') {
            return true;
        }
    }
    return false;
}

std::string successMessage(const std::string& category, const std::string& sqlType) {
    return "Formula OK. Inferred field type: " + category + " (" + sqlType + ").";
}

// An unrecognised data type counts as Character.
std::string categoryOfDataType(const std::string& type) {
    if (type == "Integer" || type == "Decimal") return "Numeric";
    if (type == "Logical") return "Logical";
    if (type == "Date" || type == "DateTime") return "Datetime";
    return "Character";
}

}  // namespace

std::string DefineFieldFormulaCheck::replacePlaceholders(const std::string& sql,
                                                         std::vector<TaskScalarVariable> variables) {
    // The braces are part of the searched text, so a short name cannot hit inside a longer one.
    // Order matters when two variables share a base name: the one with the longer qualified name
    // sets the constant, and the stable sort lets the earlier one win a tie. The list is a copy,
    // so the caller's order is untouched.
    std::stable_sort(variables.begin(), variables.end(), [](const auto& a, const auto& b) {
        return a.qualifiedName.size() > b.qualifiedName.size();
    });
    std::string out = sql;
    for (const TaskScalarVariable& variable : variables) {
        const std::string constant = DuckDbTypeInference::variableTypedConstant(variable.dataType);
        out = config_text::replaceAll(out, "{{" + variable.qualifiedName + "}}", constant);
        if (variable.baseVariableName != variable.qualifiedName) {
            out = config_text::replaceAll(out, "{{" + variable.baseVariableName + "}}", constant);
        }
    }
    const std::string integer = DuckDbTypeInference::variableTypedConstant("Integer");
    std::string rest;
    std::size_t copied = 0;
    // Runs on the text after the known names are gone, so what it finds belongs to no listed
    // variable. The result is built in a separate string because the positions refer to the
    // unchanged text.
    for (const Placeholder& p : placeholders(out)) {
        rest += out.substr(copied, p.begin - copied) + integer;
        copied = p.end;
    }
    return rest + out.substr(copied);
}

std::vector<TaskScalarVariable> DefineFieldFormulaCheck::variablesForFormulaCheck(
    const std::optional<std::string>& projectPath, const std::string& formula,
    const std::vector<TaskScalarVariable>& variables, DuckDbManager& manager, const FormulaCheckCancel& cancel) {
    std::vector<TaskScalarVariable> result = variables;
    // Lower-cased names already covered. Each placeholder handled below is added, so a name used
    // twice in the formula is looked up once.
    std::set<std::string> known;
    for (const auto& v : variables) {
        known.insert(toLower(v.qualifiedName));
        known.insert(toLower(v.baseVariableName));
    }
    const bool withProject = projectPath && !config_text::isBlank(*projectPath);
    for (const Placeholder& p : placeholders(formula)) {
        if (p.name.empty() || known.count(toLower(p.name))) continue;
        // Leaves with a partial list; check tests the flag again right after the call and discards
        // it.
        if (isCancelled(cancel)) break;
        std::string type = "Integer";
        if (withProject) {
            try {
                // The quotes are stripped only for this test; the conversion gets the type as it
                // was read. A lookup that throws leaves the type at "Integer" instead of failing
                // the whole check.
                const auto duckType = DuckDbTypeInference::readSessionVariableDuckType(trim(*projectPath), p.name, manager);
                // An unset variable reads as the NULL type ("NULL", quoted): no answer.
                const std::string word = duckType ? config_text::toUpper(config_text::replaceAll(*duckType, "\"", "")) : "";
                if (!config_text::isBlank(word) && word != "NULL") {
                    type = DuckDbTypeInference::duckTypeToPropagatedDataType(*duckType);
                }
            } catch (const std::exception&) {
            }
        }
        const std::string source = taskKeySuffixFromQualifiedName(p.name).value_or(p.name);
        result.push_back({baseNameFromQualifiedOrPlain(p.name), p.name, source, source, "variable_value", type});
        known.insert(toLower(p.name));
    }
    return result;
}

// Cuts the placeholders out and accepts the formula only if blanks and plus signs remain: "{{a}} +
// {{b}}" passes, "{{a}} * 2" gives none. A placeholder without a matching variable also gives
// none.
std::optional<std::string> DefineFieldFormulaCheck::aclCategoryFromPlaceholderOnlyFormula(
    const std::string& formula, const std::vector<TaskScalarVariable>& variables) {
    const std::string text = trim(formula);
    const auto found = placeholders(text);
    if (found.empty()) return std::nullopt;
    std::string rest;
    std::size_t copied = 0;
    for (const Placeholder& p : found) {
        rest += text.substr(copied, p.begin - copied) + " ";
        copied = p.end;
    }
    rest += text.substr(copied);
    for (char c : rest) {
        if (c != '+' && !config_text::isBlankChar(c)) return std::nullopt;
    }
    std::optional<std::string> combined;
    for (const Placeholder& p : found) {
        const TaskScalarVariable* match = nullptr;
        for (const auto& v : variables) {
            if (v.qualifiedName == p.name || v.baseVariableName == p.name ||
                config_text::equalsIgnoreCase(v.qualifiedName, p.name)) {
                match = &v;
                break;
            }
        }
        if (!match) return std::nullopt;
        const std::string category = categoryOfDataType(match->dataType);
        if (!combined) {
            combined = category;
        } else if (*combined != category) {
            // Different categories merge to Numeric if either is Numeric, else to Character:
            // Datetime with Logical gives Character, and a later Numeric turns that into Numeric.
            // The order of the placeholders does not change the outcome.
            combined = (*combined == "Numeric" || category == "Numeric") ? "Numeric" : "Character";
        }
    }
    return combined;
}

DefineFieldFormulaCheckResult DefineFieldFormulaCheck::check(const Input& input, DuckDbManager& manager,
                                                             const FormulaCheckCancel& cancel) {
    const std::string formula = trim(input.formula);
    if (formula.empty()) return DefineFieldFormulaCheckResult::failure("Enter a default formula first.");
    if (input.isConditional && input.conditions.empty()) {
        return DefineFieldFormulaCheckResult::failure("Conditional field is on but no conditions have been added.");
    }
    // These are the catalog's placeholder words, which the user has to replace by hand. They are
    // reported before any SQL is built, so the message can list them.
    if (FormulaPlaceholderCatalog::hasUnresolvedPlaceholders(formula)) {
        const auto words = FormulaPlaceholderCatalog::listUnresolvedPlaceholders(formula);
        return DefineFieldFormulaCheckResult::failure("Replace placeholder" + std::string(words.size() == 1 ? "" : "s") +
                                                      ": " + config_text::join(words, ", "));
    }
    std::vector<std::string> names;
    for (const AclField& field : input.fields) names.push_back(field.name);
    std::string expression;
    try {
        expression = buildDefineFieldSqlExpression(input.conditions, names, formula, input.isConditional);
    } catch (const std::exception&) {
        return DefineFieldFormulaCheckResult::failure("Formula not valid.");
    }
    // Polled before and after the variable lookup, since that step may itself query the project
    // once per unknown name.
    if (isCancelled(cancel)) return cancelled();
    const auto variables = variablesForFormulaCheck(input.projectPath, formula, input.variables, manager, cancel);
    if (isCancelled(cancel)) return cancelled();
    expression = replacePlaceholders(expression, variables);

    std::optional<std::string> type;
    try {
        type = DuckDbTypeInference::inferTypeViaDescribe(input.projectPath, input.fields, expression, {}, manager);
    } catch (const std::exception&) {
        // Only an exception leads to this second try, which leaves the project out; an empty
        // answer does not. If this one throws too, the type stays unset and the text rules below
        // decide.
        try {
            type = DuckDbTypeInference::inferTypeViaDescribe(std::nullopt, input.fields, expression, {}, manager);
        } catch (const std::exception&) {
        }
    }
    if (isCancelled(cancel)) return cancelled();
    if (type && !trim(*type).empty()) {
        const std::string category = DuckDbTypeInference::duckTypeToAclCategory(*type);
        const std::string sqlType = DuckDbTypeInference::duckTypeToSqlDdl(*type);
        DefineFieldFormulaCheckResult result{true, successMessage(category, sqlType), category, sqlType, *type};
        // Looks at the formula as typed, so a "/" that occurs only in a condition does not raise
        // the warning. Both parts are needed: a DOUBLE without a division, or a division with
        // another type, gets no note.
        if (sqlType == "DOUBLE" && dividesOutsideQuotes(formula)) {
            result.floatingPointDivision = true;
            result.message += " A division is computed in floating point: its values are not exact.";
        }
        return result;
    }
    // No usable answer from DuckDB. "{{a}} + {{b}}" with two integer variables still succeeds here
    // as Numeric with BIGINT, unless the first rule has already found a category.
    std::optional<std::string> category = DuckDbTypeInference::syncAclCategoryIfObvious(formula, input.fields);
    if (!category) category = aclCategoryFromPlaceholderOnlyFormula(formula, variables);
    if (!category) return DefineFieldFormulaCheckResult::failure("Formula not valid.");
    const std::string sqlType = *category == "Numeric" ? "BIGINT" : *category == "Logical" ? "BOOLEAN" : "VARCHAR";
    // The empty last value tells the caller that the type was derived from the text and not
    // reported by DuckDB.
    return {true, successMessage(*category, sqlType), *category, sqlType, std::nullopt};
}

}  // namespace fernhollow
