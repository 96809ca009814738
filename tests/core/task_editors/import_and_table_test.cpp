/*
 * Checks how import settings, table listings, filters, formula help, session variables, export
 * targets and date parsing are turned into the text or SQL the program uses. Most tests are tables
 * of cases comparing one function's result with an exact string, so wording and quoting are part
 * of what is pinned down. Where quoting or DuckDB's own behaviour matters, a DuckDbManager runs
 * the statements, usually on a project file opened in a temporary folder. Several cases feed in
 * text with quotes, semicolons or path separators to show that it stays data or is refused.
 */
#include <gtest/gtest.h>

#include "core/duckdb/duckdb_manager.h"
#include "support/test_support.h"
#include "core/sql_generators/task_filter.h"
#include "core/sql_generators/task_sql_generator.h"
#include "core/task_editors/import_data_editor_state.h"
#include "core/task_editors/open_table_fields.h"
#include "core/variables/duckdb_type_inference.h"

namespace fernhollow {
namespace {

TEST(ImportDataInput, EditorReadingAndWriting) {
    struct Case {
        std::string text, kind, path, delimiter;
        int lines;
        std::string rewritten;
    };
    // The kind word is matched by case: "EXCEL" is the Excel kind, while "excel" is taken for the
    // path of a CSV file, as is a bare path without a kind. A tab is stored as the two characters
    // \t and becomes a real tab on reading. With "CSV|/d/a.csv||" the first pipe after the path
    // separates and the second is the delimiter itself, so in "|||ignoreRows=3" the third pipe
    // separates again.
    for (const Case& c : std::vector<Case>{
             {"", "CSV", "", ",", 0, "CSV||,"},
             {"EXCEL", "Excel", "", ",", 0, "EXCEL"},
             {"excel", "CSV", "excel", ",", 0, "CSV|excel|,"},
             {"CSV|/d/a.csv|;", "CSV", "/d/a.csv", ";", 0, "CSV|/d/a.csv|;"},
             {"CSV|/d/a.csv|\\t|ignoreRows=2", "CSV", "/d/a.csv", "\t", 2, "CSV|/d/a.csv|\\t|ignoreRows=2"},
             {"CSV|/d/a.csv||", "CSV", "/d/a.csv", "|", 0, "CSV|/d/a.csv||"},
             {"CSV|/d/a.csv|||ignoreRows=3", "CSV", "/d/a.csv", "|", 3, "CSV|/d/a.csv|||ignoreRows=3"},
             {"PARQUET| /d/gl.parquet ", "Parquet", "/d/gl.parquet", ",", 0, "PARQUET|/d/gl.parquet"},
             {"C:\\data\\old.csv", "CSV", "C:\\data\\old.csv", ",", 0, "CSV|C:\\data\\old.csv|,"},
         }) {
        SCOPED_TRACE(c.text);
        const ImportDataInitialInput input = parseImportDataInitialInput(c.text);
        EXPECT_EQ(input.kind, c.kind);
        EXPECT_EQ(input.path, c.path);
        EXPECT_EQ(input.delimiter, c.delimiter);
        EXPECT_EQ(input.linesToIgnore, c.lines);
        // Writing the parsed parts back must give a stable text: a missing delimiter is filled in
        // as a comma, spaces around the Parquet path are gone, and ignoreRows is left out when it
        // is 0.
        EXPECT_EQ(encodeImportDataInput(input.kind, input.path, input.delimiter, input.linesToIgnore, input.header),
                  c.rewritten);
    }
    // A file whose first line is data keeps that through the editor's state and its save.
    const ImportDataInitialInput noHeader = parseImportDataInitialInput("CSV|/d/a.csv|;|ignoreRows=1|header=false");
    EXPECT_FALSE(noHeader.header);
    EXPECT_EQ(noHeader.linesToIgnore, 1);
    // Without a header option the first line counts as a header, which is why only header=false
    // ever needs writing in these expected texts.
    EXPECT_TRUE(parseImportDataInitialInput("CSV|/d/a.csv|;").header);
    ImportDataEditorState::Inputs inputs;
    inputs.taskName = "Import";
    inputs.inputData = "CSV|/d/a.csv|;";
    ImportDataEditorState state(inputs);
    EXPECT_TRUE(state.firstLineIsHeader());
    // The last argument says whether the first line is a header. No rows are ignored here, so the
    // saved text carries header=false directly after the delimiter.
    state.applyCsvResult("/d/b.csv", ",", "B", {}, 0, false);
    EXPECT_FALSE(state.firstLineIsHeader());
    EXPECT_EQ(state.saveArguments().config, "CSV|/d/b.csv|,|header=false");
}

TEST(ImportDataInput, PlaceholderTableNames) {
    EXPECT_TRUE(isCsvPlaceholderTableName("TASK12", "x"));
    EXPECT_TRUE(isCsvPlaceholderTableName("imported_csv", "x"));
    // The table name is compared with the task name after characters unfit for a plain name become
    // underscores: the space and the opening bracket of "My Import (1)" give the double
    // underscore, the closing bracket the last one.
    EXPECT_TRUE(isCsvPlaceholderTableName("My_Import__1_", "My Import (1)"));
    EXPECT_TRUE(isCsvPlaceholderTableName(" ", "x"));
    EXPECT_FALSE(isCsvPlaceholderTableName("Sales2024", "x"));
}

TEST(ImportDataEditorState, NewTaskIsCsvWithoutFileAndCannotSave) {
    ImportDataEditorState::Inputs inputs;
    inputs.taskName = "Import";
    inputs.mode = AppMode::ACL_Analytics;
    ImportDataEditorState state(inputs);
    EXPECT_EQ(state.kind(), "CSV");
    EXPECT_EQ(state.summary(), "No file chosen. Click Settings to set file and delimiter.");
    EXPECT_FALSE(state.canSave());
    // The list depends on the mode: in this one Parquet is not among the kinds.
    EXPECT_EQ(state.offeredKinds(), (std::vector<std::string>{"Excel", "CSV", "Print Report"}));
}

TEST(ImportDataEditorState, SwitchingKindsKeepsOrDropsWhatBelongsToThem) {
    ImportDataEditorState::Inputs inputs;
    inputs.taskName = "Import";
    inputs.mode = AppMode::Fernhollow;
    inputs.inputData = "CSV|/d/sales.csv|;";
    inputs.outputTableName = "Sales2024";
    inputs.outputFields = {AclField("A", "Character", 1, 5)};
    ImportDataEditorState state(inputs);
    EXPECT_EQ(state.tableNameLine(), "Table name: Sales2024 (set in Settings)");
    // Path and fields survive the change from CSV to Parquet, but the table name is cleared, so
    // the Parquet result has to supply a new one.
    state.setKind("Parquet");
    EXPECT_EQ(state.path(), "/d/sales.csv");
    EXPECT_EQ(state.fileFields().size(), 1u);
    EXPECT_EQ(state.csvTableName(), "");
    state.applyParquetResult("/d/gl.parquet", "GL", {});
    const auto saved = state.saveArguments();
    EXPECT_EQ(saved.config, "PARQUET|/d/gl.parquet");
    // The Parquet table name is handed over in csvOutputTableName too; the saved configuration
    // text holds just the kind and the path.
    EXPECT_EQ(saved.results.csvOutputTableName, "GL");

    // Excel cannot be saved on the strength of a path left from another kind; it needs a wizard
    // result first.
    state.setKind("Excel");
    EXPECT_FALSE(state.canSave());
    EXPECT_EQ(state.summary(), "Use Settings to open the Excel import wizard and click Save.");
    state.applyWizardResult("Excel", "{\"tableName\":\"gl\"}", "gl", {});
    EXPECT_EQ(state.summary(), "Excel configured (table: gl). Use Settings to change.");
    EXPECT_TRUE(state.canSave());
    // Leaving Excel discards the wizard result, so coming back does not restore it and saving is
    // blocked until the wizard has run again.
    state.setKind("CSV");
    state.setKind("Excel");
    EXPECT_FALSE(state.canSave());
}

TEST(OpenTableFields, OneTypeMapForEveryColumnType) {
    struct Case {
        std::string type, category;
        int length;
        std::optional<int> decimals;
    };
    // Precision and scale in the type text win over the defaults: DECIMAL(18,3) gives 3 decimals,
    // plain DECIMAL gives 2. Whole-number types have no decimals at all, which is nullopt and not
    // 0. VARCHAR(40) keeps its 40, and types without a mapping of their own, such as INTERVAL and
    // BLOB, end up as Character 255.
    for (const Case& c : std::vector<Case>{{"DECIMAL(18,3)", "Numeric", 18, 3},
                                           {"DECIMAL", "Numeric", 18, 2},
                                           {"BIGINT", "Numeric", 18, std::nullopt},
                                           {"INTEGER", "Numeric", 10, std::nullopt},
                                           {"SMALLINT", "Numeric", 10, std::nullopt},
                                           {"TINYINT", "Numeric", 10, std::nullopt},
                                           {"HUGEINT", "Numeric", 18, std::nullopt},
                                           {"UBIGINT", "Numeric", 18, std::nullopt},
                                           {"DOUBLE", "Numeric", 18, 4},
                                           {"BOOLEAN", "Logical", 1, std::nullopt},
                                           {"DATE", "Date", 8, std::nullopt},
                                           {"TIME", "Datetime", 8, std::nullopt},
                                           {"TIMESTAMP WITH TIME ZONE", "Datetime", 20, std::nullopt},
                                           {"VARCHAR(40)", "Character", 40, std::nullopt},
                                           {"VARCHAR", "Character", 255, std::nullopt},
                                           {"INTERVAL", "Character", 255, std::nullopt},
                                           {"BLOB", "Character", 255, std::nullopt}}) {
        SCOPED_TRACE(c.type);
        const AclField field = open_table_fields::fieldFromDuckDbColumn("F", c.type);
        EXPECT_EQ(field.type, c.category);
        EXPECT_EQ(field.length, c.length);
        EXPECT_EQ(field.decimals, c.decimals);
        // A database column has no position in a fixed-width record, so each field starts at 1.
        EXPECT_EQ(field.startPosition, 1);
    }
}

TEST(OpenTableFields, HiddenTablesAndQuotedDescribe) {
    // The whole name has to fit the pattern, whatever its case. Task001 does, and so do two task
    // numbers joined by an underscore, but Task001_x could be a user's table and stays visible.
    EXPECT_TRUE(open_table_fields::isHiddenFlowTempTableName("Task001"));
    EXPECT_TRUE(open_table_fields::isHiddenFlowTempTableName("TASK003_Task001"));
    EXPECT_FALSE(open_table_fields::isHiddenFlowTempTableName("Task001_x"));
    EXPECT_TRUE(open_table_fields::isHiddenAclTableName("TASK_Summary"));
    EXPECT_TRUE(open_table_fields::isHiddenAclTableName("T_TEMP1"));
    EXPECT_FALSE(open_table_fields::isHiddenAclTableName("Vendors"));
    // A double quote inside an identifier is doubled, so the name cannot end the quoted part
    // early.
    EXPECT_EQ(open_table_fields::describeSql("my \"big\" table"), "DESCRIBE \"my \"\"big\"\" table\"");
}

// The editor's table list, preselecting its first entry, offers neither a flow's tables nor the
// system's own working tables.
TEST(OpenTableFields, TheTableListLeavesOutFlowAndInternalTables) {
    DuckDbManager manager;
    fernhollow::testing::TempDir dir;
    manager.openProject((dir / "t.qxj").string());
    // The two __qxj tables differ in the case of their prefix and both must be left out.
    // Task002_F17 stands for the flow tables, which leaves Vendors as the one name to offer.
    manager.execute("CREATE TABLE __qxj_define_field_source_Vendors (a INT); CREATE TABLE __QXJ_define_field_stage (a INT);"
                    "CREATE TABLE Task002_F17 (a INT); CREATE TABLE Vendors (a INT)");
    EXPECT_EQ(open_table_fields::tableNamesFromRows(manager.query("SHOW TABLES")), std::vector<std::string>{"Vendors"});
}

TEST(OpenTableFields, AFailedDescribeFallsBackToInformationSchemaAndBothFailingGiveNone) {
    DuckDbManager manager;
    fernhollow::testing::TempDir dir;
    manager.openProject((dir / "o.qxj").string());
    // The space and the apostrophe in the table name make both ways of asking prove their quoting;
    // a badly quoted name would find no columns.
    manager.execute("CREATE TABLE \"vendor's list\" (id INTEGER, name VARCHAR, amount DECIMAL(12,2))");
    const auto names = [](const std::vector<AclField>& fields) {
        std::vector<std::string> out;
        for (const AclField& field : fields) out.push_back(field.name + " " + field.type);
        return out;
    };
    const std::vector<std::string> expected{"id Numeric", "name Character", "amount Numeric"};
    // The loader takes its query function as a parameter, which lets the test swap in functions
    // that fail without breaking the database.
    const auto real = [&manager](const std::string& sql) { return manager.query(sql); };
    EXPECT_EQ(names(open_table_fields::loadTableFields(real, "vendor's list")), expected);

    std::vector<std::string> asked;
    const auto describeFails = [&](const std::string& sql) {
        // Keeps the first word of each statement, enough to prove that DESCRIBE was tried before
        // the SELECT and that nothing else was asked.
        asked.push_back(sql.substr(0, sql.find(' ')));
        // Searching backwards from position 0 makes this a starts-with test, so the fallback
        // statement still reaches the real database.
        if (sql.rfind("DESCRIBE", 0) == 0) throw std::runtime_error("no describe");
        return manager.query(sql);
    };
    EXPECT_EQ(names(open_table_fields::loadTableFields(describeFails, "vendor's list")), expected);
    EXPECT_EQ(asked, (std::vector<std::string>{"DESCRIBE", "SELECT"}));

    // The return type has to be spelled out: a body that only throws would otherwise be deduced as
    // returning void.
    const auto bothFail = [](const std::string&) -> DbRows { throw std::runtime_error("closed"); };
    EXPECT_TRUE(open_table_fields::loadTableFields(bothFail, "vendor's list").empty());
    // A table that does not exist gives an empty list and no exception, the same outcome as when
    // both queries fail.
    EXPECT_TRUE(open_table_fields::loadTableFields(real, "gone").empty());
    // Locals are destroyed in reverse order, so dir goes before manager. Closing here releases the
    // project file while its folder is still there.
    manager.closeProject();
}

TEST(TaskFilter, AFilterIsOneExpression) {
    // Each text would reach beyond a single expression once placed in a statement: by ending it,
    // commenting out the rest, closing a bracket it did not open, or leaving a bracket or quote
    // open. Both parsers must refuse what the check reports.
    for (const std::string filter :
         {"amount > 0; DROP TABLE x", "amount > 0 -- rest", "amount > 0 /* x */", "amount > 0) OR (1=1",
          "(amount > 0", "name = 'open"}) {
        SCOPED_TRACE(filter);
        EXPECT_TRUE(taskFilterExpressionProblem(filter).has_value());
        EXPECT_THROW(parseExtractFilter(filter), SqlGenerationException);
        EXPECT_THROW(parseCountingFilter(filter), SqlGenerationException);
    }
    // The position is counted from 1: the semicolon has index 10 in the text and is reported as
    // 11.
    EXPECT_EQ(taskFilterExpressionProblem("amount > 0; x"),
              "The filter must be one expression: \";\" would end the statement (at position 11).");
    // Inside single or double quotes the same characters are plain data. The doubled quote in
    // 'it''s' does not end the string, so the quote after the s is the closing one.
    for (const std::string filter : {"name = 'a; b -- c'", "\"odd;name\" > 0", "(a > 1) AND (b < 2)", "x = 'it''s'"}) {
        SCOPED_TRACE(filter);
        EXPECT_FALSE(taskFilterExpressionProblem(filter).has_value());
    }
}

TEST(TaskFilter, FirstRecordsCountsOnlyOutsideQuotesAndTakesANumberOrOnePlaceholder) {
    const TaskFilter quoted = parseExtractFilter("memo = 'FIRSTX:5'");
    // An empty count means no limit; the marker inside the string literal is part of the value
    // being compared.
    EXPECT_EQ(quoted.limitCount, "");
    // The placeholder is kept as text, to be replaced by the variable's value later.
    EXPECT_EQ(parseExtractFilter("Amount > 0 FIRSTX:{{n}}").limitCount, "{{n}}");
    // Everything after the colon has to be the count. A number followed by more text is refused,
    // not cut down to 5, and two placeholders in a row are refused as well.
    EXPECT_THROW(parseExtractFilter("FIRSTX:5;DROP"), SqlGenerationException);
    EXPECT_THROW(parseExtractFilter("FIRSTX:{{a}}{{b}}"), SqlGenerationException);
    EXPECT_THROW(parseCountingFilter("FIRSTX:abc"), SqlGenerationException);
    EXPECT_EQ(parseCountingFilter("memo = 'FIRSTX:9' FIRSTX:3").limitCount, "3");
    EXPECT_EQ(taskFilterProblem("FIRSTX:x").value_or(""),
              "The FIRSTX: count must be a whole number or one {{variable}}, not \"x\".");
}

TEST(TypeInferenceProbe, AnUnknownPlaceholderReachesGetVariableQuoted) {
    // The second name holds a quote, a bracket and a semicolon. It runs up to the closing braces
    // and must come out as one identifier.
    const std::string bound =
        DuckDbTypeInference::bindExpressionForVirtualSchema("{{rate}} * 2 + {{a'); DROP TABLE t; --}}", {}, {});
    // With no variable in scope the name becomes one quoted column of the probe's schema.
    EXPECT_EQ(bound, "\"rate\" * 2 + \"a'); DROP TABLE t; --\"");
    // Still one statement: the probe prepares it and gets a type or nothing, never runs two.
    DuckDbManager manager;
    // The inferred type does not matter here, hence the cast to void; the call must simply come
    // back without an exception.
    EXPECT_NO_THROW((void)DuckDbTypeInference::inferTypeViaDescribe(std::nullopt, {}, "{{x'); SELECT 1; --}}", {},
                                                                    manager));
}

}  // namespace
}  // namespace fernhollow

#include "core/formula/duckdb_formula_help_catalog.h"

namespace fernhollow {
namespace {

TEST(FormulaHelpFilter, SearchesEveryTextAndTheCategory) {
    std::vector<std::string> signatures;
    // The term is trimmed before matching, since " DAY " with its spaces does not occur in
    // LAST_DAY(date_expr). CURRENT_DATE does not contain the word in its signature and is found
    // through another of its texts. The counts here follow the catalogue, so they change when a
    // matching entry is added or removed.
    for (const auto& entry : filterDuckDbFormulaHelpEntries(" DAY ")) signatures.push_back(entry.signature);
    EXPECT_EQ(signatures.size(), 8u);
    EXPECT_EQ(signatures.front(), "CURRENT_DATE");
    EXPECT_EQ(signatures.back(), "LAST_DAY(date_expr)");
    EXPECT_EQ(filterDuckDbFormulaHelpEntries("STRING \u2192").size(), 24u);
    // The second argument narrows by category. With an empty search text it is the one condition
    // left.
    const auto fetch = filterDuckDbFormulaHelpEntries("", "Multi-row");
    ASSERT_EQ(fetch.size(), 1u);
    EXPECT_EQ(fetch[0].templateText, "Fetch(columnName, rowOffset, defaultValue)");
    EXPECT_EQ(filterDuckDbFormulaHelpEntries("   ").size(), duckDbFormulaHelpEntries().size());
}

}  // namespace
}  // namespace fernhollow

#include "core/variables/session_variable_display.h"

namespace fernhollow {
namespace {

TEST(SessionVariables, ResetStatementsAndValueFormatting) {
    using namespace session_variables;
    // A plain name stays bare; a space or a quote in it calls for double quotes, with inner quotes
    // doubled.
    EXPECT_EQ(resetVariableSql("vCount"), "RESET VARIABLE vCount");
    EXPECT_EQ(resetVariableSql("my var"), "RESET VARIABLE \"my var\"");
    EXPECT_EQ(resetVariableSql("a\"b"), "RESET VARIABLE \"a\"\"b\"");
    struct Case {
        std::string in, out;
    };
    // Fractions show at least two digits and lose trailing zeros beyond that: 12.3000 becomes
    // 12.30, 401.8350 becomes 401.835. A whole value loses its fraction, so 2.0 becomes 2. The
    // exponent form is read as a number, while hex, NaN, dates and empty text pass through
    // unchanged.
    for (const Case& c : std::vector<Case>{{"1234567", "1,234,567"}, {"1234.5", "1,234.50"}, {"2.0", "2"},
                                           {"1e3", "1,000"}, {"-7", "-7"}, {"0x1F", "0x1F"}, {"true", "true"},
                                           {"NaN", "NaN"}, {"2024-01-31", "2024-01-31"}, {"", ""},
                                           // every digit the value has: a DECIMAL(18,3) median, a scale-4 text
                                           {"401.8350", "401.835"}, {"-1234.125", "-1,234.125"}, {".5", "0.50"},
                                           {"12.3000", "12.30"}}) {
        EXPECT_EQ(formatValueWithThousandsSeparators(c.in), c.out) << c.in;
    }
    // The name matches although it is wrapped in quotes and spelled in another case.
    EXPECT_TRUE(matchesFeatured("\"VCount\"", {"vcount"}));
}

TEST(SessionVariables, TableColumnsComeFromTheFirstRowsKeys) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> columns, headings;
        std::vector<int> flexes;
        std::size_t name;
        std::optional<std::size_t> value;
    };
    // Widths go by role and headings by position. In the five-key case name sits at index 1 and
    // gets 32, value at index 3 gets 46, the others 22; the first three headings are fixed and
    // later ones are numbered from 1, as in "Column 4".
    const std::vector<Case> cases{
        // DuckDB's own row, keys in another order and case: name, value, type as spelled.
        {{"Type", "NAME", "value", "extra"}, {"NAME", "value", "Type"}, {"Variable", "Value", "Data Type"}, {32, 46, 22}, 0, 1},
        // Not all three: every key in order; the name where it is, the value by key.
        {{"x", "name", "y", "value", "z"},
         {"x", "name", "y", "value", "z"},
         {"Variable", "Value", "Data Type", "Column 4", "Column 5"},
         {22, 32, 22, 46, 22},
         1,
         3},
        // No name and no value key: the first column is the name, the second the value.
        {{"a", "b", "c"}, {"a", "b", "c"}, {"Variable", "Value", "Data Type"}, {32, 46, 22}, 0, 1},
        {{"only"}, {"only"}, {"Variable"}, {32}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        session_variables::DisplayRow row;
        row.columns = c.keys;
        // There must be one value per key; what it says has no influence on the columns.
        row.values.assign(c.keys.size(), "v");
        const auto columns = session_variables::tableColumns(row);
        EXPECT_EQ(columns.keys, c.columns) << c.keys.front();
        EXPECT_EQ(columns.headings, c.headings) << c.keys.front();
        EXPECT_EQ(columns.flexes, c.flexes) << c.keys.front();
        EXPECT_EQ(columns.nameColumn, c.name) << c.keys.front();
        EXPECT_EQ(columns.valueColumn, c.value) << c.keys.front();
    }
    session_variables::DisplayRow row;
    row.columns = {"name", "value"};
    row.values = {"vCount", ""};
    EXPECT_EQ(session_variables::cellText(row, "name"), "vCount");
    EXPECT_EQ(session_variables::cellText(row, "missing"), "");
}

TEST(SessionVariables, PickerEntriesArePlainNamesOnceEach) {
    DuckDbManager manager;
    fernhollow::testing::TempDir dir;
    manager.openProject((dir / "v.qxj").string());
    // Of the three variables set here the dotted one is left out by the picker, as its name is not
    // a plain one. The long text is there to be shortened in the subtitle.
    manager.execute("SET VARIABLE rate = 0.25");
    manager.execute("SET VARIABLE \"vAvg.Task002\" = 3");
    manager.execute("SET VARIABLE long_text = '" + std::string(100, 'x') + "'");
    const auto entries = session_variables::pickerEntries(manager.query("SELECT * FROM duckdb_variables()"));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "long_text");
    EXPECT_EQ(entries[1].name, "rate");
    // The 100-character value is cut to 72 characters plus an ellipsis.
    EXPECT_EQ(session_variables::pickerSubtitle(entries[0]), "VARCHAR \u00b7 " + std::string(72, 'x') + "\u2026");
    manager.closeProject();
}

}  // namespace
}  // namespace fernhollow

#include "core/sql_utils/sql_utils.h"
#include "core/variables/task_variable_placeholder_resolver.h"

namespace fernhollow {
namespace {

TEST(ExportFileNames, AVariableCannotMoveTheWriteToAnotherFolder) {
    DuckDbManager manager;
    fernhollow::testing::TempDir dir;
    manager.openProject((dir / "x.qxj").string());
    // With a placeholder in the path the target is an SQL expression, not a finished string, so
    // the tests evaluate it with a SELECT to see the file name it yields.
    const std::string target = duckDbCopyToCsvTarget("/out/Report {{part}}", false);
    // Sets the variable anew, resolves the placeholder and runs the result. The value is put
    // between single quotes as it stands, so the cases must not contain one.
    auto resolvedValue = [&](const std::string& value) {
        manager.execute("SET VARIABLE part = '" + value + "'");
        const std::string sql =
            TaskVariablePlaceholderResolver::resolve("SELECT " + target + " AS f", manager, TaskVariableResolveMode::sql);
        return dbValueText(manager.query(sql).at(0).value(0));
    };
    EXPECT_EQ(resolvedValue("2024-Q1"), "/out/Report 2024-Q1.csv");
    for (const std::string bad : {"../../etc/x", "a/b", "a\\\\b", ".."}) {
        SCOPED_TRACE(bad);
        // The refusal may come from resolving or from running the statement, so any standard
        // exception is accepted.
        EXPECT_THROW(resolvedValue(bad), std::exception);
    }
    // Without a placeholder the target is simply a quoted string with .csv added.
    EXPECT_EQ(duckDbCopyToCsvTarget("/out/Plain", false), "'/out/Plain.csv'");
    manager.closeProject();
}

}  // namespace
}  // namespace fernhollow

#include "core/formula/parse_date_helper.h"

namespace fernhollow {
namespace {

TEST(ParseDateHelper, ExpressionSuggestionAndMessages) {
    // The expression turns the column into trimmed text and cuts a tail such as ".0" before
    // parsing, so 20240131.0 is read as 20240131. try_strptime yields NULL for text that does not
    // fit the format, where strptime would raise an error.
    EXPECT_EQ(parse_date_helper::buildExpression(false, "dateValue", FlexibleDateParseSpec::custom("%d/%m/%Y")),
              "try_strptime(regexp_replace(trim(CAST((\"dateValue\") AS VARCHAR)), '\\.0+$', ''), '%d/%m/%Y')::DATE");
    EXPECT_EQ(parse_date_helper::suggest(false, {}).message, "No sample values available to suggest a format.");
    const auto hello = parse_date_helper::suggest(false, {"hello"});
    // An ASSERT is needed because the next line dereferences the optional. Even "hello" gets a
    // preset when the first argument is false; with true the message asks the user to pick.
    ASSERT_TRUE(hello.presetId.has_value());
    EXPECT_EQ(parse_date_helper::presetLabel(*hello.presetId), "MM/DD/YYYY");
    EXPECT_EQ(parse_date_helper::suggest(true, {"hello"}).message,
              "Could not confidently suggest a format \u2014 pick one below.");
    const auto iso = parse_date_helper::suggest(false, {"2024-01-31", "2023-12-01"});
    EXPECT_EQ(iso.message, "Suggested: YYYY-MM-DD (\u2192). Select it or choose another format.");
    // The message depends on comparing the choice with the suggestion: the same preset confirms
    // it, another one names the suggested format, and an empty specification gives no message.
    EXPECT_EQ(parse_date_helper::messageAfterChoice(FlexibleDateParseSpec::preset("iso_ymd"), iso.presetId),
              "Using suggested format.");
    EXPECT_EQ(parse_date_helper::messageAfterChoice(FlexibleDateParseSpec::preset("us_mdy_slash"), iso.presetId),
              "Using your selection (suggested was YYYY-MM-DD).");
    EXPECT_FALSE(parse_date_helper::messageAfterChoice(FlexibleDateParseSpec{}, iso.presetId).has_value());
    // Blank values are filtered out in SQL, so they do not use up any of the 80 samples.
    EXPECT_EQ(parse_date_helper::sampleSql("Sales", "Posted"),
              "SELECT trim(CAST(\"Posted\" AS VARCHAR)) AS v FROM \"Sales\" WHERE trim(CAST(\"Posted\" AS VARCHAR)) <> '' "
              "LIMIT 80");
}

}  // namespace
}  // namespace fernhollow
