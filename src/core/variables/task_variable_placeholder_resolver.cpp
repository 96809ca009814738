/*
 * Finds placeholders, looks up their values in DuckDB and splices them into the text. The shape of
 * a name decides its route: without a dot it is a session variable, with a built-in base it is a
 * column of the task's table, and with another base it is sought in the session and then in the
 * task's table. Queries alias the value as __v and its type as __t, so one helper can unpack them.
 * A failed fallback query only moves the search on, and a route that runs out of sources throws.
 * No values are kept between placeholders, so a repeated name is looked up again.
 */
#include "core/variables/task_variable_placeholder_resolver.h"

#include <functional>

#include "core/duckdb/duckdb_manager.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/variable_text_utils.h"
#include "core/variables/builtin_variable_specs.h"
#include "core/variables/placeholder_scanner.h"

namespace fernhollow {
namespace {

using variable_text::replaceAll;

// Inner quotes are doubled, so a task named a"b is read as the table "a""b" and the name cannot
// end the identifier early.
std::string quoteIdentifier(const std::string& name) { return "\"" + replaceAll(name, "\"", "\"\"") + "\""; }

std::string errorText(const std::exception& error) {
    // Callers catch std::exception, so the cast recovers the DuckDB exception's own text form
    // where there is one.
    if (const auto* db = dynamic_cast<const DuckDbException*>(&error)) return db->toString();
    return error.what();
}

// Being noreturn lets the lookup functions end in a call to fail without a return value after it.
[[noreturn]] void fail(const std::string& message) { throw TaskVariableResolutionException(message); }

std::optional<PlaceholderValue> firstValue(const DbRows& rows) {
    if (rows.empty()) return std::nullopt;
    return PlaceholderValue{rows.front().get("__v"), dbValueText(rows.front().get("__t"))};
}

// getvariable of one name with its type; none on failure or no row.
std::optional<PlaceholderValue> typedSessionValue(DuckDbManager& manager, const std::string& name) {
    // The name is passed as a quoted SQL literal because it comes from the user's text and may
    // contain quotes.
    const std::string literal = duckDbSqlStringLiteral(name);
    try {
        return firstValue(
            manager.query("SELECT typeof(getvariable(" + literal + ")) AS __t, getvariable(" + literal + ") AS __v"));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// getvariable of one name; none on failure, no row or a null value.
std::optional<PlaceholderValue> sessionValue(DuckDbManager& manager, const std::string& name) {
    auto value = typedSessionValue(manager, name);
    // getvariable gives null for a name that is not set, so a null here means "try the next
    // source" and not "the value is null".
    if (value && !isNull(value->value)) return value;
    return std::nullopt;
}

// The session list, for names that differ from the set name only in case.
std::optional<PlaceholderValue> scanSessionVariables(DuckDbManager& manager, const std::string& name) {
    try {
        for (const auto& row : manager.query("SELECT * FROM duckdb_variables()")) {
            const DbValue* listedName = nullptr;
            const DbValue* value = nullptr;
            const DbValue* type = nullptr;
            // Columns are found by lower-cased name, not by position, and the first match is kept.
            // The pointers refer into the current row and are not used beyond this iteration.
            for (size_t i = 0; i < row.size(); ++i) {
                const std::string column = variable_text::toLower(row.columnName(i));
                if (column == "name" && !listedName) listedName = &row.value(i);
                if (column == "value" && !value) value = &row.value(i);
                if (column == "type" && !type) type = &row.value(i);
            }
            if (!listedName || isNull(*listedName)) continue;
            const std::string trimmed = variable_text::trim(dbValueText(*listedName));
            if (trimmed.empty()) continue;
            const std::string unquoted = variable_text::unquoteListedName(trimmed);
            if (unquoted != name && !variable_text::equalsIgnoreCase(unquoted, name)) continue;
            // The list holds values as text ("NULL" for a null); the listed name gives the typed value.
            if (auto typed = typedSessionValue(manager, unquoted)) return *typed;
            // Reached only when the typed query failed: the listed text is used with the listed
            // type in upper case, so integer becomes INTEGER.
            return PlaceholderValue{value ? *value : DbValue{},
                                    variable_text::toUpper(type ? dbValueText(*type) : std::string())};
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The working names (vLimit.Task024) the session holds for a bare name, for the message.
std::string workingNamesHint(DuckDbManager& manager, const std::string& name) {
    std::string names;
    try {
        // A prefix, not a LIKE pattern: "_" and "%" in a variable's name are its own letters.
        for (const auto& row : manager.query("SELECT name FROM duckdb_variables() WHERE starts_with(lower(name), lower(" +
                                             duckDbSqlStringLiteral(name + ".") + ")) ORDER BY name")) {
            names += (names.empty() ? "{{" : ", {{") + dbValueText(row.value(0)) + "}}";
        }
    } catch (const std::exception&) {
        // The hint is an extra to an error already being reported, so a failure here must not
        // replace that error.
        return {};
    }
    return names.empty() ? std::string() : ". The flow sets it as " + names + ": write that name in the task";
}

PlaceholderValue plainSessionVariable(DuckDbManager& manager, const std::string& name) {
    // The exact name comes first because it needs one small query. A variable that is set to null
    // fails this step, but the scan finds it in the list and returns the null, so it is not
    // reported as missing.
    if (auto value = sessionValue(manager, name)) return *value;
    if (auto value = scanSessionVariables(manager, name)) return *value;
    fail("Variable not found: {{" + name + "}}" + workingNamesHint(manager, name));
}

PlaceholderValue builtinVariable(DuckDbManager& manager, const std::string& name, const BuiltinVariableSpec& spec,
                                 const std::string& key) {
    const std::string column = quoteIdentifier(spec.resultColumn);
    // The table name is the part after the last dot: a count named vCount.Task003 reads from
    // "Task003".
    std::string sql = "SELECT typeof(" + column + ") AS __t, " + column + " AS __v FROM " + quoteIdentifier(key);
    // Some built-in variables share a result table with others, and the filter picks the row of
    // this one.
    if (spec.variableNameFilter) sql += " WHERE variable_name = " + duckDbSqlStringLiteral(*spec.variableNameFilter);
    sql += " LIMIT 1";
    DbRows rows;
    try {
        rows = manager.query(sql);
    } catch (const std::exception& error) {
        // A failed query and an empty result get different messages, so the user can tell a
        // missing table from a task that produced no rows.
        fail("Variable not found or source table missing: {{" + name + "}} (" + errorText(error) + ")");
    }
    if (auto value = firstValue(rows)) return *value;
    fail("Variable source has no rows: {{" + name + "}}");
}

// A Set Variable variable lives in the session under base.key (or base), else in the task's table.
PlaceholderValue setVariableOrSessionVariable(DuckDbManager& manager, const std::string& name,
                                              const std::string& base, const std::string& key) {
    // The qualified name goes first, so another task's bare variable of the same name does not
    // hide this task's value.
    for (const std::string& candidate : {base + "." + key, base}) {
        if (auto value = sessionValue(manager, candidate)) return *value;
    }
    try {
        auto value = firstValue(manager.query("SELECT typeof(variable_value) AS __t, variable_value AS __v FROM " +
                                              quoteIdentifier(key) + " WHERE variable_name = " +
                                              duckDbSqlStringLiteral(base) + " LIMIT 1"));
        // Unlike the session step, a row found here is accepted even when its value is null.
        if (value) return *value;
    } catch (const std::exception&) {
    }
    fail("Variable not found: {{" + name + "}}");
}

}  // namespace

bool TaskVariablePlaceholderResolver::containsPlaceholders(const std::string& text) {
    return containsPlaceholderPattern(text);
}

PlaceholderValue TaskVariablePlaceholderResolver::lookupValue(const std::string& name, DuckDbManager& manager) {
    if (name.empty()) fail("Empty variable reference: {{" + name + "}}");
    // The last dot splits the name, so rate.low.Task003 has base rate.low and key Task003.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return plainSessionVariable(manager, name);
    // A leading or trailing dot would leave the base or the key empty, so .Task003 and vCount. are
    // both refused before any query.
    if (dot == 0 || dot + 1 == name.size()) {
        fail("Invalid variable reference: {{" + name + "}} (use {{name.TaskId}} or {{sessionVariable}})");
    }
    const std::string base = name.substr(0, dot);
    const std::string key = name.substr(dot + 1);
    // Built-in bases are tested first, so a session variable named vCount.Task003 is not consulted
    // when vCount is a built-in.
    if (auto spec = builtinVariableSpecFor(base)) return builtinVariable(manager, name, *spec, key);
    return setVariableOrSessionVariable(manager, name, base, key);
}

std::string TaskVariablePlaceholderResolver::resolve(const std::string& text, DuckDbManager& manager,
                                                     TaskVariableResolveMode mode) {
    const auto occurrences =
        scanPlaceholders(text, PlaceholderScanOptions{mode == TaskVariableResolveMode::plain});
    if (occurrences.empty()) return text;
    // Built from the original text piece by piece, so an inserted value is never searched for
    // the next placeholder.
    std::string resolved;
    // Marks the end of the original text already handled. In "n={{x}};" the placeholder starts at
    // 2 with length 5, so "n=" is copied, the value follows, and copying resumes at 7 with ";".
    size_t copied = 0;
    for (const auto& occurrence : occurrences) {
        const std::string name = variable_text::trim(occurrence.innerText);
        const PlaceholderValue value = lookupValue(name, manager);
        resolved.append(text, copied, occurrence.start - copied);
        // The formatter gets the original text and the occurrence, whose offsets do not fit the
        // partly built result.
        resolved += PlaceholderValueFormatter::formatAt(value, mode, text, occurrence, name);
        copied = occurrence.start + occurrence.length;
    }
    // The tail after the last placeholder is copied here; without this step it would be lost.
    resolved.append(text, copied, std::string::npos);
    return resolved;
}

}  // namespace fernhollow
