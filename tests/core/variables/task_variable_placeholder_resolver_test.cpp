/*
 * Checks how {{name}} references in task text are replaced by values from session variables or
 * from the result tables of earlier tasks. The scanner first works out where each placeholder
 * stands, for instance bare, in quotes, in a JSON string or in a comment, and the resolver writes
 * the value to suit that place. Sql mode writes SQL literals, while plain mode writes text for
 * commands the application interprets itself. Where a value cannot be written without changing the
 * structure around it, the resolver throws. The fixture provides one variable or table for each
 * kind of lookup, and the tests add their own variables to it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/utils/variable_text_utils.h"
#include "core/variables/placeholder_scanner.h"
#include "core/variables/task_variable_placeholder_resolver.h"
#include "variables_project_fixture.h"

namespace fernhollow {
namespace {

using Mode = TaskVariableResolveMode;

class PlaceholderResolverTest : public testing::VariablesProjectFixture {
protected:
    void SetUp() override {
        VariablesProjectFixture::SetUp();
        run("CREATE TABLE Task001 AS SELECT 5::BIGINT AS record_count");
        // Here the value is found by the row's variable_name. The wanted vTotal3 is the second
        // row, so simply taking the first row would give 1.25.
        run("CREATE TABLE Task002 (variable_name VARCHAR, \"Sum\" DECIMAL(18,2))");
        run("INSERT INTO Task002 VALUES ('vTotal1', 1.25), ('vTotal3', 12.50)");
        // The table stays empty on purpose: it exists, but has no row to read, which must be
        // reported differently from a missing table.
        run("CREATE TABLE Task003 (record_count BIGINT)");
        run("CREATE TABLE Task005 AS SELECT 2.5::DOUBLE AS min_value");
        run("CREATE TABLE Task007 AS SELECT 'limit' AS variable_name, 3 AS variable_value");
        run("SET VARIABLE rate = 0.5");
        run("SET VARIABLE who = 'O''Brien'");
        run("SET VARIABLE day = DATE '2024-03-07'");
        run("SET VARIABLE stamp = TIMESTAMP '2024-03-07 10:11:12.5'");
        run("SET VARIABLE flag = true");
        run("SET VARIABLE nothing = NULL");
        run("SET VARIABLE span = INTERVAL 1 DAY");
        run("SET VARIABLE MyVar = 'mixed case'");
        // No table Task006 is created here, so a dotted name must also be looked up as a session
        // variable.
        run("SET VARIABLE \"rate2.Task006\" = 7");
    }

    std::string resolve(const std::string& text, Mode mode) {
        return TaskVariablePlaceholderResolver::resolve(text, manager, mode);
    }
    // Quotes are doubled so that the variable holds the value exactly as given. The name goes in
    // unquoted, so it must be a plain identifier.
    void setText(const std::string& name, const std::string& value) {
        run("SET VARIABLE " + name + " = '" + variable_text::replaceAll(value, "'", "''") + "'");
    }
};

TEST_F(PlaceholderResolverTest, ResolvesEachKindOfVariableInBothModes) {
    struct Case {
        std::string text;
        std::string sql;
        std::string plain;
    };
    // The two modes differ most where SQL needs a type: the timestamp keeps milliseconds in SQL
    // but only its date in plain text, and a null becomes NULL or nothing. An unquoted value with
    // an apostrophe has no plain form, so "<refused>" marks a row that must throw.
    const std::vector<Case> cases = {
        {"WHERE x > {{vCount.Task001}}", "WHERE x > 5", "WHERE x > 5"},
        {"{{vTotal3.Task002}}", "12.50", "12.50"},
        {"{{vMin.Task005}}", "2.5", "2.5"},
        {"{{ rate }}", "0.5", "0.5"},
        {"{{who}}", "'O''Brien'", "<refused>"},
        {"{{day}}", "DATE '2024-03-07'", "2024-03-07"},
        {"{{stamp}}", "TIMESTAMP '2024-03-07 10:11:12.500Z'", "2024-03-07"},
        {"{{flag}}", "'true'", "true"},
        {"[{{nothing}}]", "[NULL]", "[]"},
        {"{{span}}", "INTERVAL '1 day'", "1 day"},
        {"{{myvar}}", "'mixed case'", "mixed case"},
        {"{{rate2.Task006}}", "7", "7"},
        {"{{limit.Task007}}", "3", "3"},
        {"{{rate}} and {{rate}}", "0.5 and 0.5", "0.5 and 0.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve(c.text, Mode::sql), c.sql) << c.text;
        if (c.plain == "<refused>") {
            EXPECT_THROW(resolve(c.text, Mode::plain), TaskVariableResolutionException) << c.text;
        } else {
            EXPECT_EQ(resolve(c.text, Mode::plain), c.plain) << c.text;
        }
    }
}

TEST_F(PlaceholderResolverTest, TypedLiteralsRunAsTheirType) {
    struct Case {
        std::string placeholder;
        std::string type;
    };
    // The type comes from the literal as written: 12.50 has four digits, two of them after the
    // point, so it is DECIMAL(4,2) although the column is DECIMAL(18,2).
    for (const Case& c : std::vector<Case>{{"{{stamp}}", "TIMESTAMP"},
                                           {"{{day}}", "DATE"},
                                           {"{{span}}", "INTERVAL"},
                                           {"{{vTotal3.Task002}}", "DECIMAL(4,2)"},
                                           {"{{who}}", "VARCHAR"}}) {
        const std::string sql = resolve("SELECT typeof(" + c.placeholder + ")", Mode::sql);
        EXPECT_EQ(scalarText(sql), c.type) << sql;
    }
    // Comparing with the variable itself shows that neither the milliseconds nor the Z in the
    // literal shifts the moment.
    EXPECT_EQ(scalarText(resolve("SELECT {{stamp}} = getvariable('stamp')", Mode::sql)), "true");
    EXPECT_EQ(scalarText(resolve("SELECT DATE '2024-01-01' + {{span}}", Mode::sql)), "2024-01-02 00:00:00");
    // After a minus sign a negative number must not start a comment that swallows the line.
    run("SET VARIABLE shift = -3");
    EXPECT_EQ(resolve("SELECT 10-{{shift}}", Mode::sql), "SELECT 10-(-3)");
    // Without the brackets the line would read 10--3 + 1, and everything after 10 would be a
    // comment, giving 10 instead of 14.
    EXPECT_EQ(scalarText(resolve("SELECT 10-{{shift}} + 1", Mode::sql)), "14");
}

TEST_F(PlaceholderResolverTest, FailuresCarryTheirMessages) {
    struct Case {
        std::string text;
        std::string messageStart;
        bool whole = false;  // the message is that text and no more
    };
    const std::vector<Case> cases = {
        {"x {{ }} y", "Empty variable reference: {{}}"},
        {"{{.Task1}}", "Invalid variable reference: {{.Task1}} (use {{name.TaskId}} or {{sessionVariable}})"},
        {"{{rate.}}", "Invalid variable reference: {{rate.}} (use {{name.TaskId}} or {{sessionVariable}})"},
        {"{{vCount.Missing}}", "Variable not found or source table missing: {{vCount.Missing}} (DuckDbException: "},
        {"{{vCount.Task003}}", "Variable source has no rows: {{vCount.Task003}}"},
        {"{{nosuch}}", "Variable not found: {{nosuch}}"},
        {"{{nosuch.Task001}}", "Variable not found: {{nosuch.Task001}}"},
        {"{{rate}} {{nosuch}}", "Variable not found: {{nosuch}}"},
        // A bare name the flow sets under its working name: the message names it.
        {"{{vLimit}}", "Variable not found: {{vLimit}}. The flow sets it as {{vLimit.Task024}}: write that name in the task"},
        // "_" is a letter of the name, not a pattern: vXLimit.Task009 is no working name of v_Limit.
        {"{{v_Limit}}", "Variable not found: {{v_Limit}}", true},
    };
    run("SET VARIABLE \"vLimit.Task024\" = 5");
    run("SET VARIABLE \"vXLimit.Task009\" = 6");
    for (const auto& c : cases) {
        try {
            resolve(c.text, Mode::sql);
            ADD_FAILURE() << c.text << " resolved";
        } catch (const TaskVariableResolutionException& error) {
            // Normally only the start is compared, because some messages go on with the database's
            // own words. For a whole case, npos takes the full message, so an added hint would
            // fail the test.
            EXPECT_EQ(std::string(error.what()).substr(0, c.whole ? std::string::npos : c.messageStart.size()),
                      c.messageStart)
                << error.what();
        }
    }
}

TEST_F(PlaceholderResolverTest, TextWithoutPlaceholdersNeedsNoDatabase) {
    DuckDbManager closed;
    // These are near misses: single braces, nothing between the braces, and a missing closing
    // brace. An empty {{}} is plain text, whereas {{ }} with a blank counts as a reference and
    // fails.
    const std::string text = "SELECT '{x}', '{{}}', '{{a}' FROM t";
    EXPECT_FALSE(TaskVariablePlaceholderResolver::containsPlaceholders(text));
    EXPECT_EQ(TaskVariablePlaceholderResolver::resolve(text, closed, Mode::sql), text);
    EXPECT_TRUE(TaskVariablePlaceholderResolver::containsPlaceholders("a {{b}} c"));
}

TEST_F(PlaceholderResolverTest, InsertedValuesAreNeverSearchedForPlaceholders) {
    // The first value looks like a reference to the second. Replacing in repeated passes would
    // turn the result into "B B".
    setText("first", "{{second}}");
    setText("second", "B");
    EXPECT_EQ(resolve("{{first}} {{second}}", Mode::plain), "{{second}} B");
    EXPECT_EQ(resolve("{{first}} {{second}}", Mode::sql), "'{{second}}' 'B'");
}

// Values that try to end the quote, comment or JSON string they are inserted into.
const std::vector<std::string> kHostileValues = {
    "O'Brien", "say \"hi\"", "x' OR 1=1 --", "line one\nline two", "back\\slash {{rate}}", "tab\there */ end"};

TEST_F(PlaceholderResolverTest, SqlModeKeepsQuotedValuesInsideTheirLiteral) {
    for (const auto& value : kHostileValues) {
        setText("v", value);
        EXPECT_EQ(scalarText(resolve("SELECT 'pre {{v}} post'", Mode::sql)), "pre " + value + " post") << value;
        EXPECT_EQ(scalarText(resolve("SELECT {{v}}", Mode::sql)), value) << value;
        // Two layers are needed here: the value is escaped for the JSON string and then for the
        // SQL literal around it. The query undoes both and must return the value unchanged.
        EXPECT_EQ(scalarText(resolve("SELECT json_extract_string('{\"a\": \"{{v}}\"}', '$.a')", Mode::sql)), value)
            << value;
        // Here the value is only a column name, so the result must still be the single character
        // 1.
        EXPECT_EQ(scalarText(resolve("SELECT 1 AS \"{{v}}\"", Mode::sql) + " -- ignored").size(), 1u);
    }
    setText("v", "x\nSELECT 2");
    EXPECT_THROW(resolve("SELECT 1 -- note {{v}}", Mode::sql), TaskVariableResolutionException);
    setText("v", "*/ SELECT 2 /*");
    EXPECT_THROW(resolve("SELECT 1 /* note {{v}} */", Mode::sql), TaskVariableResolutionException);
}

// A literal written outside quotes right beside a quote or a word would join it: 'a'{{v}} would
// read as one literal with an escaped quote, E{{v}} as an escape string reading backslashes.
TEST_F(PlaceholderResolverTest, BareLiteralsStayApartFromTheQuoteOrWordBesideThem) {
    // The blank is added only beside a quote or a word. Within quotes or next to a bracket nothing
    // can join, so the text stays as written.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SELECT 'a'{{v}}", "SELECT 'a' 'x\\'"},
        {"SELECT {{v}}'a'", "SELECT 'x\\' 'a'"},
        {"SELECT E{{v}}", "SELECT E 'x\\'"},
        {"SELECT '{{v}}'", "SELECT 'x\\'"},
        {"SELECT ({{v}})", "SELECT ('x\\')"},
    };
    setText("v", "x\\");
    for (const auto& [text, expected] : cases) EXPECT_EQ(resolve(text, Mode::sql), expected) << text;
    run("SET VARIABLE n = 5");
    // A number has no quotes that could join the word before it, so it follows directly.
    EXPECT_EQ(resolve("SELECT x{{n}}", Mode::sql), "SELECT x5");
    // In the interpreted commands an empty value is nothing, unless the text beside it would meet.
    setText("e", "");
    // With nothing in between, 'a''b' would be one literal and a--b would start a comment, so a
    // blank is written. Joining a and b into ab is allowed.
    const std::vector<std::pair<std::string, std::string>> plain = {
        {"EXPORT 'a'{{e}}'b'", "EXPORT 'a' 'b'"}, {"EXPORT a-{{e}}-b", "EXPORT a- -b"}, {"EXPORT a{{e}}b", "EXPORT ab"}};
    for (const auto& [text, expected] : plain) EXPECT_EQ(resolve(text, Mode::plain), expected) << text;
}

// A literal's JSON is the one object it starts with: text after that object is plain text, so a
// value written there cannot make a later placeholder read as inside JSON.
TEST(PlaceholderScannerTest, ALiteralsJsonEndsWithItsFirstObject) {
    // The placeholders y and z also stand in double quotes, but behind the end of the first
    // object, so only the outer single quotes count for them.
    const auto found = scanPlaceholders(R"(SELECT '{"a": "{{x}}"} [ "{{y}}", {"b": "{{z}}"}')");
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].context, PlaceholderContext::jsonStringInSingleQuoted);
    EXPECT_EQ(found[1].context, PlaceholderContext::singleQuoted);
    EXPECT_EQ(found[2].context, PlaceholderContext::singleQuoted);
}

// DuckDB nests block comments, so a value in one must neither open nor close a comment, alone
// or together with the "/" or "*" written beside its placeholder.
TEST_F(PlaceholderResolverTest, BlockCommentValuesStayInTheirComment) {
    // In the first row, x* followed by / would close the comment early and make SELECT 2 live. In
    // the third, x/ followed by * would open a nested comment that is never closed. A slash inside
    // a value, as in 2024/01, does no harm.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x*", "SELECT 1 /* note {{v}}/ SELECT 2 */"},   {"/x", "SELECT 1 /* note *{{v}} SELECT 2 */"},
        {"x/", "SELECT 1 /* note {{v}}* SELECT 2 */"},   {"*x", "SELECT 1 /* note /{{v}} SELECT 2 */"},
        {"2024/01", "SELECT 1 /* period {{v}} */"},       {"*", "SELECT 1 /*{{v}}*/"},
        // Empty, the value would let the "*" and "/" around it meet.
        {"", "SELECT 1 /* note *{{v}}/ SELECT 2 */"},    {"", "SELECT 1 /* note /{{v}}* SELECT 2 */"},
    };
    for (const auto& [value, text] : cases) {
        setText("v", value);
        const std::string sql = resolve(text, Mode::sql);
        EXPECT_EQ(scalarText(sql), "1") << sql;
        // The value must still be there unchanged, so the marks may be kept apart but not dropped.
        EXPECT_NE(sql.find(value), std::string::npos) << sql;
    }
    // These values hold a complete comment opening themselves, so a blank beside them would not
    // help and they are refused.
    for (const std::string value : {"/* x", "a /*"}) {
        setText("v", value);
        EXPECT_THROW(resolve("SELECT 1 /* note {{v}} */", Mode::sql), TaskVariableResolutionException) << value;
    }
    // After a nested comment the text is still comment: a later placeholder is written for it.
    setText("v", "1; SELECT 2");
    // Closing the inner comment leaves the outer one open, so the lone quote after it must not be
    // read as the start of a literal.
    EXPECT_EQ(scanPlaceholders("/* a /* b */ ' {{v}} */ SELECT 1").front().context, PlaceholderContext::blockComment);
    EXPECT_EQ(scalarText(resolve("/* a /* b */ ' {{v}} */ SELECT 1", Mode::sql)), "1");
}

// The single-quoted payload of a command, with its doubled quotes made single.
std::string payloadOf(const std::string& command) {
    // The payload runs from the first quote to the last, so the command must have no other quoted
    // text before or after it.
    size_t open = command.find('\'');
    size_t close = command.rfind('\'');
    return variable_text::replaceAll(command.substr(open + 1, close - open - 1), "''", "'");
}

TEST_F(PlaceholderResolverTest, PlainModeEscapesValuesForTheJsonOrQuotedTextTheyLandIn) {
    for (const auto& value : kHostileValues) {
        setText("v", value);
        // The same value is used twice: between JSON quotes only its escaped content is written,
        // while the bare spot after "rows" gets a complete JSON string with its own quotes.
        const std::string import =
            resolve("-- Import Data (JSON) - app-interpreted command\nIMPORT JSON INTO \"t\" FROM CONFIG "
                    "'{\"filePath\":\"{{v}}\",\"rows\":{{v}}}';",
                    Mode::plain);
        const auto payload = nlohmann::json::parse(payloadOf(import));
        EXPECT_EQ(payload["filePath"], value) << import;
        EXPECT_EQ(payload["rows"], value) << import;
        // Still having two keys shows that the value did not end its string and add a key of its
        // own.
        EXPECT_EQ(payload.size(), 2u) << import;

        // This JSON stands directly in the command without single quotes around it, so apostrophes
        // must not be doubled here.
        const auto png = resolve("EXPORT TO PNG\n{\"path\":\"{{v}}\",\"includeDateTime\":false}", Mode::plain);
        const auto object = nlohmann::json::parse(png.substr(png.find('{')));
        EXPECT_EQ(object["path"], value) << png;
        EXPECT_EQ(object["includeDateTime"], false) << png;
    }
    // An apostrophe is doubled only inside single quotes; between double quotes it is an ordinary
    // character.
    setText("v", "O'Neil");
    EXPECT_EQ(resolve("  FILE_NAME = '{{v}} report'", Mode::plain), "  FILE_NAME = 'O''Neil report'");
    EXPECT_EQ(resolve("SOURCE \"{{v}}\"", Mode::plain), "SOURCE \"O'Neil\"");
    // The commands are read line by line, so a line break in the value would pass as a separate
    // FOLDER setting, and the value is refused even inside quotes.
    setText("v", "a\n  FOLDER = '/elsewhere'");
    EXPECT_THROW(resolve("  FILE_NAME = '{{v}}'", Mode::plain), TaskVariableResolutionException);
    EXPECT_THROW(resolve("FROM {{v}}", Mode::plain), TaskVariableResolutionException);
    // The variable holds text, yet a bare spot in JSON receives the number 42 without quotes,
    // because the text reads as a number.
    setText("v", "42");
    EXPECT_EQ(resolve("EXPORT TO PNG\n{\"leadingDigitCount\":{{v}}}", Mode::plain),
              "EXPORT TO PNG\n{\"leadingDigitCount\":42}");
    EXPECT_EQ(resolve("FROM {{v}}", Mode::plain), "FROM 42");
}

}  // namespace
}  // namespace fernhollow
