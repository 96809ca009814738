/*
 * Checks the import commands that the application interprets itself: a builder writes a comment
 * line and an IMPORT statement, and the matching parser reads both back. Five kinds carry a JSON
 * payload and share one table of cases, print reports have their own parser, and two kinds copy a
 * table out of another project. The last test covers the Excel form that names a file and sheet
 * instead of a payload. Quoting is the common thread: double quotes are doubled in names, single
 * quotes in payloads and paths.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/qxj/import_acl_qxj_command.h"
#include "core/qxj/import_excel_qxj_command.h"
#include "core/qxj/import_google_sheets_qxj_command.h"
#include "core/qxj/import_json_qxj_command.h"
#include "core/qxj/import_odbc_qxj_command.h"
#include "core/qxj/import_print_report_qxj_command.h"
#include "core/qxj/import_qxj_qxj_command.h"
#include "core/qxj/import_rest_api_qxj_command.h"

namespace fernhollow {
namespace {

// A stand-in configuration with the members the command templates use.
struct FakeConfig {
    std::string tableName;
    std::string body;
    // The name inside the JSON is ignored and replaced by from-payload, so a test that sees
    // another name knows it was set afterwards through copyWith. A payload that does not start
    // with { throws, standing for a configuration that cannot be read.
    static FakeConfig fromJsonString(const std::string& json) {
        if (json.empty() || json.front() != '{') throw QxjCommandFormatException("payload must be a JSON object");
        return {"from-payload", json};
    }
    FakeConfig copyWith(const std::string& name) const { return {name, body}; }
    // The three serializers return the same text, so the tests do not depend on which one a
    // command template calls.
    std::string toJsonString() const { return body; }
    std::string toCommandLogJsonString() const { return body; }
    std::string toCommandPayloadJsonString() const { return body; }
};

// One row per import kind, so that the same checks run on each. commandHead is the exact text from
// the comment line up to the quoted table name.
struct ConfigKindCase {
    const char* name;
    std::function<std::string(const std::string&, const std::string&)> build;
    std::function<std::optional<ConfigImportCommand>(const std::string&)> parse;
    const char* commandHead;
};

// The builders are wrapped in lambdas to pick the call with two strings:
// buildImportExcelSqlCommand, for one, also accepts a configuration object, and an overloaded name
// cannot be turned into a std::function by itself.
const ConfigKindCase kConfigKinds[] = {
    {"excel", [](auto& t, auto& p) { return buildImportExcelSqlCommand(t, p); }, tryParseExcelImportCommand,
     "-- Import Data (Excel) - app-interpreted command\nIMPORT EXCEL INTO "},
    {"json", [](auto& t, auto& p) { return buildImportJsonSqlCommand(t, p); }, tryParseJsonImportCommand,
     "-- Import Data (JSON) - app-interpreted command\nIMPORT JSON INTO "},
    {"rest", [](auto& t, auto& p) { return buildImportRestApiSqlCommand(t, p); }, tryParseRestApiImportCommand,
     "-- Import Data (REST API) - app-interpreted command\nIMPORT REST API INTO "},
    {"sheets", [](auto& t, auto& p) { return buildImportGoogleSheetsSqlCommand(t, p); },
     tryParseGoogleSheetsImportCommand, "-- Import Data (Google Sheets) - app-interpreted command\nIMPORT GOOGLE SHEETS INTO "},
    {"odbc", [](auto& t, auto& p) { return buildImportOdbcSqlCommand(t, p); }, tryParseOdbcImportCommand,
     "-- ODBC Import Wizard - app-interpreted command\nIMPORT ODBC INTO "},
};

TEST(ConfigImportCommands, RoundTripQuotesInNamesAndPayloads) {
    const std::string table = "My \"Big\" Table";
    const std::string payload = R"({"owner":"O'Brien","rows":[1,2]})";
    for (const auto& kind : kConfigKinds) {
        SCOPED_TRACE(kind.name);
        const std::string command = kind.build(table, payload);
        // The name My "Big" Table gets its double quotes doubled, while the payload gets its
        // apostrophe doubled and keeps the JSON quotes as they are.
        EXPECT_EQ(command, std::string(kind.commandHead) + "\"My \"\"Big\"\" Table\" FROM CONFIG '" +
                               R"({"owner":"O''Brien","rows":[1,2]})" + "';");
        // Cuts off the comment line, so the parser is first tried on the bare IMPORT statement.
        const std::string importLine = command.substr(command.find('\n') + 1);
        const auto parsed = kind.parse(importLine);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->tableName, table);
        EXPECT_EQ(parsed->payloadJson, payload);
        // The command as built, comment line included, reads back the same, also after blank lines.
        for (const std::string& text : {command, "\n  \n" + command}) {
            const auto again = kind.parse(text);
            ASSERT_TRUE(again.has_value());
            EXPECT_EQ(again->tableName, table);
            EXPECT_EQ(again->payloadJson, payload);
        }
    }
}

TEST(ConfigImportCommands, TextOfAnotherKindIsNoneAndBadPartsThrow) {
    for (const auto& kind : kConfigKinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_FALSE(kind.parse("SELECT 1").has_value());
        // An empty result means the text is some other command, not that it is faulty. The ACL
        // command checks this closely, as it also begins with IMPORT and INTO.
        EXPECT_FALSE(kind.parse("IMPORT ACL INTO t FROM PROJECT 'x' SOURCE s").has_value());
    }
    // Keywords in any case, several trailing semicolons, an unquoted name kept as written.
    const auto parsed = tryParseJsonImportCommand("import json into My Table from config '{\"a\":1}' ; ;;");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->tableName, "My Table");
    const auto multiLine = tryParseRestApiImportCommand("IMPORT REST API INTO \"t\" FROM CONFIG '{\n  \"a\": 1\n}';");
    ASSERT_TRUE(multiLine.has_value());
    EXPECT_EQ(multiLine->payloadJson, "{\n  \"a\": 1\n}");
}

TEST(ConfigImportCommands, IntoNameWinsOverThePayload) {
    // The payload is read first and yields from-payload; the name after INTO is then put over it,
    // giving Target. The tableName written inside the JSON has no say.
    const auto sheets = tryParseGoogleSheetsImportConfigFromCommand<FakeConfig>(
        "IMPORT GOOGLE SHEETS INTO \"Target\" FROM CONFIG '{\"tableName\":\"Other\"}'");
    ASSERT_TRUE(sheets.has_value());
    EXPECT_EQ(sheets->tableName, "Target");
    // The command itself is well formed, so the kind is recognised; the exception comes from
    // reading the payload and is passed on rather than turned into an empty result.
    EXPECT_THROW(tryParseOdbcImportConfigFromCommand<FakeConfig>("IMPORT ODBC INTO t FROM CONFIG 'not json'"),
                 QxjCommandFormatException);
    EXPECT_EQ(buildImportExcelSqlCommand(FakeConfig{"T", "{}"}),
              "-- Import Data (Excel) - app-interpreted command\nIMPORT EXCEL INTO \"T\" FROM CONFIG '{}';");
}

TEST(PrintReportCommand, AcceptsFromConfigAndFromJson) {
    // The payload comes first and the table name second, the reverse of the other builders. Both
    // are strings, so swapped arguments would still compile.
    const std::string built = buildImportPrintReportSqlCommand("{\n  \"a\": \"it's\"\n}", "Report");
    EXPECT_EQ(built, "-- Import Data (Print Report) - app-interpreted command\n"
                     "IMPORT PRINT REPORT INTO \"Report\" FROM CONFIG '{\n  \"a\": \"it''s\"\n}';");
    // As built, comment line included (the command log holds it so), and without it.
    for (const std::string& text : {built, built.substr(built.find('\n') + 1)}) {
        const auto options = parseImportPrintReportCommand(text);
        EXPECT_EQ(options.tableName, "Report");
        EXPECT_EQ(options.configJson, "{\n  \"a\": \"it's\"\n}");
    }
    EXPECT_EQ(parseImportPrintReportCommand("IMPORT PRINT REPORT INTO t FROM JSON '{}'").tableName, "t");
    // Line ends written on Windows, and a run of carriage returns, read as one line feed: a rebuilt
    // command reads back the same.
    const auto windows = parseImportPrintReportCommand("-- note\r\nIMPORT PRINT REPORT INTO t FROM CONFIG '{\r\r\n}'");
    EXPECT_EQ(windows.configJson, "{\n}");
    EXPECT_EQ(parseImportPrintReportCommand(buildImportPrintReportSqlCommand(windows.configJson, "t")).configJson,
              windows.configJson);
    // Unlike the tryParse functions, this parser throws when the text does not match, with the
    // expected form as its message.
    try {
        parseImportPrintReportCommand("IMPORT PRINT REPORT t");
        FAIL();
    } catch (const QxjCommandFormatException& error) {
        EXPECT_STREQ(error.what(), "Expected IMPORT PRINT REPORT INTO ... FROM CONFIG ...");
    }
}

TEST(ProjectTableCommands, BuildAndParseAclAndQxjForms) {
    // Backslashes in the project path are written as forward slashes, and the apostrophe in It's
    // is doubled because the path is a single-quoted literal.
    EXPECT_EQ(buildImportAclCommand("T \"1\"", "C:\\ACL\\It's.acl", "Src"),
              "-- Import Data (ACL) - app-interpreted command\n"
              "IMPORT ACL INTO \"T \"\"1\"\"\" FROM PROJECT 'C:/ACL/It''s.acl' SOURCE \"Src\";");
    // A line break or several blanks between the clauses count as one blank, so the command need
    // not be on one line.
    const auto acl = parseImportAclCommand("IMPORT ACL INTO \"T\"\r\nFROM PROJECT '/data/my  project.acl'  SOURCE \"Src\";");
    EXPECT_EQ(acl.targetTable, "T");
    EXPECT_EQ(acl.aclProjectPath, "/data/my project.acl");  // runs of blanks become one
    EXPECT_EQ(acl.aclTableName, "Src");
    // Both read what their builders write, comment line included.
    const auto qxj = parseImportQxjCommand(buildImportQxjCommand("Copy", "/p/o'k.qxj", "Orig"));
    EXPECT_EQ(qxj.targetTable, "Copy");
    EXPECT_EQ(qxj.sourceProjectPath, "/p/o'k.qxj");
    EXPECT_EQ(qxj.sourceTable, "Orig");
    // The names come back unchanged but the path does not: C:\ACL\It's.acl returns with forward
    // slashes, so a round trip keeps the location and not the spelling.
    const auto built = parseImportAclCommand(buildImportAclCommand("T \"1\"", "C:\\ACL\\It's.acl", "Src"));
    EXPECT_EQ(built.targetTable, "T \"1\"");
    EXPECT_EQ(built.aclProjectPath, "C:/ACL/It's.acl");
    EXPECT_EQ(built.aclTableName, "Src");
    // A null message means that the wording is not compared for that case.
    struct Bad {
        std::function<void()> parse;
        const char* message;
    };
    const Bad cases[] = {
        {[] { parseImportAclCommand("IMPORT ACL INTO t"); },
         "Expected: IMPORT ACL INTO \"Table\" FROM PROJECT 'path\\to\\file.acl' SOURCE \"AclTableName\""},
        {[] { parseImportQxjCommand("IMPORT QXJ t"); },
         "Expected: IMPORT QXJ INTO \"Table\" FROM PROJECT 'path\\to\\file.qxj' SOURCE \"SourceTableName\""},
        {[] { parseImportQxjCommand("IMPORT QXJ INTO \"\" FROM PROJECT 'x' SOURCE s"); }, nullptr},
    };
    for (const auto& c : cases) {
        try {
            c.parse();
            if (c.message) ADD_FAILURE() << c.message;
        } catch (const QxjCommandFormatException& error) {
            if (c.message) {
                EXPECT_STREQ(error.what(), c.message);
            }
        }
    }
}

// Both the file path and the sheet name are quoted literals, and the OPTIONS list may be left out,
// which gives a header row and no ignored rows.
TEST(OlderExcelCommand, ReadsFileSheetAndOptions) {
    struct Case {
        const char* text;
        bool header;
        int ignoreRows;
    };
    // A negative row count becomes 0, and so does one that is not a number. Option names may be in
    // any case, unknown ones are passed over, and when HEADER appears twice the later value wins:
    // TRUE, then false, gives false.
    const Case cases[] = {
        {"IMPORT EXCEL INTO Sales FROM '/d/It''s.xlsx' SHEET 'Q1';", true, 0},
        {"IMPORT EXCEL INTO Sales FROM '/d/It''s.xlsx' SHEET 'Q1' OPTIONS (HEADER=0, IGNORE_ROWS=-3)", false, 0},
        {"import excel into Sales from '/d/It''s.xlsx' sheet 'Q1' options (header=TRUE, ignore_rows=4, header=false)",
         false, 4},
        {"IMPORT EXCEL INTO Sales FROM '/d/It''s.xlsx' SHEET 'Q1' OPTIONS (IGNORE_ROWS=x, OTHER=1)", true, 0},
    };
    for (const auto& c : cases) {
        const auto options = parseImportExcelCommand(c.text);
        EXPECT_EQ(options.tableName, "Sales") << c.text;
        EXPECT_EQ(options.filePath, "/d/It's.xlsx");
        EXPECT_EQ(options.sheetName, "Q1");
        EXPECT_EQ(options.header, c.header) << c.text;
        EXPECT_EQ(options.ignoreRows, c.ignoreRows) << c.text;
    }
    // HEADER is stricter than IGNORE_ROWS: maybe throws, while a row count of x above did not. An
    // entry without a name before the equals sign is refused, and a file path without quotes means
    // the whole command is not recognised.
    const std::pair<const char*, const char*> failures[] = {
        {"IMPORT EXCEL INTO s FROM 'f' SHEET 'x' OPTIONS (HEADER=maybe)", "Invalid HEADER option value: maybe"},
        {"IMPORT EXCEL INTO s FROM 'f' SHEET 'x' OPTIONS (=1)", "Invalid OPTIONS entry: =1"},
        {"IMPORT EXCEL INTO s FROM f SHEET 'x'", "Expected IMPORT EXCEL INTO ... FROM ... SHEET ..."},
    };
    for (const auto& [text, message] : failures) {
        try {
            parseImportExcelCommand(text);
            // Records the failure and goes on, so one text that parses by mistake does not hide
            // the results of the rest.
            ADD_FAILURE() << text;
        } catch (const QxjCommandFormatException& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

}  // namespace
}  // namespace fernhollow
