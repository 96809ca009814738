/*
 * Turns what DuckDB reports about tables into the names and field layouts that the Open Table
 * editor shows. One path filters the rows of a table listing down to displayable names. The other
 * builds a query for one table, runs it through a caller-supplied function and maps each returned
 * column to an AclField by its type text. Nothing here holds a connection or keeps state between
 * calls, so the mapping can be exercised with hand-made rows.
 */
#include "core/task_editors/open_table_fields.h"
#include "core/sql_generators/task_table_names.h"

#include "core/table_viewer/table_viewer_sql.h"

#include <iostream>
#include <regex>

#include "core/acl/acl_field_category.h"
#include "core/utils/config_text.h"
#include "core/sql_utils/sql_quoting.h"

namespace fernhollow::open_table_fields {

namespace {

using config_text::contains;
using config_text::toLower;
using config_text::toUpper;
using config_text::trim;

// More than nine digits gives the fallback, because ten can exceed an int and make std::stoi
// throw. "999999999" is still read, "9999999999" is not. Callers pass digits captured by a regex,
// so signs and letters do not reach it.
int readNumber(const std::string& digits, int fallback) {
    if (digits.empty() || digits.size() > 9) return fallback;
    return std::stoi(digits);
}

// Expects upper-case text. The pattern is anchored, so "INT" matches but "INTERVAL" does not; a
// type with INTEGER anywhere in it is accepted as well.
bool isWholeNumberType(const std::string& t) {
    static const std::regex whole(R"(^U?(TINYINT|SMALLINT|INTEGER|INT|BIGINT|HUGEINT)$|^(INT[1248]|LONG|SHORT)$)");
    return std::regex_search(t, whole) || contains(t, "INTEGER");
}

std::string textOf(const DbValue& value) {
    return isNull(value) ? std::string() : dbValueText(value);
}

}  // namespace

AclField fieldFromDuckDbColumn(const std::string& name, const std::string& type) {
    const std::string t = toUpper(trim(type));
    auto field = [&](const char* category, int length, std::optional<int> decimals = std::nullopt) {
        return AclField(name, normalizeAclFieldCategory(category), 1, length, decimals);
    };
    // Tested before the other types so that a declared precision and scale are kept.
    if (contains(t, "DECIMAL") || contains(t, "NUMERIC")) {
        static const std::regex precision(R"((?:DECIMAL|NUMERIC)\((\d+),(\d+)\))", std::regex::icase);
        std::smatch match;
        // DECIMAL(12,3) becomes length 12 with 3 decimals.
        if (std::regex_search(t, match, precision)) {
            return field("Numeric", readNumber(match[1].str(), 10), readNumber(match[2].str(), 0));
        }
        return field("Numeric", 18, 2);
    }
    // The 64-bit and 128-bit types get length 18 and the rest get 10, so UBIGINT yields 18 and
    // SMALLINT yields 10. Decimals stay unset.
    if (isWholeNumberType(t)) {
        const bool wide = contains(t, "BIGINT") || contains(t, "HUGEINT") || t == "INT8" || t == "LONG";
        return field("Numeric", wide ? 18 : 10);
    }
    if (t == "DOUBLE" || t == "REAL" || t == "FLOAT" || t == "FLOAT4" || t == "FLOAT8") return field("Numeric", 18, 4);
    if (t == "BOOLEAN" || t == "BOOL") return field("Logical", 1);
    if (t == "DATE") return field("Date", 8);
    // A substring test, so TIMESTAMP WITH TIME ZONE and TIMESTAMP_NS land here too. The plain TIME
    // types are compared exactly below and cannot catch them.
    if (contains(t, "TIMESTAMP") || t == "DATETIME") return field("Datetime", 20);
    if (t == "TIME" || t == "TIME WITH TIME ZONE" || t == "TIMETZ") return field("Datetime", 8);
    if (contains(t, "CHAR") || t == "TEXT" || t == "STRING") {
        static const std::regex length(R"((?:VARCHAR|CHAR)\((\d+)\))", std::regex::icase);
        std::smatch match;
        // VARCHAR(40) keeps 40; a bare VARCHAR has no length to read and gets 255.
        if (std::regex_search(t, match, length)) return field("Character", readNumber(match[1].str(), 255));
        return field("Character", 255);
    }
    // Types not recognised above, such as UUID or BLOB, are shown as text, so a column is not
    // dropped for having an unusual type.
    return field("Character", 255);
}

bool isHiddenFlowTempTableName(const std::string& name) {
    // The whole trimmed name has to match: "task12_Task3" is hidden by this pattern, while
    // "Task12_copy" is left to the second test.
    static const std::regex hidden(R"(^Task\d+(_Task\d+)*$)", std::regex::icase);
    return std::regex_match(trim(name), hidden) || isFlowTaskTableName(name);
}

bool isHiddenAclTableName(const std::string& name) {
    const std::string lower = toLower(name);
    return config_text::startsWith(lower, "task") || config_text::startsWith(lower, "t_temp");
}

std::vector<std::string> tableNamesFromRows(const DbRows& rows) {
    std::vector<std::string> names;
    for (const DbRow& row : rows) {
        if (row.size() == 0) continue;
        // Stays 0 when no column name matches, which makes the first column the source of the
        // name.
        std::size_t column = 0;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string lower = toLower(row.columnName(i));
            if (contains(lower, "name") || contains(lower, "table")) {
                column = i;
                break;
            }
        }
        std::string name = textOf(row.value(column));
        // A NULL name arrives here as empty text and is dropped with the blank ones.
        if (name.empty() || isHiddenFlowTempTableName(name) || isInternalTableName(name) ||
            TableViewerRowSource::isSortOrderTableName(name))
            continue;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<AclField> fieldsFromDescribeRows(const DbRows& rows) {
    std::vector<AclField> fields;
    for (const DbRow& row : rows) {
        // An unset optional means the column is missing from the row. A NULL value still sets it,
        // to empty text, and so does not trigger the positional fallback below.
        std::optional<std::string> name, type;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string column = toLower(row.columnName(i));
            if (column == "column_name" || column == "name") name = textOf(row.value(i));
            if (column == "column_type" || column == "type" || column == "data_type") type = textOf(row.value(i));
        }
        // If either column is missing, both values are taken by position, so a name found by
        // heading is not paired with a type found by place.
        if ((!name || !type) && row.size() >= 2) {
            name = textOf(row.value(0));
            type = textOf(row.value(1));
        }
        if (!name || !type) continue;
        fields.push_back(fieldFromDuckDbColumn(*name, *type));
    }
    return fields;
}

std::string describeSql(const std::string& table) {
    std::string quoted = "\"";
    // A quote inside the name is doubled so it cannot end the identifier early: a"b is sent as
    // "a""b".
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return "DESCRIBE " + quoted + "\"";
}

std::string informationSchemaColumnsSql(const std::string& table) {
    return "SELECT column_name, data_type FROM information_schema.columns WHERE table_name = " +
           duckDbSqlStringLiteral(table);
}

std::vector<AclField> loadTableFields(const std::function<DbRows(const std::string& sql)>& query,
                                      const std::string& table) {
    try {
        // A DESCRIBE that succeeds with no rows returns an empty list at once; the second query
        // runs after an exception, whether from the query or from reading its rows.
        return fieldsFromDescribeRows(query(describeSql(table)));
    } catch (const std::exception& error) {
        std::clog << "Error loading table fields from DuckDB: " << error.what() << '\n';
    }
    try {
        return fieldsFromDescribeRows(query(informationSchemaColumnsSql(table)));
    } catch (const std::exception& error) {
        std::clog << "Error loading table fields from DuckDB (information_schema): " << error.what() << '\n';
    }
    return {};
}

}  // namespace fernhollow::open_table_fields
