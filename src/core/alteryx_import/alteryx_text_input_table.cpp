/*
 * Turns the rows typed into an Alteryx Text Input tool into a table held in memory, and that table
 * into JSON, field descriptions or a CREATE TABLE statement. Cells stay text throughout; a
 * column's type is worked out from its cells whenever it is needed, so the field list and the SQL
 * agree. At flow level, the JSON kept in each task is read back to produce one statement per text
 * input. Table names can be tied to the flow beforehand, and this has to happen before the
 * statements are built if they are to use those names.
 */
#include "core/alteryx_import/alteryx_text_input_table.h"

#include <algorithm>

#include "core/alteryx_import/alteryx_field_sanitize.h"
#include "core/alteryx_import/alteryx_task_builder.h"
#include "core/sql_utils/sql_quoting.h"
#include "core/utils/config_regex.h"
#include "core/utils/config_text.h"

namespace fernhollow {

namespace {

using Json = nlohmann::ordered_json;
using config_text::isBlank;
using config_text::join;

// A cell keeps its blanks: " Mike Trout" is not "Mike Trout".
std::string decodeValue(const std::string& raw) {
    const std::string decoded = AlteryxFieldSanitize::decodeXmlEntities(raw);
    const std::size_t open = decoded.find("<![CDATA[");
    if (open == std::string::npos) return decoded;
    // Skips the 9 characters of the opening marker. Only the content of the first section is
    // returned; if its end marker is missing, everything up to the end of the text is.
    const std::size_t start = open + 9;
    const std::size_t close = decoded.find("]]>", start);
    return decoded.substr(start, close == std::string::npos ? std::string::npos : close - start);
}

// An empty cell is written "<c/>": it holds the empty text and must not reach into the next cell.
std::vector<std::string> valuesIn(std::string_view text) {
    // The self-closing form is tried first and leaves group 1 unset, which gives the empty text
    // below. The word boundary keeps longer element names that begin with c from matching.
    static const ConfigRegex value(R"(<c\b[^>]*?/>|<c\b[^>]*>([\s\S]*?)</c>)", true);
    std::vector<std::string> out;
    std::size_t offset = 0;
    while (const auto match = value.search(text, offset)) {
        out.push_back(match->group(1) ? decodeValue(*match->group(1)) : std::string());
        offset = match->end;
    }
    return out;
}

// False for the empty text, which is how the decimal check turns down "5." and "-".
bool textInputAllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Leading zeros are kept as text: a number would drop them.
bool textInputIsInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    // With at most 18 digits a value always fits BIGINT, the type buildCreateTableSql casts it to.
    // "0" and "-12" pass, "007" does not, and a number of 19 digits makes its column text.
    return textInputAllDigits(text) && (text.size() == 1 || text.front() != '0') && text.size() <= 18;
}

// Needs digits on both sides of the first dot: "-12.50" and "0.5" pass, while ".5", "00.5",
// "1.2.3" and "1e5" do not.
bool textInputIsDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string_view whole = text.substr(0, dot);
    return textInputAllDigits(whole) && (whole.size() == 1 || whole.front() != '0') &&
           textInputAllDigits(text.substr(dot + 1));
}

bool textInputIsIsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    const std::string_view month = text.substr(5, 2);
    const std::string_view day = text.substr(8, 2);
    // Comparing as text gives the numeric order here, since both sides are exactly two digits.
    return textInputAllDigits(text.substr(0, 4)) && textInputAllDigits(month) && textInputAllDigits(day) &&
           month >= "01" && month <= "12" && day >= "01" && day <= "31";
}

std::string textForm(const Json& value) {
    return config_text::jsonValueAsText(value).value_or(std::string());
}

// A missing key and a value without a text form both read as the empty text, so callers need only
// one test.
std::string textOfKey(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? std::string() : textForm(*it);
}

}  // namespace

// Returns the names as the tool shows them, with entities decoded but not sanitised;
// fromConfigurationXml sanitises them for the table.
std::vector<std::string> AlteryxTextInputTable::declaredColumns(const std::optional<std::string>& configXml) {
    std::vector<std::string> names;
    if (!configXml) return names;
    // The tool's own field list; the record layout after it (MetaInfo) names the same fields again.
    static const ConfigRegex fieldList(R"(<Fields\b[^>]*>([\s\S]*?)</Fields>)", true);
    static const ConfigRegex field(R"re(<Field\s+name="([^"]+)")re", true);
    const auto list = fieldList.search(*configXml);
    // Without a field list the whole configuration is searched for the names.
    const std::string fields = list ? list->group(1).value_or(std::string()) : *configXml;
    for (std::size_t offset = 0; const auto match = field.search(fields, offset);) {
        offset = match->end;
        names.push_back(AlteryxFieldSanitize::decodeXmlEntities(*match->group(1)));
    }
    return names;
}

// Builds the table in three steps: declared columns, rows, then made-up column names if none were
// declared. The rows are not fitted to the column count here; buildCreateTableSql pads or cuts
// them.
AlteryxTextInputTable AlteryxTextInputTable::fromConfigurationXml(const std::optional<std::string>& configXml,
                                                                  const std::string& annotation) {
    AlteryxTextInputTable table;
    table.annotation = annotation;
    if (!configXml || configXml->empty()) return table;
    const std::string& text = *configXml;

    for (const auto& name : declaredColumns(configXml)) table.columns.push_back(AlteryxFieldSanitize::fieldName(name));

    static const ConfigRegex row(R"(<r\b[^>]*?/>|<r\b[^>]*>([\s\S]*?)</r>)", true);
    // Remembers that row elements exist even if all of them are empty and get dropped, so that the
    // search for loose cells below is not used on such a table.
    bool sawRow = false;
    for (std::size_t offset = 0; const auto match = row.search(text, offset);) {
        sawRow = true;
        auto values = match->group(1) ? valuesIn(*match->group(1)) : std::vector<std::string>();
        if (!values.empty()) table.rows.push_back(std::move(values));
        offset = match->end;
    }
    if (!sawRow) {
        const auto values = valuesIn(text);
        // Cells outside any row carry no row boundaries. With at most one column each cell can
        // only be a row of its own; with more columns the split would be a guess, so no rows are
        // made.
        if (!values.empty() && table.columns.size() <= 1) {
            for (const auto& value : values) table.rows.push_back({value});
        }
    }

    if (table.columns.empty() && !table.rows.empty()) {
        std::size_t width = 0;
        // The widest row decides, so that no cell is left without a column. Rows of 2 and 3 cells
        // give Field, Field_2 and Field_3.
        for (const auto& values : table.rows) width = std::max(width, values.size());
        for (std::size_t i = 0; i < width; ++i) {
            table.columns.push_back(i == 0 ? "Field" : "Field_" + std::to_string(i + 1));
        }
    }
    return table;
}

// Accepts partial input: a missing or mistyped list leaves its part of the table empty, and a row
// that is no array is skipped. Unlike the XML reader, it keeps rows without cells.
AlteryxTextInputTable AlteryxTextInputTable::fromJson(const Json& json) {
    AlteryxTextInputTable table;
    if (!json.is_object()) return table;
    if (const auto it = json.find("columns"); it != json.end() && it->is_array()) {
        for (const auto& column : *it) table.columns.push_back(AlteryxFieldSanitize::fieldName(textForm(column)));
    }
    if (const auto it = json.find("rows"); it != json.end() && it->is_array()) {
        for (const auto& row : *it) {
            if (!row.is_array()) continue;
            std::vector<std::string> values;
            for (const auto& value : row) values.push_back(textForm(value));
            table.rows.push_back(std::move(values));
        }
    }
    table.annotation = textOfKey(json, "annotation");
    return table;
}

// Absent, blank or unreadable text and JSON that is no object all give an empty table, so the
// caller cannot tell these cases apart.
AlteryxTextInputTable AlteryxTextInputTable::fromJsonString(const std::optional<std::string>& text) {
    if (!text || isBlank(*text)) return {};
    const auto json = config_text::tryParseJson(*text);
    if (!json || !json->is_object()) return {};
    return fromJson(*json);
}

Json AlteryxTextInputTable::toJson() const {
    Json json = Json::object();
    json["columns"] = columns;
    json["rows"] = rows;
    // Left out when empty; fromJson reads a missing annotation as empty, so nothing is lost on the
    // way back.
    if (!annotation.empty()) json["annotation"] = annotation;
    return json;
}

std::string AlteryxTextInputTable::toJsonString() const {
    return config_text::dumpCompact(toJson());
}

// Picks the narrowest type that fits every non-empty cell. "1" and "2.5" give decimal, because
// integers count as numbers too; "1" and "2024-01-05" give text. Rows too short to reach the
// column are ignored like empty cells.
AlteryxTextInputColumnType AlteryxTextInputTable::columnType(std::size_t column) const {
    bool any = false;
    bool integers = true;
    bool numbers = true;
    bool dates = true;
    for (const auto& values : rows) {
        if (column >= values.size() || values[column].empty()) continue;
        const std::string& value = values[column];
        any = true;
        const bool integer = textInputIsInteger(value);
        integers = integers && integer;
        numbers = numbers && (integer || textInputIsDecimal(value));
        dates = dates && textInputIsIsoDate(value);
    }
    // All flags are still true when no cell was looked at, so without this test an empty column
    // would become integer.
    if (!any) return AlteryxTextInputColumnType::text;
    if (integers) return AlteryxTextInputColumnType::integer;
    if (numbers) return AlteryxTextInputColumnType::decimal;
    if (dates) return AlteryxTextInputColumnType::date;
    return AlteryxTextInputColumnType::text;
}

std::vector<AclField> AlteryxTextInputTable::toAclFields() const {
    std::vector<AclField> fields;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // These types have to stay in step with the casts in buildCreateTableSql. The third
        // argument is the column's position counted from 1.
        switch (columnType(i)) {
            case AlteryxTextInputColumnType::integer:
                fields.emplace_back(columns[i], "Numeric", static_cast<int>(i + 1), 18, 0);
                break;
            case AlteryxTextInputColumnType::decimal:
                fields.emplace_back(columns[i], "Numeric", static_cast<int>(i + 1), 18, std::nullopt);
                break;
            case AlteryxTextInputColumnType::date:
                fields.emplace_back(columns[i], "Datetime", static_cast<int>(i + 1), 10);
                break;
            case AlteryxTextInputColumnType::text:
                fields.emplace_back(columns[i], "Character", static_cast<int>(i + 1), 255, std::nullopt, "ASCII");
                break;
        }
    }
    return fields;
}

// Writes the cells as a VALUES list of text literals and casts the typed columns in the SELECT
// around it. For a column id with "1" and "2", the literals '1' and '2' are cast to BIGINT under
// the same name.
std::string AlteryxTextInputTable::buildCreateTableSql(const std::string& tableName) const {
    // A table without columns still gets one, named Field, since the statement needs at least one
    // value and one name.
    const std::size_t width = std::max<std::size_t>(columns.size(), 1);
    std::vector<std::string> quoted;
    for (const auto& column : columns) quoted.push_back(quoteFieldName(column));
    if (quoted.empty()) quoted.push_back(quoteFieldName("Field"));
    const std::string columnList = join(quoted, ", ");

    std::string sql = "CREATE OR REPLACE TABLE " + quoteTableName(tableName) + " AS\n";
    if (rows.empty()) {
        // A VALUES list cannot be empty, so one row of NULLs supplies the columns and the false
        // condition removes it again.
        const std::vector<std::string> nulls(width, "NULL");
        return sql + "SELECT * FROM (VALUES (" + join(nulls, ", ") + ")) AS t(" + columnList + ")\nWHERE 1 = 0;";
    }
    // Typed columns are cast from their text; an empty cell of one is NULL, of a text column ''.
    std::vector<AlteryxTextInputColumnType> types;
    std::vector<std::string> selected;
    bool typed = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        types.push_back(columnType(i));
        const char* sqlType = nullptr;
        switch (types.back()) {
            case AlteryxTextInputColumnType::integer: sqlType = "BIGINT"; break;
            case AlteryxTextInputColumnType::decimal: sqlType = "DOUBLE"; break;
            case AlteryxTextInputColumnType::date: sqlType = "DATE"; break;
            case AlteryxTextInputColumnType::text: break;
        }
        typed = typed || sqlType != nullptr;
        // The alias repeats the column name, because the cast expression would otherwise not carry
        // it.
        selected.push_back(sqlType ? "CAST(" + quoted[i] + " AS " + sqlType + ") AS " + quoted[i] : quoted[i]);
    }
    sql += "SELECT " + (typed ? join(selected, ", ") : std::string("*")) + " FROM (VALUES\n";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> literals;
        for (std::size_t i = 0; i < width; ++i) {
            // Short rows are filled up with empty cells and cells beyond the last column are
            // dropped, so every row has exactly width values.
            const std::string value = i < rows[r].size() ? rows[r][i] : std::string();
            const bool typedColumn = i < types.size() && types[i] != AlteryxTextInputColumnType::text;
            // The empty text cannot be cast to a number or a date, hence NULL. The check against
            // types covers the made-up Field column, which has no type entry.
            literals.push_back(typedColumn && value.empty() ? std::string("NULL") : duckDbSqlStringLiteral(value));
        }
        sql += "  (" + join(literals, ", ") + ")" + (r + 1 < rows.size() ? ",\n" : "\n");
    }
    return sql + ") AS t(" + columnList + ");";
}

// The task id in front keeps the tables of several text inputs in one flow apart: Task007 in a
// flow with the token Sales gives Task007_Sales.
std::string alteryxTextInputTableName(const std::string& flowName, const std::string& taskId) {
    return taskId + "_" + AlteryxTaskBuilder::sanitizeTableToken(flowName);
}

// One statement for each task that carries text input JSON, in task order. A flow that is no
// object or has no task array gives none. JSON that is present but unreadable still yields a
// statement, for an empty table.
std::vector<AlteryxTextInputCreateStatement> textInputCreateStatements(const Json& flowJson) {
    std::vector<AlteryxTextInputCreateStatement> out;
    const auto tasks = flowJson.is_object() ? flowJson.find("tasks") : flowJson.end();
    if (!flowJson.is_object() || tasks == flowJson.end() || !tasks->is_array()) return out;
    for (const auto& task : *tasks) {
        if (!task.is_object()) continue;
        const std::string tableJson = textOfKey(task, "alteryxTextInputJson");
        if (isBlank(tableJson)) continue;
        AlteryxTextInputCreateStatement statement;
        statement.taskId = textOfKey(task, "id");
        statement.tableName = textOfKey(task, "outputTableName");
        // The output name wins, then inputData, then the task id.
        // applyFlowScopedTextInputTableNames sets the first two alike.
        if (statement.tableName.empty()) statement.tableName = textOfKey(task, "inputData");
        if (statement.tableName.empty()) statement.tableName = statement.taskId;
        statement.sql = AlteryxTextInputTable::fromJsonString(tableJson).buildCreateTableSql(statement.tableName);
        out.push_back(std::move(statement));
    }
    return out;
}

// Changes the flow in place and touches only tasks with text input JSON. The name is built from
// the task id and the flow name, not from the old name, so a second run with the same flow name
// changes nothing.
void applyFlowScopedTextInputTableNames(Json& flowJson, const std::string& flowName) {
    if (!flowJson.is_object()) return;
    const auto tasks = flowJson.find("tasks");
    if (tasks == flowJson.end() || !tasks->is_array()) return;
    for (auto& task : *tasks) {
        if (!task.is_object() || isBlank(textOfKey(task, "alteryxTextInputJson"))) continue;
        const std::string id = textOfKey(task, "id");
        // Without an id the name would consist of the flow part alone, and two such tasks would
        // share one table.
        if (id.empty()) continue;
        const std::string name = alteryxTextInputTableName(flowName, id);
        task["inputData"] = name;
        task["outputTableName"] = name;
    }
}

}  // namespace fernhollow
