/*
 * Learns an expression's type by letting DuckDB prepare a SELECT over invented columns and reading
 * the type of the described result column. bindExpressionForVirtualSchema rewrites placeholders
 * and getvariable calls as column references, and buildVirtualSchemaSelect offers columns under
 * the same names, so the two must agree on naming. inferTypeViaDescribe prepares the combined text
 * in the project, if one is given, and otherwise or on failure in a per-thread in-memory database.
 * Its public wrappers then pass the DuckDB type name through one of the mappings near the end,
 * each of which folds many types into a few.
 */
#include "core/variables/duckdb_type_inference.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/duckdb/duckdb_handles.h"
#include "core/duckdb/duckdb_manager.h"
#include "core/duckdb/statement_description.h"
#include "core/records/variable_data_type.h"
#include "core/sql_utils/duckdb_type_map.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/variable_text_utils.h"

namespace fernhollow {
namespace {

using variable_text::contains;
using variable_text::toLower;
using variable_text::toUpper;
using variable_text::trim;
namespace vdt = variable_data_type;

// Must stay in lower case: typeFromDescribedColumns compares it with a lower-cased column name.
constexpr const char* kExpressionColumn = "__qxj_expr";

// Every name of the virtual schema is quoted: DuckDB matches quoted names without regard to
// case, and a field called Order or Date would otherwise break the whole probe.
std::string schemaName(const std::string& name) { return "\"" + variable_text::replaceAll(name, "\"", "\"\"") + "\""; }

// Whole-word (ASCII \b), case-insensitive replacement of a name that may start or end with
// non-word characters, as the regular expression "\b" + name + "\b" would do.
std::string replaceWholeWordIgnoringCase(const std::string& text, const std::string& word,
                                         const std::string& replacement) {
    // An empty word would match without moving i forward, and the loop would not end.
    if (word.empty()) return text;
    // A boundary has a word character on exactly one side, and the ends of the text count as
    // non-word. For "rowid", "rowid+1" matches because positions 0 and 5 are both boundaries;
    // "rowid2" fails at position 5.
    auto boundary = [&](size_t position) {
        bool before = position > 0 && DuckDbLiteralTypes::isWordChar(text[position - 1]);
        bool after = position < text.size() && DuckDbLiteralTypes::isWordChar(text[position]);
        return before != after;
    };
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        if (i + word.size() <= text.size() &&
            variable_text::equalsIgnoreCase(std::string_view(text).substr(i, word.size()), word) && boundary(i) &&
            boundary(i + word.size())) {
            result += replacement;
            // The scan goes on behind the match in the original text, so a replacement is not
            // searched again.
            i += word.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

size_t skipSpaces(const std::string& text, size_t i) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

// A parsed call: end is the position just after the closing parenthesis, where the caller resumes
// copying, and name has its doubled quotes already made single.
struct GetVariableCall {
    size_t end;
    std::string name;
};

// getvariable ( '<name>' ) at i, any case, with '' inside the name.
std::optional<GetVariableCall> getVariableCallAt(const std::string& text, size_t i) {
    static const std::string keyword = "getvariable";
    if (!variable_text::startsWithIgnoreCase(std::string_view(text).substr(i), keyword)) return std::nullopt;
    size_t p = skipSpaces(text, i + keyword.size());
    if (p >= text.size() || text[p] != '(') return std::nullopt;
    p = skipSpaces(text, p + 1);
    if (p >= text.size() || text[p] != '\'') return std::nullopt;
    std::string name;
    for (++p; p < text.size(); ++p) {
        // A doubled quote adds one quote to the name and skips both characters, while a lone quote
        // ends the name: 'a''b' yields a'b.
        if (text[p] != '\'') {
            name += text[p];
        } else if (p + 1 < text.size() && text[p + 1] == '\'') {
            name += '\'';
            ++p;
        } else {
            break;
        }
    }
    // The text ended before the closing quote. The result is none, as for each other mismatch
    // here, and the caller copies the characters unchanged.
    if (p >= text.size()) return std::nullopt;
    p = skipSpaces(text, p + 1);
    if (p >= text.size() || text[p] != ')') return std::nullopt;
    return GetVariableCall{p + 1, std::move(name)};
}

// Picks the virtual column that stands for a variable read through getvariable. The first variable
// whose qualified or base name matches, ignoring case, decides. For a variable vCount.Task001 with
// base vCount, the name VCOUNT gives the column vCount and the full name gives vCount.Task001;
// buildVirtualSchemaSelect offers both.
std::string columnForGetVariable(const std::string& name, const std::vector<TaskScalarVariable>& variables) {
    using variable_text::equalsIgnoreCase;
    for (const auto& variable : variables) {
        const std::string& qualified = variable.qualifiedName;
        const std::string& base = variable.baseVariableName;
        if (qualified != name && base != name && !equalsIgnoreCase(qualified, name) && !equalsIgnoreCase(base, name)) {
            continue;
        }
        if (equalsIgnoreCase(base, name) && base != qualified) return quoteFieldName(base);
        return quoteFieldName(qualified);
    }
    // No variable in scope matches, so the name itself becomes a column reference, which binds
    // only if the virtual schema happens to have such a column.
    return quoteFieldName(name);
}

// Result columns of the one statement of the text, prepared in an empty in-memory database.
// Nothing is ever run there, so one per thread serves every probe: opening a database for each
// keystroke's probe would cost most of its time.
std::vector<std::pair<std::string, std::string>> describeInMemory(const std::string& sql) {
    // The database is declared before the connection that uses it: thread_local objects are
    // destroyed in reverse order, so the connection goes first at the end of the thread.
    thread_local DuckDbDatabaseHandle database(":memory:", {});
    thread_local DuckDbConnectionHandle connection(database);
    const auto description = describeSingleStatementOn(connection.get(), sql);
    // A text that cannot be described, or that is not a SELECT, gives an empty list, which
    // typeFromDescribedColumns turns into no type.
    if (!description || description->statement.type != DUCKDB_STATEMENT_TYPE_SELECT) return {};
    std::vector<std::pair<std::string, std::string>> columns;
    for (const auto& column : description->columns) columns.emplace_back(column.name, column.typeName);
    return columns;
}

// The same probe through the manager's connection. The caller must already hold the project and
// keep holding it until this returns; exceptions from the manager pass through to it.
std::vector<std::pair<std::string, std::string>> describeInProject(DuckDbManager& manager, const std::string& sql) {
    const PreparedStatementDescription description = manager.describeSingleStatement(sql);
    if (description.statement.type != DUCKDB_STATEMENT_TYPE_SELECT) return {};
    std::vector<std::pair<std::string, std::string>> columns;
    for (const auto& column : description.columns) columns.emplace_back(column.name, column.typeName);
    return columns;
}

}  // namespace

std::optional<std::string> DuckDbTypeInference::inferSqlDdlFromExpression(
    const OptionalPath& projectPath, const std::vector<AclField>& fields, const std::string& expression,
    const std::vector<TaskScalarVariable>& variables, DuckDbManager& manager) {
    auto type = inferTypeViaDescribe(projectPath, fields, expression, variables, manager);
    // An unknown type has to stop here: duckTypeToSqlDdl answers VARCHAR for whatever it does not
    // recognise, so a failed probe would otherwise look like a text column.
    if (!type || type->empty()) return std::nullopt;
    return duckTypeToSqlDdl(*type);
}

std::optional<std::string> DuckDbTypeInference::inferPropagatedDataTypeForRhs(const OptionalPath& projectPath,
                                                                              const std::string& value,
                                                                              DuckDbManager& manager) {
    // With no fields and no variables the SELECT reads from the dummy column of
    // buildVirtualSchemaSelect. A value such as 1 + 2 still gets a type, while one that names an
    // ordinary column does not bind.
    auto type = inferTypeViaDescribe(projectPath, {}, value, {}, manager);
    if (!type || type->empty()) return std::nullopt;
    return duckTypeToPropagatedDataType(*type);
}

std::optional<std::string> DuckDbTypeInference::inferTypeViaDescribe(const OptionalPath& projectPath,
                                                                     const std::vector<AclField>& fields,
                                                                     const std::string& expression,
                                                                     const std::vector<TaskScalarVariable>& variables,
                                                                     DuckDbManager& manager) {
    if (trim(expression).empty()) return std::nullopt;
    // The DESCRIBE text is the documented probe; what is prepared is its SELECT, so that nothing
    // runs and a ";" in the expression makes more than one statement, which is refused.
    const std::string describe = buildDescribeInferenceQuery(fields, trim(expression), variables);
    // Relies on buildDescribeInferenceQuery starting its text with exactly these nine characters,
    // "DESCRIBE " with its space. If that prefix changes, this cut must change with it.
    const std::string select = describe.substr(std::string("DESCRIBE ").size());
    if (projectPath && !variable_text::isBlank(*projectPath)) {
        std::optional<std::string> type;
        try {
            // Kept in a named variable so that the hold lasts through the probe on the next line;
            // a temporary would be released at the end of its own statement.
            const auto held = manager.holdProject(*projectPath);
            type = typeFromDescribedColumns(describeInProject(manager, select));
        } catch (const std::exception&) {
            // Not the project the user holds, or a probe it refuses: typed as without a project.
        }
        // A project probe that succeeded without finding a type falls through to the in-memory
        // probe, just like one that threw.
        if (type) return type;
    }
    try {
        return typeFromDescribedColumns(describeInMemory(select));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Looks for the expression column by name first. Failing that, a single result column is accepted
// under any name, but with several unnamed candidates no choice is made. Blank type names count as
// missing.
std::optional<std::string> DuckDbTypeInference::typeFromDescribedColumns(
    const std::vector<std::pair<std::string, std::string>>& columns) {
    for (const auto& [name, type] : columns) {
        if (toLower(name) == kExpressionColumn && !trim(type).empty()) return trim(type);
    }
    if (columns.size() == 1 && !trim(columns.front().second).empty()) return trim(columns.front().second);
    return std::nullopt;
}

// Puts the probe together. For the expression Amount * 2 and one field Amount without decimals the
// result is, on fewer lines, DESCRIBE SELECT (Amount * 2) AS __qxj_expr FROM (SELECT CAST(NULL AS
// BIGINT) AS "Amount") AS __qxj_ctx LIMIT 0, provided the field's type is numeric.
std::string DuckDbTypeInference::buildDescribeInferenceQuery(const std::vector<AclField>& fields,
                                                             const std::string& expression,
                                                             const std::vector<TaskScalarVariable>& variables) {
    const std::string bound = bindExpressionForVirtualSchema(expression, fields, variables);
    // The replacement serves only as a test: the text changes exactly when rowid occurs as a whole
    // word. It looks at the bound expression, since that is the text DuckDB will see, and the
    // replaced copy is thrown away.
    const bool withRowid = replaceWholeWordIgnoringCase(bound, "rowid", "#") != bound;
    return "DESCRIBE SELECT (" + bound + ") AS " + kExpressionColumn + " FROM (" +
           buildVirtualSchemaSelect(fields, withRowid, variables) + ") AS __qxj_ctx LIMIT 0";
}

// Builds the inner SELECT, with one typed column for each distinct name. Fields give typed NULLs,
// and a variable gives the same constant under its qualified and its base name, so an expression
// may use either.
std::string DuckDbTypeInference::buildVirtualSchemaSelect(const std::vector<AclField>& fields, bool withRowid,
                                                          const std::vector<TaskScalarVariable>& variables) {
    std::vector<std::string> items;
    std::set<std::string> used;
    auto add = [&](const std::string& name, const std::string& valueSql) {
        // The first use of a name wins, ignoring case, so the order of the calls below sets the
        // priority: rowid, then fields, then variables. If vCount.Task001 and vCount.Task002 share
        // the base vCount, that column takes the type of the first in the list.
        if (name.empty() || !used.insert(toLower(name)).second) return;
        items.push_back(valueSql + " AS " + schemaName(name));
    };
    if (withRowid) add("rowid", "CAST(0 AS BIGINT)");
    for (const auto& field : fields) add(field.name, "CAST(NULL AS " + aclFieldToSqlCastType(field) + ")");
    for (const auto& variable : variables) {
        const std::string constant = variableTypedConstant(variable.dataType);
        add(variable.qualifiedName, constant);
        add(variable.baseVariableName, constant);
    }
    // The outer query needs a FROM source with at least one column, so an expression without
    // fields or variables, such as 1 + 1, can still be prepared.
    if (items.empty()) return "SELECT CAST(NULL AS VARCHAR) AS __qxj_dummy WHERE false";
    std::string select = "SELECT\n    ";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) select += ",\n    ";
        select += items[i];
    }
    return select;
}

// Rewrites the expression in four passes whose order matters: placeholders of known variables
// become columns, the remaining placeholders become getvariable calls, getvariable calls become
// columns, and last the field names that need quotes get them. Each pass works on the result of
// the one before.
std::string DuckDbTypeInference::bindExpressionForVirtualSchema(const std::string& expression,
                                                                const std::vector<AclField>& fields,
                                                                const std::vector<TaskScalarVariable>& variables) {
    std::string bound = expression;
    // Pointers are sorted so that the caller's list keeps its order; they stay valid because the
    // list outlives this call.
    std::vector<const TaskScalarVariable*> byLength;
    for (const auto& variable : variables) byLength.push_back(&variable);
    std::stable_sort(byLength.begin(), byLength.end(), [](const auto* a, const auto* b) {
        return a->qualifiedName.size() > b->qualifiedName.size();
    });
    for (const auto* variable : byLength) {
        bound = variable_text::replaceAll(bound, "{{" + variable->qualifiedName + "}}",
                                          quoteFieldName(variable->qualifiedName));
        // When both names are equal, the replacement above has already dealt with the placeholder.
        if (variable->baseVariableName != variable->qualifiedName) {
            bound = variable_text::replaceAll(bound, "{{" + variable->baseVariableName + "}}",
                                              quoteFieldName(variable->baseVariableName));
        }
    }

    // A placeholder no variable in scope names reads the session: its name goes into getvariable
    // as a quoted literal, so no name can add SQL of its own.
    std::string withSession;
    for (size_t i = 0; i < bound.size();) {
        const size_t open = bound.find("{{", i);
        const size_t close = open == std::string::npos ? std::string::npos : bound.find("}}", open + 2);
        // No complete pair of braces is left, so the rest, including an unclosed "{{", is copied
        // as it stands.
        if (close == std::string::npos) {
            withSession.append(bound, i, std::string::npos);
            break;
        }
        withSession.append(bound, i, open - i);
        // In "a + {{x}}", open is 4 and close is 7, so the name is the 7 - 4 - 2 = 1 character at
        // position 6, and the scan resumes at 9.
        withSession += "getvariable(" + duckDbSqlStringLiteral(trim(bound.substr(open + 2, close - open - 2))) + ")";
        i = close + 2;
    }
    bound = std::move(withSession);

    std::string withColumns;
    // This pass also meets the calls written by the loop above. That is how "{{ vCount }}", whose
    // inner spaces kept it from matching exactly, still reaches the vCount column: it was trimmed
    // to getvariable('vCount') first.
    for (size_t i = 0; i < bound.size();) {
        if (auto call = getVariableCallAt(bound, i)) {
            withColumns += columnForGetVariable(call->name, variables);
            i = call->end;
        } else {
            withColumns += bound[i++];
        }
    }
    bound = std::move(withColumns);

    std::vector<const AclField*> fieldsByLength;
    for (const auto& field : fields) fieldsByLength.push_back(&field);
    std::stable_sort(fieldsByLength.begin(), fieldsByLength.end(),
                     [](const auto* a, const auto* b) { return a->name.size() > b->name.size(); });
    for (const auto* field : fieldsByLength) {
        // A name that is a simple identifier needs no rewriting and stays as the expression has
        // it.
        if (isSimpleIdentifier(field->name)) continue;
        bound = replaceWholeWordIgnoringCase(bound, field->name, quoteFieldName(field->name));
    }
    return bound;
}

std::optional<std::string> DuckDbTypeInference::readSessionVariableDuckType(const std::string& projectPath,
                                                                            const std::string& name,
                                                                            DuckDbManager& manager) {
    const std::string trimmed = trim(name);
    if (trimmed.empty()) return std::nullopt;
    // Stands outside the try on purpose of the contract: a failure to hold the project reaches the
    // caller, while a failing query below gives none. The hold lasts until the function returns.
    const auto held = manager.holdProject(projectPath);
    try {
        // The name goes in as a quoted literal, so quotes inside it cannot end the string early.
        DbRows rows = manager.query("SELECT typeof(getvariable(" + duckDbSqlStringLiteral(trimmed) + ")) AS __t");
        if (rows.empty()) return std::nullopt;
        const DbValue& type = rows.front().get("__t");
        if (isNull(type)) return std::nullopt;
        std::string text = trim(dbValueText(type));
        if (text.empty()) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string DuckDbTypeInference::duckTypeToAclCategory(const std::string& type) {
    return DuckDbTypeMap::categoryOf(type);
}

// Sorts a DuckDB type into one of the variable data types, with text for whatever no test matches.
// The first matching test decides, so the order of the tests is part of the result.
std::string DuckDbTypeInference::duckTypeToPropagatedDataType(const std::string& type) {
    const std::string t = toUpper(trim(type));
    if (contains(t, "BOOL")) return vdt::kLogical;
    if (containsIntegerWord(t)) return vdt::kInteger;
    // DECIMAL is searched for inside the text because DuckDB reports it with width and scale, as
    // in DECIMAL(18,2).
    if (contains(t, "DOUBLE") || contains(t, "FLOAT") || contains(t, "DECIMAL") || t == "REAL" || t == "NUMERIC") {
        return vdt::kDecimal;
    }
    if (t == "DATE") return vdt::kDate;
    if (contains(t, "TIMESTAMP") || t == "TIME") return vdt::kDateTime;
    return vdt::kText;
}

std::string DuckDbTypeInference::duckTypeToSqlDdl(const std::string& type) {
    const std::string t = toUpper(trim(type));
    // UBIGINT has to be caught before the next test, which would find BIGINT inside it: its values
    // reach 2^64 - 1, beyond the 2^63 - 1 of a signed BIGINT.
    if (contains(t, "HUGEINT") || t == "UBIGINT") return "HUGEINT";
    // The narrower integers, signed or not, all fit in BIGINT; UINT also covers UINTEGER.
    if (contains(t, "BIGINT") || t == "INTEGER" || t == "INT" || contains(t, "SMALLINT") || contains(t, "TINYINT") ||
        contains(t, "UINT")) {
        return "BIGINT";
    }
    if (contains(t, "DOUBLE") || t == "FLOAT" || t == "REAL" || contains(t, "DECIMAL") || t == "NUMERIC") {
        return "DOUBLE";
    }
    if (contains(t, "BOOL")) return "BOOLEAN";
    if (t == "DATE") return "DATE";
    // Searched for inside the text so that variants such as TIMESTAMP WITH TIME ZONE and
    // TIMESTAMP_NS match too.
    if (contains(t, "TIMESTAMP")) return "TIMESTAMP";
    if (t == "TIME") return "TIME";
    return "VARCHAR";
}

std::string DuckDbTypeInference::aclFieldToSqlCastType(const AclField& field) {
    const std::string t = toUpper(trim(field.type));
    if (t == "LOGICAL" || t == "BOOLEAN" || t == "BOOL") return "BOOLEAN";
    if (t == "DATE") return "DATE";
    if (t == "DATETIME" || t == "TIMESTAMP") return "TIMESTAMP";
    // A field that still carries its DuckDB DECIMAL type never probes as an integer.
    if (t.rfind("DECIMAL", 0) == 0 || t.rfind("NUMERIC(", 0) == 0) return "DOUBLE";
    // Absent decimals count as none: a numeric field becomes DOUBLE only with at least one
    // decimal, otherwise BIGINT.
    if (isNumericFieldType(t)) return field.decimals && *field.decimals >= 1 ? "DOUBLE" : "BIGINT";
    // A length below 1 leaves the width out, while 20 gives VARCHAR(20).
    return field.length < 1 ? "VARCHAR" : "VARCHAR(" + std::to_string(field.length) + ")";
}

std::string DuckDbTypeInference::variableTypedConstant(const std::string& dataType) {
    static const std::vector<std::pair<std::string, std::string>> constants = {
        {vdt::kInteger, "CAST(100 AS BIGINT)"},
        {vdt::kDecimal, "CAST(100.5 AS DOUBLE)"},
        {vdt::kLogical, "CAST(true AS BOOLEAN)"},
        {vdt::kDate, "CAST(DATE '2020-01-01' AS DATE)"},
        {vdt::kDateTime, "CAST(TIMESTAMP '2020-01-01 12:00:00' AS TIMESTAMP)"},
    };
    for (const auto& [type, constant] : constants) {
        if (type == dataType) return constant;
    }
    return "CAST('default' AS VARCHAR)";
}

}  // namespace fernhollow
